/*
 * Builds a table with its single entry as a special kind of item. The constructor writes the table
 * head and opens the entry, addStyle() or addVport() appends the entry's fixed values, and
 * toStringList() adds the closing part. The fill methods append on every call, so the one that
 * suits the table's name is to be called once. As m_lines is filled from the start, the inherited
 * shape and text builders refuse to add anything.
 */
#include "dxf/DXF_Table.h"

#include "core/NumberFormat.h"

namespace {

QString number(double value)
{
    return formatFixed(value, 12);
}

} // namespace

DXF_Table::DXF_Table(DXF_Section *section, const QString &name)
    : DXF_Item(section)
    , m_name(name)
{
    // The entry count is a fixed 10, not the real count; readers take it as a hint only.
    m_lines << QStringLiteral("TABLE") << QStringLiteral("  2") << name << QStringLiteral(" 70")
            << QStringLiteral("10") << QStringLiteral("  0") << name;
}

void DXF_Table::setExtents(double x1, double y1, double x2, double y2)
{
    // Stored and not yet written, so the call may come before or after addVport(); a table not
    // named VPORT ignores the corners.
    m_x1 = x1;
    m_y1 = y1;
    m_x2 = x2;
    m_y2 = y2;
}

void DXF_Table::addStyle()
{
    // The style name must stay the one DXF_Item::text() refers to. The closing QString() stands in
    // the value line of group 4; without it the pairs added by toStringList() would shift by one
    // line.
    m_lines << QStringLiteral("  2") << QStringLiteral("MARVTEXT") << QStringLiteral(" 70")
            << QStringLiteral("0") << QStringLiteral(" 40") << QStringLiteral("0.05")
            << QStringLiteral(" 41") << QStringLiteral("1.0") << QStringLiteral(" 50")
            << QStringLiteral("0.0") << QStringLiteral("71") << QStringLiteral("0")
            << QStringLiteral("  3") << QStringLiteral("txt.shx") << QStringLiteral("  4")
            << QString();
}

void DXF_Table::addVport()
{
    // Group code and value, written in this order as they stand. The corners, groups 10 to 21, are
    // missing here because toStringList() adds them.
    static const char *const pairs[][2] = {
        {"  2", "*ACTIVE"}, {" 70", "0"},     {" 12", "333.6916342412452"},
        {" 22", "148.5"},   {" 13", "0.0"},   {" 23", "0.0"},
        {" 14", "1.0"},     {" 24", "1.0"},   {" 15", "1.0"},
        {" 25", "1.0"},     {" 16", "0.0"},   {" 26", "0.0"},
        {" 36", "1.0"},     {" 17", "0.0"},   {" 27", "0.0"},
        {" 37", "0.0"},     {" 40", "100.0"}, {" 41", "3"},
        {" 42", "50.0"},    {" 43", "0.0"},   {" 44", "0.0"},
        {" 50", "0.0"},     {" 51", "0.0"},   {" 71", "0"},
        {" 72", "100"},     {" 73", "1"},     {" 74", "3"},
        {" 75", "0"},       {" 76", "1"},     {" 77", "0"},
        {" 78", "0"},
    };
    for (const auto &pair : pairs)
        m_lines << QLatin1String(pair[0]) << QLatin1String(pair[1]);
}

QStringList DXF_Table::toStringList() const
{
    // Works on a copy, so writing the drawing twice does not add the closing part twice.
    QStringList lines = m_lines;
    if (m_name == QLatin1String("VPORT")) {
        lines << QStringLiteral(" 10") << number(m_x1) << QStringLiteral(" 20") << number(m_y1)
              << QStringLiteral(" 11") << number(m_x2) << QStringLiteral(" 21") << number(m_y2);
    } else if (m_name == QLatin1String("STYLE")) {
        lines << QStringLiteral(" 42") << number(m_lastHeight);
    }
    lines << QStringLiteral("  0") << QStringLiteral("ENDTAB");
    return lines;
}
