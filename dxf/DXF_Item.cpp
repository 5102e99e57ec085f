/*
 * Builds the lines of one drawing entity, group codes alternating with values. The shape builders
 * work out a list of vertices and hand it to polyline(), which writes the POLYLINE, its VERTEX
 * entries and a closing SEQEND; text() writes its lines itself. They refuse to start once m_lines
 * is filled. The first line is the bare entity name, because DXF_Section puts the group code in
 * front of it. Handles come from the document: the item's own at construction, those of vertices
 * and end marker while the lines are written.
 */
#include "dxf/DXF_Item.h"

#include "core/NumberFormat.h"
#include "dxf/DXF_Section.h"
#include "dxf/MvDxf.h"

#include <QPointF>

#include <cmath>

namespace {

QString number(double value)
{
    return formatFixed(value, 12);
}

bool allFinite(std::initializer_list<double> values)
{
    for (double value : values) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

struct Box
{
    double x1, y1, x2, y2, mx, my;
};

Box box(double x1, double y1, double x2, double y2)
{
    // Halving the difference avoids overflow when two large coordinates have the same sign; with
    // opposite signs the difference can still overflow, which polyline() catches.
    return {x1, y1, x2, y2, x1 + (x2 - x1) / 2, y1 + (y2 - y1) / 2};
}

// Outline and slanted lines form one unbroken path that the polyline's closed flag completes. For
// type 0 and a box from (0, 0) to (10, 20) it runs (0, 20), (10, 20), (10, 10), (0, 20), (0, 0),
// (10, 10), (10, 0), (0, 0), and the closing segment goes over the left edge again.
QList<QPointF> ventVertices(const Box &b, int type)
{
    switch (type) {
    case 0:
        return {{b.x1, b.y2}, {b.x2, b.y2}, {b.x2, b.my}, {b.x1, b.y2},
                {b.x1, b.y1}, {b.x2, b.my}, {b.x2, b.y1}, {b.x1, b.y1}};
    case 1:
        return {{b.x2, b.y2}, {b.x1, b.y2}, {b.x1, b.my}, {b.x2, b.y2},
                {b.x2, b.y1}, {b.x1, b.my}, {b.x1, b.y1}, {b.x2, b.y1}};
    case 3:
        return {{b.x1, b.y1}, {b.x2, b.y1}, {b.x2, b.y2}, {b.x1, b.y2},
                {b.x1, b.y1}, {b.mx, b.y2}, {b.x2, b.y1}};
    case 4:
        return {{b.x1, b.y2}, {b.x1, b.y1}, {b.x2, b.y1}, {b.x2, b.y2},
                {b.x1, b.y2}, {b.mx, b.y1}, {b.x2, b.y2}};
    default:
        return {};
    }
}

// A line break would split the value line and shift every group code after it; the file is
// Latin-1, so anything beyond it cannot be written.
QString cleanText(const QString &text)
{
    QString clean;
    // Whole code points, so a character stored as a surrogate pair becomes one question mark, not
    // two.
    const QList<uint> codes = text.toUcs4();
    clean.reserve(codes.size());
    for (uint code : codes) {
        if (QChar::category(char32_t(code)) == QChar::Other_Control)
            clean += QLatin1Char(' ');
        else if (code > 0xFF)
            clean += QLatin1Char('?');
        else
            clean += QChar(ushort(code));
    }
    return clean;
}

} // namespace

DXF_Item::DXF_Item(DXF_Section *section)
    : QObject(section)
    , m_document(section ? section->document() : nullptr)
{
    // Taken at once, so an item that stays empty still uses up a number; without a document the
    // handle stays 0.
    if (m_document)
        m_handleNumber = m_document->takeHandle();
}

MvDxf *DXF_Item::document() const
{
    return m_document;
}

QString DXF_Item::handle() const
{
    // Number 26 gives "1A".
    return QString::number(m_handleNumber, 16).toUpper();
}

bool DXF_Item::rectangle(double x1, double y1, double x2, double y2)
{
    if (!allFinite({x1, y1, x2, y2}))
        return false;
    // Four corners are enough: the closed flag draws the fourth side.
    return polyline({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}});
}

bool DXF_Item::ventSymbol(double x1, double y1, double x2, double y2, int type)
{
    if (!allFinite({x1, y1, x2, y2}))
        return false;
    return polyline(ventVertices(box(x1, y1, x2, y2), type));
}

bool DXF_Item::doorSymbol(double x1, double y1, double x2, double y2, int type)
{
    if (!allFinite({x1, y1, x2, y2}))
        return false;
    const Box b = box(x1, y1, x2, y2);
    // Vent shapes 3 and 4 are not reachable from here: door type 3 gives vent 1.
    if (type != 2)
        return polyline(ventVertices(b, type == 0 ? 0 : 1));
    // Draws the centre line, then from its lower end through the middle of the left side to its
    // upper end, through the middle of the right side back down, and last the outline. The closing
    // segment covers the centre line again.
    return polyline({{b.mx, b.y2},
                     {b.mx, b.y1},
                     {b.x1, b.my},
                     {b.mx, b.y2},
                     {b.x2, b.my},
                     {b.mx, b.y1},
                     {b.x1, b.y1},
                     {b.x1, b.y2},
                     {b.x2, b.y2},
                     {b.x2, b.y1},
                     {b.mx, b.y1}});
}

bool DXF_Item::text(double x, double y, const QString &text, double height)
{
    if (!m_lines.isEmpty() || !allFinite({x, y, height}) || height <= 0)
        return false;
    const QString clean = cleanText(text);
    // Tested after cleaning, when control characters are already blanks, so a text of tabs is
    // refused too. The trimming serves the test alone; outer blanks are written.
    if (clean.trimmed().isEmpty())
        return false;
    // The point is written twice because group 72 = 1 centres the text on the second point, 11/21.
    // The style name must match the one DXF_Table::addStyle() defines.
    m_lines << QStringLiteral("TEXT") << QStringLiteral("  5") << handle() << QStringLiteral("  8")
            << QStringLiteral("0") << QStringLiteral("  6") << QStringLiteral("CONTINUOUS")
            << QStringLiteral("  7") << QStringLiteral("MARVTEXT") << QStringLiteral(" 72")
            << QStringLiteral("  1") << QStringLiteral(" 10") << number(x) << QStringLiteral(" 20")
            << number(y) << QStringLiteral(" 30") << QStringLiteral("0.0") << QStringLiteral(" 11")
            << number(x) << QStringLiteral(" 21") << number(y) << QStringLiteral(" 31")
            << QStringLiteral("0.0") << QStringLiteral(" 40") << number(height)
            << QStringLiteral("   1") << clean;
    return true;
}

QStringList DXF_Item::toStringList() const
{
    return m_lines;
}

bool DXF_Item::polyline(const QList<QPointF> &vertices)
{
    if (!m_lines.isEmpty())
        return false;
    // The mid points can overflow where the corners did not.
    for (const QPointF &p : vertices) {
        // The whole list is checked before a line is added, so a refusal leaves no partial entity
        // and takes no further handle.
        if (!allFinite({p.x(), p.y()}))
            return false;
    }
    // Group 66 = 1 announces the vertices; 70 = 1 closes the polyline, which the vertex lists rely
    // on for their last segment.
    m_lines << QStringLiteral("POLYLINE") << QStringLiteral("  5") << handle()
            << QStringLiteral("  8") << QStringLiteral("0") << QStringLiteral("  6")
            << QStringLiteral("CONTINUOUS") << QStringLiteral(" 66") << QStringLiteral("1")
            << QStringLiteral(" 10") << QStringLiteral("0.0") << QStringLiteral(" 20")
            << QStringLiteral("0.0") << QStringLiteral(" 30") << QStringLiteral("0.0")
            << QStringLiteral(" 70") << QStringLiteral("1");
    for (const QPointF &p : vertices)
        vertex(p.x(), p.y());
    // Ends the vertex list. A rectangle whose item took handle 3 and is built at once gives its
    // vertices 4 to 7 and this marker 8.
    m_lines << QStringLiteral("  0") << QStringLiteral("SEQEND") << QStringLiteral("  5")
            << newHandle() << QStringLiteral("  8") << QStringLiteral("0") << QStringLiteral("  6")
            << QStringLiteral("CONTINUOUS");
    return true;
}

void DXF_Item::vertex(double x, double y)
{
    // Group code 0 is written here, since the section introduces just the item's first line.
    m_lines << QStringLiteral("  0") << QStringLiteral("VERTEX") << QStringLiteral("  5")
            << newHandle() << QStringLiteral("  8") << QStringLiteral("0") << QStringLiteral("  6")
            << QStringLiteral("CONTINUOUS") << QStringLiteral(" 10") << number(x)
            << QStringLiteral(" 20") << number(y) << QStringLiteral(" 30")
            << QStringLiteral("0.0");
}

QString DXF_Item::newHandle()
{
    // Advances the document's counter, so call it once per entry written; without a document the
    // result is "0".
    const int number = m_document ? m_document->takeHandle() : 0;
    return QString::number(number, 16).toUpper();
}
