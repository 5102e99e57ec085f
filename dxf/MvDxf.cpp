#include "dxf/MvDxf.h"

#include "core/CheckedFile.h"
#include "dxf/DXF_Section.h"
#include "dxf/DXF_Table.h"

MvDxf::MvDxf()
    : QObject(nullptr)
{
}

DXF_Section *MvDxf::buildStandardDocument()
{
    if (!children().isEmpty() || m_nextHandle != 1)
        return nullptr;

    auto *header = new DXF_Section(this);
    header->init(QStringLiteral("HEADER"));
    auto *tables = new DXF_Section(this);
    tables->init(QStringLiteral("TABLES"));
    auto *entities = new DXF_Section(this);
    entities->init(QStringLiteral("ENTITIES"));

    // VPORT before STYLE: the tables take handles 1 and 2, the first entity 3.
    auto *vport = new DXF_Table(tables, QStringLiteral("VPORT"));
    auto *style = new DXF_Table(tables, QStringLiteral("STYLE"));
    style->addStyle();
    vport->addVport();
    vport->setExtents(0, 0, 10, 10);
    return entities;
}

int MvDxf::takeHandle()
{
    return m_nextHandle++;
}

QByteArray MvDxf::toBytes() const
{
    QStringList lines;
    for (QObject *child : children()) {
        if (auto *section = qobject_cast<DXF_Section *>(child))
            lines += section->toStringList();
    }
    lines << QStringLiteral(" 0") << QStringLiteral("EOF");

    QByteArray bytes;
    for (const QString &line : lines) {
        // Texts are already reduced to Latin-1; toLatin1() turns anything else into '?'.
        bytes += line.toLatin1();
        bytes += '\n';
    }
    return bytes;
}

bool MvDxf::write(const QString &fileName, QString *errorMessage) const
{
    if (fileName.isEmpty()) {
        if (errorMessage)
            *errorMessage = tr("No file name given for the DXF drawing.");
        return false;
    }

    // Whole or not at all: a full disk leaves an older drawing as it was.
    return writeFileChecked(fileName, toBytes(), errorMessage);
}
