/*
 * Turns the working tables and state of an optimisation run into rich-text documents, one table
 * each, under a shared opening of title, window list and date. startDocument makes the document
 * and leaves its cursor at the end; a builder inserts its table there and fills it through a
 * TableWriter, which only moves forward, so a row has to exist before its cells are written. Query
 * results are read by column position, so a select list and the code reading it must change
 * together. A failed query gives an empty or partly filled document, never null.
 */
#include "estimating/ReportBuilder.h"

#include "core/Failures.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "core/NumberFormat.h"
#include "estimating/PageHeadings.h"
#include "estimating/TableFit.h"
#include "scene/LengthText.h"
#include "scene/Material.h"
#include "scene/Window.h"

#include <QDateTime>
#include <QFont>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cmath>

namespace {

constexpr double squareFeetPerSquareMetre = 10.7639;

QTextCharFormat pointSize(qreal size)
{
    QTextCharFormat format;
    format.setFontPointSize(size);
    return format;
}

// Printed on one line where the page allows: a part number, a column heading.
QTextCharFormat whole(QTextCharFormat format = QTextCharFormat())
{
    // The format came in by value, so the caller's own stays unmarked: the cut list uses both
    // `bold` and its whole variant.
    format.setProperty(TableFit::WholeProperty, true);
    return format;
}

// One width for each column, in percent and in column order; the number of widths has to match the
// columns given to insertTable.
QList<QTextLength> percentages(std::initializer_list<qreal> widths)
{
    QList<QTextLength> lengths;
    for (qreal width : widths)
        lengths.append(QTextLength(QTextLength::PercentageLength, width));
    return lengths;
}

QTextTableFormat tableFormat(std::initializer_list<qreal> widths)
{
    QTextTableFormat format;
    format.setColumnWidthConstraints(percentages(widths));
    format.setBorder(0);
    format.setCellPadding(0);
    format.setCellSpacing(0);
    // The toolkit's own header rows can only be the top ones of a table. Headings here may start
    // at any row, such as each glass type, so they are marked through TableWriter::headRows
    // instead.
    format.setHeaderRowCount(0);
    return format;
}

// Writes into the cells of a table by index, row after row, never backwards.
class TableWriter
{
public:
    // The table stays the property of its document; the writer keeps only the pointer and starts
    // at the top left cell.
    explicit TableWriter(QTextTable *table)
        : m_table(table)
    {
    }

    // Fills the current cell and moves to the next one, wrapping to the next row after the last
    // column. An empty text still uses up its cell, which is how blank columns keep the rest of a
    // row in place.
    void write(const QString &text, const QTextCharFormat *format = nullptr)
    {
        add(text, format);
        ++m_index;
    }
    // Writes into the cell and stays in it.
    void add(const QString &text, const QTextCharFormat *format = nullptr)
    {
        // The end of the cell, not its start: a second add to the same cell continues the text, as
        // in "Total for " followed by the glass type.
        QTextCursor cursor = cell().lastCursorPosition();
        if (m_blockFormat)
            cursor.setBlockFormat(*m_blockFormat);
        // Without a format the text takes the character format already at that place in the cell.
        if (format)
            cursor.insertText(text, *format);
        else
            cursor.insertText(text);
    }
    // The row about to be written and the rows - 1 after it head what follows, on every
    // page it runs onto.
    void headRows(int rows) { PageHeadings::mark(m_table, row(), rows); }
    // Passes cells over, giving them the row format.
    void skip(int cells = 1)
    {
        for (int i = 0; i < cells; ++i) {
            // The bounds check lets a skip run past the last cell: the index still advances, and
            // rows appended later catch up with it. Without a block format nothing is touched at
            // all.
            if (m_blockFormat && m_index < m_table->rows() * m_table->columns())
                cell().firstCursorPosition().setBlockFormat(*m_blockFormat);
            ++m_index;
        }
    }
    // Adds rows at the bottom and leaves the writing position alone, so it can be called before or
    // after the current row is filled.
    void appendRows(int rows = 1) { m_table->insertRows(m_table->rows(), rows); }
    // Holds for the cells written or skipped from now on, until changed; null leaves paragraphs as
    // they are. Only the pointer is kept, so the format has to outlive its use by the writer.
    void setBlockFormat(const QTextBlockFormat *format) { m_blockFormat = format; }
    // The index counts cells row by row from 0, including those covered by a merge. In a table of
    // 7 columns, index 17 is row 2, column 3.
    int row() const { return m_index / m_table->columns(); }
    int column() const { return m_index % m_table->columns(); }

private:
    // Worked out anew on each call, because rows are added and cells merged while the table is
    // being filled.
    QTextTableCell cell() const { return m_table->cellAt(row(), column()); }

    QTextTable *m_table;
    const QTextBlockFormat *m_blockFormat = nullptr;
    int m_index = 0;
};

// A document under construction and the place where the next thing goes. The document has no
// parent, so a builder must hand it on to its caller.
struct Frame
{
    QTextDocument *document = nullptr;
    QTextCursor cursor;
};

// The empty paragraph, the title, the window list and the date; the cursor stands where the
// table goes.
Frame startDocument(const QString &title, const QString &jobName, const QStringList &windowNames)
{
    Frame frame;
    frame.document = new QTextDocument;
    frame.cursor = QTextCursor(frame.document);
    QTextCursor &cursor = frame.cursor;
    cursor.insertBlock();
    cursor.insertText(title.arg(jobName), pointSize(18));
    cursor.movePosition(QTextCursor::NextBlock);
    cursor.insertBlock();
    // The line feed at the end of the text becomes a paragraph break, so the date, and after it
    // the table, each begin in a paragraph of their own.
    cursor.insertText(QStringLiteral("Windows included: %1\n").arg(windowNames.join(", ")),
                      pointSize(14));
    cursor.insertText(QStringLiteral("Date Created: %1\n")
                          .arg(QDateTime::currentDateTime().toString(Qt::TextDate)),
                      pointSize(10));
    cursor.movePosition(QTextCursor::NextBlock);
    return frame;
}

// A summed count as the database gives it; a real one never in exponent form.
QString countText(const QVariant &count)
{
    // A plain conversion of a large double to text could switch to exponent form, hence the
    // separate formatting. Integers and other types take the variant's own text, and a null gives
    // an empty one.
    if (count.typeId() == QMetaType::Double)
        return formatFixedShortest(count.toDouble());
    return count.toString();
}

// A glass size of the glass report: parts rows of one type within 1 mm of it, merged.
struct GlassEntry
{
    QString type;
    double width = 0;
    double length = 0;
    qint64 quantity = 0;
    QStringList windows;
    QList<qint64> windowCounts;
};

// The entries of the rows (type, width, length, count, window), in their order.
QList<GlassEntry> glassEntries(QSqlQuery &query)
{
    // The order of the rows matters: the first row of a size sets the size its entry shows, and
    // glassReport needs the entries of one type to stand together.
    QList<GlassEntry> entries;
    while (query.next()) {
        const QString type = query.value(0).toString();
        const double width = query.value(1).toDouble();
        const double length = query.value(2).toDouble();
        const qint64 count = query.value(3).toLongLong();
        const QString window = query.value(4).toString();
        GlassEntry *found = nullptr;
        for (GlassEntry &entry : entries) {
            // Compared with the size that opened the entry, which never moves, so a run of close
            // sizes cannot drift. With widths 600, 600.9 and 601.5 of equal length, 600.9 joins
            // 600, but 601.5 is 1.5 away from 600 and opens an entry of its own. The first entry
            // that fits wins.
            if (entry.type == type && std::abs(entry.width - width) <= 1 &&
                std::abs(entry.length - length) <= 1) {
                found = &entry;
                break;
            }
        }
        qCDebug(lcEstimating) << (found ? "FOUND" : "ADD") << type << length << width << count;
        if (!found) {
            // Opened with quantity 0 and no windows; the lines below then add the row's count in
            // the same way for new and found entries. The pointer is good only until the next
            // append, and is looked up again for each row.
            entries.append({type, width, length, 0, {}, {}});
            found = &entries.last();
        }
        found->quantity += count;
        // `windows` and `windowCounts` run in parallel. A window met again, with a slightly
        // different size, has its count raised instead of being named twice.
        const int at = int(found->windows.indexOf(window));
        if (at < 0) {
            found->windows.append(window);
            found->windowCounts.append(count);
        } else {
            found->windowCounts[at] += count;
        }
    }
    return entries;
}

// The window's count of parts of the category; false when the statement failed.
bool categoryCount(QSqlQuery &query, const QString &category, const QString &window, qint64 &count)
{
    query.prepare("select sum(count) from parts where category = ? and windowID = ?");
    query.addBindValue(category);
    query.addBindValue(sqlText(window));
    if (!query.exec())
        return false;
    // A sum over no rows is a single null, which reads as 0, so a window without such parts counts
    // as zero and not as a failure. On a failed statement `count` is left unchanged.
    count = query.next() ? query.value(0).toLongLong() : 0;
    return true;
}

// Executes a statement without bound values and logs its text and the error when it fails; what
// the report then looks like is up to the caller.
bool run(QSqlQuery &query, const QString &sql)
{
    if (query.exec(sql))
        return true;
    qCDebug(lcEstimating) << sql << query.lastError().text();
    return false;
}

} // namespace

// Copies plain values out of the window, so that the summary can be built without going back to
// the window itself.
ReportBuilder::WindowFacts ReportBuilder::factsOf(const Window &window)
{
    WindowFacts facts;
    facts.id = window.windowID();
    facts.series = window.series();
    facts.count = window.count();
    facts.width = window.frameRect().width();
    facts.height = window.frameRect().height();
    facts.inner = window.inner();
    facts.rain = window.rain();
    facts.vapour = window.vapour();
    facts.pvcFiller = window.pvcFiller();
    return facts;
}

QString ReportBuilder::lengthText(double mm) const
{
    // Rounding comes before formatting, so halves are settled here: 1250.5 mm reaches formatFixed
    // as 1251.
    return metric ? formatFixed(std::round(mm), 0) : mmToImperialText(mm, 32);
}

// Areas are added up in square metres throughout and converted only here, so totals do not gather
// rounding from their rows. 2 square metres give 21.5278 square feet.
QString ReportBuilder::areaText(double squareMetres) const
{
    return formatSignificant(metric ? squareMetres : squareMetres * squareFeetPerSquareMetre);
}

QString ReportBuilder::windowsWithSize(double width, double length, const QString &partnum) const
{
    QSqlQuery query(materialDatabase());
    query.prepare("select windowID, sum(count) from parts where partnum = ? and length > ? and "
                  "length < ? and width > ? and width < ? group by windowID");
    // Values bind by position, and the statement asks for the length before the width, the reverse
    // of this function's parameters.
    query.addBindValue(sqlText(partnum));
    // Both limits are exclusive: for a length of 900, pieces of 899.5 and 900.9 count, but one of
    // exactly 901 does not.
    query.addBindValue(length - 1);
    query.addBindValue(length + 1);
    query.addBindValue(width - 1);
    query.addBindValue(width + 1);
    const bool ok = query.exec();
    qCDebug(lcEstimating) << "windowsWithSize" << query.lastError().text();
    // A failed lookup only leaves the cell empty; the report calling it goes on.
    if (!ok)
        return QString();
    QStringList names;
    while (query.next()) {
        names.append(QStringLiteral("%1-(%2)").arg(query.value(0).toString(),
                                                   QString::number(query.value(1).toLongLong())));
    }
    return names.join(", ");
}

// Between bars the table keeps one spare row at its end, and the writer stands at the start of it.
// A bar's rows are appended behind that spare row and writing begins in it. When a new part number
// or stock length comes, the spare row becomes the blank line above the new headings.
QTextDocument *ReportBuilder::cutListReport(const QList<StockBar> &bars) const
{
    Frame frame = startDocument(QStringLiteral("Cut List for: %1"), jobName, windowNames);
    QTextTableFormat format;
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setBorder(0);
    format.setColumnWidthConstraints(percentages({5, 17, 17, 17, 17, 17, 10}));
    QTextTable *table = frame.cursor.insertTable(1, 7, format);

    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    const QTextCharFormat boldWhole = whole(bold);
    QTextBlockFormat shaded;
    shaded.setBackground(QColor(240, 240, 240));
    shaded.setNonBreakableLines(true);
    QTextBlockFormat plain;
    plain.setNonBreakableLines(true);

    TableWriter writer(table);
    QString partnum;
    double stockLength = 0;
    int barNumber = 1;
    bool shading = false;
    for (const StockBar &bar : bars) {
        // Compared with the previous bar only: bars of one part and stock length have to arrive
        // together, or their headings appear again and the numbering restarts.
        if (bar.partnum != partnum || bar.stockLength != stockLength) {
            partnum = bar.partnum;
            stockLength = bar.stockLength;
            // Takes off the last bar's shading, which would otherwise carry over to the blank row
            // and the headings.
            writer.setBlockFormat(nullptr);
            // Three rows for the blank line and the two heading rows: with the spare row that
            // makes four, so one is left for the first bar.
            writer.appendRows(3);
            writer.skip(7);
            barNumber = 1;
            const int row = writer.row();
            writer.headRows(2);
            writer.write(bar.partnum, &boldWhole);
            writer.write(bar.description + ' ' + bar.supplier, &bold);
            // The description now spans columns 1 to 5. The four covered positions still count in
            // the writer's index, so they are skipped to reach column 6 for the stock length.
            table->mergeCells(row, 1, 1, 5);
            writer.skip(4);
            writer.write(metric ? lengthText(bar.stockLength) + "mm"
                                : mmToImperialText(bar.stockLength, 32),
                         &bold);
            writer.write(QStringLiteral("Stock #"), &boldWhole);
            writer.write(QStringLiteral("Cuts"), &boldWhole);
            table->mergeCells(row + 1, 1, 1, 5);
            writer.skip(4);
            writer.write(QStringLiteral("Yield"), &boldWhole);
        }
        const int cuts = int(bar.cuts.size());
        // Five cuts fit on a row, and a bar without cuts still needs one for its number and yield.
        // Seven cuts give (7 - 1) / 5 + 1 = 2 rows, five give 1.
        writer.appendRows(cuts == 0 ? 1 : (cuts - 1) / 5 + 1);
        // Shading alternates by bar, not by table row, so a bar that takes several rows keeps one
        // colour throughout.
        writer.setBlockFormat(shading ? &shaded : &plain);
        writer.write(QString::number(barNumber));
        QStringList labels = bar.labels;
        for (int i = 0; i < cuts; ++i) {
            // After every fifth cut, passes the yield column of this row and the number column of
            // the next, so cuts stay in columns 1 to 5.
            if (i > 0 && i % 5 == 0)
                writer.skip(2);
            const double cut = bar.cuts.at(i).toDouble();
            // Labels pair with cuts by position; when there are fewer labels, the remaining cuts
            // are printed without one.
            const QString label = labels.isEmpty() ? QString() : labels.takeFirst();
            writer.write(metric ? QStringLiteral("%1mm %2").arg(lengthText(cut), label)
                                : QStringLiteral("%1 %2").arg(mmToImperialText(cut, 32), label));
        }
        // Fills up the last row so that the yield lands in column 6. Seven cuts leave 5 - 2 = 3
        // cells to pass; five cuts leave none, and no cuts leave all five.
        if (cuts % 5 != 0 || cuts == 0)
            writer.skip(5 - cuts % 5);
        writer.write(formatFixed(bar.yield * 100, 2));
        ++barNumber;
        shading = !shading;
    }
    return frame.document;
}

// The columns must come in the order partTableReport reads them: part number, length, count,
// supplier, description. Grouping by length too gives a part one row for each length it is used
// in.
QTextDocument *ReportBuilder::hardwareReport() const
{
    QSqlQuery query(materialDatabase());
    if (!run(query, "select partnum as 'Part Number', length as 'Length', sum(count) as 'Count', "
                    "supplier as 'Supplier', description as 'Part Description' from parts where "
                    "category in ('Hardware','Seals','Screws','Aluminum') group by partnum, "
                    "length;"))
        return new QTextDocument;
    return partTableReport(QStringLiteral("Hardware Report for: %1"), query, true);
}

QTextDocument *ReportBuilder::overSizeReport(Failures &failures) const
{
    QSqlQuery query(materialDatabase());
    if (!query.exec("select partnum as 'Part Number', length as 'Length', sum(count) as 'Count', "
                    "supplier as 'Supplier', description as 'Part Description' from TempParts "
                    "where category = 'Aluminum' and length > 1 group by partnum, length;")) {
        // The error goes to the caller's list as well, instead of only to the log; a document is
        // still returned, so the caller can show it like the others.
        failures.add(QString(), Messages::excerpt(query.lastError().text()));
        return new QTextDocument;
    }
    return partTableReport(QStringLiteral("OverSized Stock for: %1"), query, false);
}

QTextDocument *ReportBuilder::partTableReport(const QString &title, QSqlQuery &query,
                                              bool fullWidth) const
{
    Frame frame = startDocument(title, jobName, windowNames);
    QTextTableFormat format = tableFormat({10, 10, 8, 12, 60});
    if (fullWidth)
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // One heading row and two more. Each data row is written into a row that exists and then one
    // is appended, so two empty rows close the table, even when the query finds nothing.
    TableWriter writer(frame.cursor.insertTable(3, 5, format));
    const QTextCharFormat heading = whole(pointSize(10));
    const QTextCharFormat cell = pointSize(8);
    const QTextCharFormat partnum = whole(cell);
    writer.headRows(1);
    for (const char *text : {"Part#:", "Size:", "Qty:", "Supplier:", "Description:"})
        writer.write(QString::fromLatin1(text), &heading);
    while (query.next()) {
        writer.write(query.value(0).toString(), &partnum);
        // A counted part has no size to show.
        const double length = query.value(1).toDouble();
        // A size of exactly 0 leaves the cell blank, but the cell is still written so that the
        // quantity stays in its column.
        writer.write(length == 0 ? QString() : lengthText(length), &cell);
        writer.write(countText(query.value(2)), &cell);
        writer.write(query.value(3).toString(), &cell);
        writer.write(query.value(4).toString(), &cell);
        writer.appendRows();
    }
    return frame.document;
}

QTextDocument *ReportBuilder::doorVentReport() const
{
    QSqlQuery query(materialDatabase());
    if (!run(query, "select partnum as 'Part Number', width as 'Width', length as 'Length', "
                    "sum(count) as 'Count', supplier as 'Supplier', description as 'Part "
                    "Description', windowID from parts where category in ('Door','Vent') group "
                    "by partnum, length, width;"))
        return new QTextDocument;
    Frame frame =
        startDocument(QStringLiteral("Door and Vent Report for: %1"), jobName, windowNames);
    QTextTableFormat format = tableFormat({25, 25, 25, 25});
    format.setWidth(QTextLength(QTextLength::FixedLength, 1000));
    QTextTable *table = frame.cursor.insertTable(2, 4, format);
    TableWriter writer(table);
    const QTextCharFormat heading = whole(pointSize(11));
    const QTextCharFormat cell = pointSize(9);
    const QTextCharFormat doorType = whole(cell);
    writer.headRows(1);
    for (const char *text : {"Door Type:", "SIZE:", "QUANTITY:", "Windows:"})
        writer.write(QString::fromLatin1(text), &heading);
    while (query.next()) {
        // Appended before the row is written, so the table has one empty row at its end.
        writer.appendRows();
        const double width = query.value(1).toDouble();
        const double length = query.value(2).toDouble();
        writer.write(query.value(0).toString(), &doorType);
        writer.write(lengthText(width) + " X " + lengthText(length), &cell);
        writer.write(countText(query.value(3)), &cell);
        // Runs a query of its own while `query` is still being read. Sharing one query object
        // would throw away the rows not yet fetched.
        writer.write(windowsWithSize(width, length, query.value(0).toString()), &cell);
    }
    return frame.document;
}

QTextDocument *ReportBuilder::glassReport() const
{
    // One row per size and window, so that a merged entry can name exactly the windows of the
    // rows merged into it.
    QSqlQuery query(materialDatabase());
    // Ordering by part number first keeps each glass type in one block, which the headings and
    // subtotals below depend on; within one size the windows follow their lowest rowid.
    if (!run(query, "select partnum, width, length, sum(count), windowID from parts where "
                    "category in ('Glass') group by partnum, length, width, windowID order by "
                    "partnum, length, width, min(rowid);"))
        return new QTextDocument;
    const QList<GlassEntry> entries = glassEntries(query);

    Frame frame = startDocument(QStringLiteral("Glass Report for: %1"), jobName, windowNames);
    QTextTableFormat format = tableFormat({33, 33, 33});
    format.setWidth(QTextLength(QTextLength::FixedLength, 1000));
    TableWriter writer(frame.cursor.insertTable(3, 3, format));
    const QTextCharFormat heading = pointSize(12);
    const QTextCharFormat wholeHeading = whole(heading);
    const QTextCharFormat cell = pointSize(10);

    QString type;
    double typeArea = 0;
    double totalArea = 0;
    // Writes the subtotal row of the type that ended, then moves its area into the grand total and
    // clears it. `forward` is the number of cells covered, counted from the start of that row: two
    // are written and the rest skipped. 6 passes the subtotal row and a blank one, 3 only the
    // subtotal row.
    auto closeType = [&](int forward) {
        writer.add(QStringLiteral("Total for "), &heading);
        writer.write(type, &wholeHeading);
        writer.write(areaText(typeArea), &heading);
        writer.skip(forward - 2);
        totalArea += typeArea;
        typeArea = 0;
    };
    for (int i = 0; i < entries.size(); ++i) {
        const GlassEntry &entry = entries.at(i);
        // Has to come before `type` is replaced, since the subtotal still names the old type. The
        // first entry has nothing before it to close.
        if (entry.type != type && i > 0) {
            writer.appendRows(2);
            closeType(6);
        }
        // The test for the first entry gives it a heading even when its type is empty text and so
        // equals the initial `type`.
        if (entry.type != type || i == 0) {
            writer.appendRows();
            type = entry.type;
            writer.headRows(1);
            writer.add(QStringLiteral("GLASS TYPE: "), &wholeHeading);
            writer.write(type, &wholeHeading);
            writer.write(QStringLiteral("SIZE:"), &wholeHeading);
            writer.write(QStringLiteral("QUANTITY:"), &wholeHeading);
        }
        writer.appendRows();
        QStringList names;
        for (int w = 0; w < entry.windows.size(); ++w) {
            names.append(QStringLiteral("%1-(%2)").arg(entry.windows.at(w),
                                                       QString::number(entry.windowCounts.at(w))));
        }
        writer.write(names.join(", "), &cell);
        writer.write(lengthText(entry.width) + " X " + lengthText(entry.length), &cell);
        writer.write(QString::number(entry.quantity), &cell);
        // Millimetres to square metres: 3 panes of 1500 by 2000 are 1.5 * 2 * 3 = 9. Merged rows
        // count with the size of their entry, not their own.
        typeArea += entry.width / 1000 * entry.length / 1000 * double(entry.quantity);
    }
    writer.appendRows(2);
    // The last type has no following entry to close it. Without any glass this still writes a
    // subtotal and a total of zero.
    closeType(3);
    writer.appendRows();
    writer.write(QStringLiteral("Total Glass: "), &heading);
    writer.write(areaText(totalArea), &heading);
    return frame.document;
}

QTextDocument *ReportBuilder::summaryReport(const QStringList &names) const
{
    Frame frame = startDocument(QStringLiteral("Summary Report for: %1"), jobName, windowNames);
    const QTextCharFormat heading = whole(pointSize(11));
    const QTextCharFormat cell = pointSize(8);
    QTextFrameFormat frameFormat;
    frameFormat.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    frameFormat.setBorderStyle(QTextFrameFormat::BorderStyle_Dotted);
    // The table goes inside a dotted box, so it is inserted at a cursor taken from the box and not
    // at the document's cursor.
    QTextFrame *box = frame.cursor.insertFrame(frameFormat);
    QTextCursor cursor = box->firstCursorPosition();
    TableWriter writer(
        cursor.insertTable(3, 11, tableFormat({13, 5, 25, 9, 4, 4, 4, 5, 13, 8, 8})));
    writer.headRows(1);
    for (const char *text : {"Frame:", "Qty:", "Series:", "Perimeter: ", "InClk ", "RnClk ",
                             "VprSl ", "PVCFill ", "Glass Area:", "# Joints:", "# Anchor:"})
        writer.write(QString::fromLatin1(text), &heading);

    double quantity = 0;
    double perimeter = 0;
    double glassArea = 0;
    double joints = 0;
    double anchors = 0;
    auto yesNo = [](bool on) { return on ? QStringLiteral("Yes") : QStringLiteral("No"); };
    QSqlQuery query(materialDatabase());
    const auto countOf = [&query](const QString &category, const QString &window, qint64 &count) {
        return categoryCount(query, category, window, count);
    };
    for (const WindowFacts &window : windows) {
        // `windows` may hold more than was asked for; `names` picks the rows, while their order
        // stays that of `windows`.
        if (!names.contains(window.id))
            continue;
        writer.appendRows();
        writer.write(window.id, &cell);
        writer.write(QString::number(window.count), &cell);
        writer.write(window.series, &cell);
        // The perimeter of one frame times the number of windows: two of 1000 by 1500 give (2000 +
        // 3000) * 2 = 10000. The glass, joint and anchor figures below use the counts in parts as
        // they stand.
        const double around = (2 * window.width + 2 * window.height) * window.count;
        writer.write(metric ? formatSignificant(around) : mmToImperialText(around, 32), &cell);
        writer.write(yesNo(window.inner), &cell);
        writer.write(yesNo(window.rain), &cell);
        writer.write(yesNo(window.vapour), &cell);
        writer.write(yesNo(window.pvcFiller), &cell);

        query.prepare("select partnum, length, width, sum(count) from parts where category = "
                      "'Glass' and windowID = ? group by partnum, length, width");
        query.addBindValue(sqlText(window.id));
        // A failed statement ends the report at this window: the rows written so far stay and no
        // TOTALS row follows. The joint and anchor counts do the same.
        if (!query.exec())
            return frame.document;
        double area = 0;
        // Read to the end before the counts below, which prepare the same query object again and
        // so drop its rows.
        while (query.next()) {
            area += query.value(1).toDouble() / 1000 * query.value(2).toDouble() / 1000 *
                    double(query.value(3).toLongLong());
        }
        writer.write(areaText(area), &cell);
        qint64 windowJoints = 0;
        if (!countOf(QStringLiteral("Joint"), window.id, windowJoints))
            return frame.document;
        writer.write(QString::number(windowJoints), &cell);
        qint64 windowAnchors = 0;
        if (!countOf(QStringLiteral("Anchor"), window.id, windowAnchors))
            return frame.document;
        writer.write(QString::number(windowAnchors), &cell);

        quantity += window.count;
        perimeter += around;
        glassArea += area;
        joints += double(windowJoints);
        anchors += double(windowAnchors);
    }
    writer.appendRows();
    writer.write(QStringLiteral("TOTALS"), &cell);
    writer.write(formatSignificant(quantity), &cell);
    writer.write(QString(), &cell);
    writer.write(metric ? formatSignificant(perimeter) : mmToImperialText(perimeter, 32), &cell);
    // The four yes/no columns have no sum, but need their cells filled to bring the glass area
    // under its heading.
    for (int i = 0; i < 4; ++i)
        writer.write(QStringLiteral("--"), &cell);
    writer.write(areaText(glassArea), &cell);
    writer.write(QString::number(qint64(joints)), &cell);
    writer.write(QString::number(qint64(anchors)), &cell);
    return frame.document;
}

// Three sections share one table and one alternation of row colours: parts with a length, parts
// that are only counted, and the aluminum bars of the run. The last column holds units in all
// three: stock sizes used, pieces, or bars.
QTextDocument *ReportBuilder::materialListReport() const
{
    // A row of count n is n pieces of its length.
    const QString lengths = QStringLiteral(
        "select s.supplier, p.category, p.partnum, p.description, sum(p.length * p.count), "
        "sum(p.length * p.count) / s.stocksize from parts p, products s where p.category in "
        "('Hardware','Seals','Screws') and s.supplier = p.supplier and s.partnum = p.partnum "
        "and p.length <> 0 group by p.supplier, p.partnum;");
    QSqlQuery query(materialDatabase());
    if (!run(query, lengths))
        return new QTextDocument;
    Frame frame =
        startDocument(QStringLiteral("Material List Report for: %1"), jobName, windowNames);
    QTextTableFormat format = tableFormat({15, 10, 12, 43, 10, 10});
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    TableWriter writer(frame.cursor.insertTable(3, 6, format));
    const QTextCharFormat heading = whole(pointSize(10));
    writer.headRows(1);
    for (const char *text :
         {"Supplier", "Category", "Part #", "Description", "Total Length", "# Units"})
        writer.write(QString::fromLatin1(text), &heading);
    // Data cells take the cell's own format; a part number is only kept whole.
    const QTextCharFormat partnum = whole();

    QTextBlockFormat white;
    white.setBackground(QColor(Qt::white));
    QTextBlockFormat grey;
    grey.setBackground(QColor(240, 240, 240));
    bool shaded = false;
    // Called once before each data row. It picks the colour for the whole row and flips it for the
    // next, starting with white.
    auto nextRow = [&] {
        writer.setBlockFormat(shaded ? &grey : &white);
        shaded = !shaded;
    };
    const auto writeNames = [&](const QString &supplier, const QString &category,
                                const QString &part, const QString &description) {
        writer.write(supplier);
        writer.write(category);
        writer.write(part, &partnum);
        writer.write(description);
    };
    while (query.next()) {
        nextRow();
        writeNames(query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                   query.value(3).toString());
        writer.write(lengthText(query.value(4).toDouble()));
        writer.write(formatFixed(query.value(5).toDouble(), 2));
        writer.appendRows();
    }
    const QString counted = QStringLiteral(
        "select supplier, category, partnum, description, sum(count) from parts where category "
        "in ('Hardware','Seals','Screws') and length = 0 group by partnum;");
    // The rows with lengths are already in the table, so a failure here returns those alone,
    // without the counted parts and the bars.
    if (!run(query, counted))
        return frame.document;
    while (query.next()) {
        nextRow();
        writeNames(query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                   query.value(3).toString());
        // Counted parts have no total length; the blank keeps the count in the units column.
        writer.write(QString());
        writer.write(formatFixed(query.value(4).toDouble(), 0));
        writer.appendRows();
    }

    QMap<QString, int> barCounts;
    for (const StockBar &bar : stockBars) {
        const QString stock =
            metric ? formatSignificant(bar.stockLength) : mmToImperialText(bar.stockLength, 32);
        // Equal bars collapse into one count. The stock length is part of the key, so two bars of
        // 6000 and one of 4000 of the same part give two rows, (4000) with 1 and (6000) with 2.
        // The map sorts by this text, which begins with the supplier and then the part number.
        ++barCounts[QStringList{bar.supplier, bar.partnum, bar.description, stock}.join("||")];
    }
    for (auto it = barCounts.cbegin(); it != barCounts.cend(); ++it) {
        const QStringList key = it.key().split("||");
        if (key.size() < 4)
            continue;
        nextRow();
        writeNames(key.at(0), QStringLiteral("Aluminum"), key.at(1), key.at(2));
        // In brackets because this is the length of one stock bar, where the rows above show a
        // total.
        writer.write('(' + key.at(3) + ')');
        writer.write(QString::number(it.value()));
        writer.appendRows();
    }
    return frame.document;
}
