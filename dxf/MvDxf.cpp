#include "dxf/MvDxf.h"

#include "dxf/DXF_Section.h"
#include "dxf/DXF_Table.h"

#include <QSaveFile>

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
    auto fail = [errorMessage](const QString &message) {
        if (errorMessage)
            *errorMessage = message;
        return false;
    };
    if (fileName.isEmpty())
        return fail(tr("No file name given for the DXF drawing."));

    // Unbuffered: through the write buffer, a write that the system takes only in part (a full
    // disk, a size limit) goes unnoticed and commit() would put a truncated file in place.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(tr("Cannot open %1 for writing: %2").arg(fileName, file.errorString()));
    const QByteArray bytes = toBytes();
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return fail(tr("Cannot write %1: %2").arg(fileName, reason));
        }
        done += written;
    }
    if (!file.commit())
        return fail(tr("Cannot write %1: %2").arg(fileName, file.errorString()));
    return true;
}
