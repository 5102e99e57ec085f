/*
 * Assembles one section of the drawing: its name, the stored groups, then the lines of its items,
 * closed by ENDSEC. Items are not registered; they are found as QObject children, in the order
 * they were created. The introducer goes in front of groups and items alike, but a group gets it
 * when stored and an item when the section is written out.
 */
#include "dxf/DXF_Section.h"

#include "core/NumberFormat.h"
#include "dxf/DXF_Item.h"
#include "dxf/MvDxf.h"

namespace {

QString number(double value)
{
    return formatFixed(value, 12);
}

QStringList appendPoint2D(const QString &variable, double x, double y)
{
    return {variable, QStringLiteral(" 10"), number(x), QStringLiteral(" 20"), number(y)};
}

QStringList appendPoint3D(const QString &variable, double x, double y, double z)
{
    // With z the group has seven lines; the introducer added by addLines() pairs with the
    // variable's name and makes it eight.
    return appendPoint2D(variable, x, y) << QStringLiteral(" 30") << number(z);
}

} // namespace

DXF_Section::DXF_Section(MvDxf *document)
    : QObject(document)
{
}

void DXF_Section::init(const QString &name)
{
    m_name = name;
    if (name == QLatin1String("HEADER"))
        buildHeader();
}

MvDxf *DXF_Section::document() const
{
    // Null for a section made without a document; its items then get no handles.
    return qobject_cast<MvDxf *>(parent());
}

void DXF_Section::addLines(const QStringList &group)
{
    m_groups.append(QStringList{m_introducer} + group);
}

QStringList DXF_Section::toStringList() const
{
    QStringList lines{QStringLiteral(" 0"), QStringLiteral("SECTION"), QStringLiteral(" 2"),
                      m_name};
    for (const QStringList &group : m_groups)
        lines += group;
    for (QObject *child : children()) {
        auto *item = qobject_cast<DXF_Item *>(child);
        if (!item)
            continue;
        // An item without lines must not leave a lone introducer: every pair after it would
        // be shifted.
        const QStringList itemLines = item->toStringList();
        if (itemLines.isEmpty())
            continue;
        lines << m_introducer;
        lines += itemLines;
    }
    lines << QStringLiteral(" 0") << QStringLiteral("ENDSEC");
    return lines;
}

void DXF_Section::buildHeader()
{
    // Set before the first addLines(), which copies it into the group: header variable names
    // follow group code 9, not 0.
    m_introducer = QStringLiteral("  9");
    addLines({QStringLiteral("$ACADVER"), QStringLiteral("1"), QStringLiteral("AC1009")});
    addLines(appendPoint3D(QStringLiteral("$INSBASE"), 0, 0, 0));
    addLines(appendPoint2D(QStringLiteral("$LIMMIN"), 0, 0));
    addLines(appendPoint3D(QStringLiteral("$PUCSXDIR"), 1, 0, 0));
    addLines(appendPoint3D(QStringLiteral("$PUCSYDIR"), 0, 1, 0));
}
