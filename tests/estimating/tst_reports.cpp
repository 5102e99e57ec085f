/*
 * Checks the documents ReportBuilder makes by flattening their first table into strings, one per
 * row, and comparing these with the expected rows. Parts go into the material database through
 * addPart, the job's facts come from jobBuilder, and stock bars come either from a real optimiser
 * run or from bar. The catalogue is loaded again before each test, so a test may add parts or drop
 * tables without touching the next. The builder hands over plain document pointers, which the
 * tests own and delete.
 */
#include "tests/support/Catalogue.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include "core/Failures.h"
#include "estimating/CutListOptimiser.h"
#include "estimating/ReportBuilder.h"
#include "scene/Material.h"

#include <QFont>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <memory>

using FramorTest::MessageRecorder;

namespace {

// Searches depth first: a table nested in an early child frame is found before a table that stands
// later at the same level. Gives null when the document has no table.
QTextTable *firstTable(QTextFrame *frame)
{
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child))
            return table;
        if (QTextTable *inner = firstTable(child))
            return inner;
    }
    return nullptr;
}

// The table's cells row by row, "|" between cells; a merged cell once.
QStringList grid(const QTextDocument *document)
{
    QStringList rows;
    QTextTable *table = firstTable(document->rootFrame());
    // A document without a table gives no rows at all, which differs from a table of empty rows.
    if (!table)
        return rows;
    for (int row = 0; row < table->rows(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            // A merged cell is returned for every column it covers but reports the column it
            // starts in, so it is taken there and skipped elsewhere. A seven-column heading with
            // merged cells thus becomes three texts.
            if (cell.column() != column)
                continue;
            QTextCursor cursor = cell.firstCursorPosition();
            // Selects the cell from its first to its last position. An empty cell gives an empty
            // text, so the bars between cells still show the number of columns.
            cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            cells.append(cursor.selectedText());
        }
        rows.append(cells.join('|'));
    }
    return rows;
}

// Only for documents known to hold a table, since the result of firstTable is used unchecked. Row
// and column count from 0, merged columns included.
const QTextTableCell cellOf(const QTextDocument *document, int row, int column)
{
    return firstTable(document->rootFrame())->cellAt(row, column);
}

// Adds a row for job 7 and supplier SUP. A null width is stored as null, which lets the tests
// cover both null and 0 for parts without a width.
void addPart(const QString &partnum, const QString &window, double length, const QVariant &width,
             int count, const QString &category, const QString &description,
             const QString &extension = QString())
{
    QSqlQuery q(materialDatabase());
    q.prepare("insert into parts (section_name, partnum, jobID, windowID, length, count, width, "
              "supplier, category, description, extension) "
              "values ('S', ?, 7, ?, ?, ?, ?, 'SUP', ?, ?, ?)");
    // Bound in the order of the placeholders, where count comes before width, unlike in the
    // parameters above.
    for (const QVariant &value :
         {QVariant(partnum), QVariant(window), QVariant(length), QVariant(count), width,
          QVariant(category), QVariant(description), QVariant(extension)})
        q.addBindValue(value);
    // In a helper a failed check marks the test as failed but returns only from the helper; the
    // calling test runs on.
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

// One job that feeds all the reports. Three pieces of AL-1 share a bar, AL-9 is longer than the
// 6400 bar, GSK-1 and SCR-10 recur in both windows so that counts must be added up, and the two
// GL-1 panes differ by 1 in height. Door, joint and anchor have a single row each.
void addJobParts()
{
    addPart("AL-1", "W1", 2000, QVariant(), 1, "Aluminum", "Jamb", "J1");
    addPart("AL-1", "W1", 2000, QVariant(), 1, "Aluminum", "Jamb", "J2");
    addPart("AL-1", "W2", 1500, 0.0, 1, "Aluminum", "Jamb", "H1");
    addPart("AL-9", "W1", 7000, 0.0, 1, "Aluminum", "Long trim");
    addPart("GSK-1", "W1", 3048, 0.0, 2, "Seals", "Gasket");
    addPart("GSK-1", "W2", 3048, 0.0, 2, "Seals", "Gasket");
    addPart("SCR-10", "W1", 0, 0.0, 4, "Screws", "Screw");
    addPart("SCR-10", "W2", 0, 0.0, 2, "Screws", "Screw");
    addPart("GL-1", "W1", 1450, 1150.0, 1, "Glass", "Clear");
    addPart("GL-1", "W2", 1451, 1150.0, 2, "Glass", "Clear");
    addPart("DL-1:RightHinge,Single", "W2", 2133.6, 914.4, 1, "Door", "Door leaf");
    addPart("J-1", "W1", 0, 0.0, 2, "Joint", "Joint");
    addPart("A-1", "W1", 0, 0.0, 3, "Anchor", "Anchor");
}

// W9 stands between the two windows but is missing from windowNames, so the reports must pick
// windows by id and not by position. Only W1 sets inner and a count; the summary prints 1 for W2,
// whose count is left at its default.
ReportBuilder jobBuilder(bool metric)
{
    ReportBuilder builder;
    builder.jobName = "Job 7";
    builder.windowNames = {"W1", "W2"};
    builder.metric = metric;
    ReportBuilder::WindowFacts w1;
    w1.id = "W1";
    w1.series = "S1";
    w1.count = 2;
    w1.width = 1200;
    w1.height = 1500;
    w1.inner = true;
    ReportBuilder::WindowFacts w2;
    w2.id = "W2";
    w2.series = "S2";
    w2.width = 900;
    w2.height = 1200;
    ReportBuilder::WindowFacts other;
    other.id = "W9";
    other.width = 5000;
    builder.windows = {w1, other, w2};
    return builder;
}

// A bar made by hand, without the optimiser. Labels run W1, W2 and so on beside the cuts, each
// with a trailing space as for a piece without extension, and that space shows in the expected
// cells. cutLengths stays empty.
StockBar bar(const QString &partnum, double stock, const QStringList &cuts, double yield = 0.5)
{
    StockBar b;
    b.partnum = partnum;
    b.supplier = "SUP";
    b.description = "Jamb";
    b.stockLength = stock;
    b.cuts = cuts;
    for (int i = 0; i < cuts.size(); ++i)
        b.labels.append(QString("W%1 ").arg(i + 1));
    b.yield = yield;
    return b;
}

// An empty row as grid writes it: columns - 1 separators, so empty(4) is three bars.
QString empty(int columns)
{
    return QString(columns - 1, '|');
}

} // namespace

// Most tests come in pairs, a _data function with expected rows and a body that builds the report.
// The expected rows are written as grid gives them, trailing empty rows included.
class TestReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row. Without the fresh catalogue, parts would
    // pile up from row to row and failedStatements would leave later tests without tables.
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("estimating.sql", &error), qPrintable(error));
    }

    void header_data();
    void header();
    void jobReports_data();
    void jobReports();
    void cutListLayout_data();
    void cutListLayout();
    void cutListFormats();
    void emptyInputs_data();
    void emptyInputs();
    void glassMerge();
    void materialBars();
    void failedStatements();
};

// Without a job name the title still ends in a colon and a space.
void TestReports::header_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("title");
    QTest::newRow("job") << "Job 7"
                         << "Cut List for: Job 7";
    QTest::newRow("no current job") << QString() << "Cut List for: ";
}

void TestReports::header()
{
    QFETCH(QString, job);
    QFETCH(QString, title);
    ReportBuilder builder = jobBuilder(true);
    builder.jobName = job;
    std::unique_ptr<QTextDocument> document(builder.cutListReport({}));
    // The heading paragraphs are read in order from the top: an empty block, then title, windows
    // and date in falling sizes. A paragraph added in between would shift all the checks after it.
    QTextBlock block = document->begin();
    QCOMPARE(block.text(), QString());
    block = block.next();
    QCOMPARE(block.text(), title);
    QCOMPARE(block.begin().fragment().charFormat().fontPointSize(), 18.0);
    block = block.next();
    QCOMPARE(block.text(), QString("Windows included: W1, W2"));
    QCOMPARE(block.begin().fragment().charFormat().fontPointSize(), 14.0);
    block = block.next();
    QVERIFY(block.text().startsWith("Date Created: "));
    // The prefix has 14 characters, so this asks for at least 7 more: some date is there, whatever
    // its value.
    QVERIFY(block.text().size() > 20);
    QCOMPARE(block.begin().fragment().charFormat().fontPointSize(), 10.0);
}

void TestReports::jobReports_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("metric");
    QTest::addColumn<QStringList>("rows");

    // The pieces make 5500 of 6400, or 85.94 %; the three kerfs bring the yield to 86.16. A bar
    // row has seven columns: stock number, five cuts and yield, so two cut cells stay empty here.
    QTest::newRow("cut list") << "cut" << true
                              << QStringList{
                                     empty(7), "AL-1|Jamb SUP|6400mm", "Stock #|Cuts|Yield",
                                     "1|2000mm W1 J1|2000mm W1 J2|1500mm W2 H1|||86.16", empty(7)};
    // AL-9 alone is listed: at 7000 it is longer than the 6400 bar.
    QTest::newRow("oversize") << "oversize" << true
                              << QStringList{"Part#:|Size:|Qty:|Supplier:|Description:",
                                             "AL-9|7000|1|SUP|Long trim", empty(5), empty(5)};
    // One row per part and size with the counts added: two AL-1 of 2000, four GSK-1 from two
    // windows, and 4 + 2 screws. Glass, door, joint and anchor parts do not appear.
    QTest::newRow("hardware") << "hardware" << true
                              << QStringList{"Part#:|Size:|Qty:|Supplier:|Description:",
                                             "AL-1|1500|1|SUP|Jamb",
                                             "AL-1|2000|2|SUP|Jamb",
                                             "AL-9|7000|1|SUP|Long trim",
                                             "GSK-1|3048|4|SUP|Gasket",
                                             "SCR-10||6|SUP|Screw",
                                             empty(5),
                                             empty(5)};
    // A counted part has no size: its cell is left empty, not an inch mark.
    QTest::newRow("hardware imperial") << "hardware" << false
                                       << QStringList{"Part#:|Size:|Qty:|Supplier:|Description:",
                                                      "AL-1|59 1/16\"|1|SUP|Jamb",
                                                      "AL-1|78 3/4\"|2|SUP|Jamb",
                                                      "AL-9|275 19/32\"|1|SUP|Long trim",
                                                      "GSK-1|120\"|4|SUP|Gasket",
                                                      "SCR-10||6|SUP|Screw",
                                                      empty(5),
                                                      empty(5)};
    // The panes 1150 x 1450 and 1150 x 1451 share one row under the first size, and the area
    // follows that size: 3 x 1.6675 = 5.0025 square metres.
    QTest::newRow("glass") << "glass" << true
                           << QStringList{"GLASS TYPE: GL-1|SIZE:|QUANTITY:",
                                          "W1-(1), W2-(2)|1150 X 1450|3",
                                          "Total for GL-1|5.0025|",
                                          "Total Glass: |5.0025|",
                                          empty(3),
                                          empty(3),
                                          empty(3),
                                          empty(3)};
    // Sizes are printed as whole millimetres: 914.4 gives 914 and 2133.6 gives 2134.
    QTest::newRow("door") << "door" << true
                          << QStringList{"Door Type:|SIZE:|QUANTITY:|Windows:",
                                         "DL-1:RightHinge,Single|914 X 2134|1|W2-(1)", empty(4)};
    // The perimeter is multiplied by the window count: 2 x (1200 + 1500) x 2 = 10800 for W1.
    // Glass, joints and anchors are the sums of the stored parts, not multiplied again. Each pane
    // counts with its own size, so the total is 1.6675 + 3.3373 = 5.0048, unlike the 5.0025 of the
    // glass report.
    QTest::newRow("summary")
        << "summary" << true
        << QStringList{"Frame:|Qty:|Series:|Perimeter: |InClk |RnClk |VprSl |PVCFill |Glass "
                       "Area:|# Joints:|# Anchor:",
                       "W1|2|S1|10800|Yes|No|No|No|1.6675|2|3",
                       "W2|1|S2|4200|No|No|No|No|3.3373|0|0",
                       "TOTALS|3||15000|--|--|--|--|5.0048|2|3",
                       empty(11),
                       empty(11)};
    // GSK-1 adds up to 4 x 3048 = 12192, and SCR-10 has a count but no length. The aluminium row
    // comes from the stock bars, with the bar length in brackets and the number of bars; AL-9,
    // which is on no bar, has no row.
    QTest::newRow("material list")
        << "material" << true
        << QStringList{"Supplier|Category|Part #|Description|Total Length|# Units",
                       "SUP|Seals|GSK-1|Gasket|12192|2.00",
                       "SUP|Screws|SCR-10|Screw||6",
                       "SUP|Aluminum|AL-1|Jamb|(6400)|1",
                       empty(6),
                       empty(6)};
    // The same 5.0025 square metres in square feet: 5.0025 x 10.7639 = 53.8464.
    QTest::newRow("glass imperial") << "glass" << false
                                    << QStringList{"GLASS TYPE: GL-1|SIZE:|QUANTITY:",
                                                   "W1-(1), W2-(2)|45 9/32\" X 57 3/32\"|3",
                                                   "Total for GL-1|53.8464|",
                                                   "Total Glass: |53.8464|",
                                                   empty(3),
                                                   empty(3),
                                                   empty(3),
                                                   empty(3)};
}

// The order matters: resetTempParts copies what addJobParts stored, and optimizePart then moves
// the placed pieces from that copy to the bars. The oversize report reads what is left, so it has
// to be built after the run.
void TestReports::jobReports()
{
    QFETCH(QString, report);
    QFETCH(bool, metric);
    QFETCH(QStringList, rows);
    addJobParts();

    // Set up before the optimiser runs, so that a message box from any later step is counted.
    MessageRecorder boxes;
    CutListOptimiser optimiser;
    optimiser.setMethod(CutListOptimiser::Method::BiggestFirst);
    optimiser.setMetric(metric);
    QVERIFY(optimiser.resetTempParts());
    ReportBuilder builder = jobBuilder(metric);
    builder.stockBars = optimiser.optimizePart(QString(), 0);
    // Only AL-1 yields a bar. More bars would change the cut list and the material list together,
    // so this is checked before either is built.
    QCOMPARE(builder.stockBars.size(), 1);

    Failures failures;
    std::unique_ptr<QTextDocument> document;
    if (report == "cut")
        document.reset(builder.cutListReport(builder.stockBars));
    else if (report == "oversize")
        document.reset(builder.overSizeReport(failures));
    else if (report == "hardware")
        document.reset(builder.hardwareReport());
    else if (report == "glass")
        document.reset(builder.glassReport());
    else if (report == "door")
        document.reset(builder.doorVentReport());
    else if (report == "summary")
        document.reset(builder.summaryReport(builder.windowNames));
    else
        document.reset(builder.materialListReport());
    QCOMPARE(grid(document.get()), rows);
    QVERIFY(failures.isEmpty());
    QCOMPARE(boxes.count(), 0);
}

// Bars are given directly, so these rows pin down layout and rounding alone. Each bar list is
// expected in its own order, without sorting.
void TestReports::cutListLayout_data()
{
    QTest::addColumn<QList<StockBar>>("bars");
    QTest::addColumn<bool>("metric");
    QTest::addColumn<QStringList>("rows");

    const QString heading = "P|Jamb SUP|6400mm";
    const QString titles = "Stock #|Cuts|Yield";
    // Five cuts are the most one row holds, and the yield then stands in that same row. The
    // fraction 0.9534 is printed as 95.34.
    QTest::newRow("five cuts") << QList<StockBar>{bar("P", 6400, {"5", "4", "3", "2", "1"},
                                                      0.9534)}
                               << true
                               << QStringList{empty(7), heading, titles,
                                              "1|5mm W1 |4mm W2 |3mm W3 |2mm W4 |1mm W5 |95.34",
                                              empty(7)};
    // The sixth cut opens a second row without a stock number, and the yield moves to the bar's
    // last row, leaving its cell in the first row empty.
    QTest::newRow("six cuts") << QList<StockBar>{bar("P", 6400, {"6", "5", "4", "3", "2", "1"})}
                              << true << QStringList{empty(7),
                                                     heading,
                                                     titles,
                                                     "1|6mm W1 |5mm W2 |4mm W3 |3mm W4 |2mm W5 |",
                                                     "|1mm W6 |||||50.00",
                                                     empty(7)};
    // Halves go up: 1000.5 gives 1001, where rounding to the even number would give 1000. A new
    // stock length starts a new group for the same part, with its own headings and numbers from 1.
    QTest::newRow("two stock lengths, half a millimetre up")
        << QList<StockBar>{bar("P", 6400, {"1000.5"}), bar("P", 7315.2, {"999.5"}),
                           bar("P", 7315.2, {"10"})}
        << true
        << QStringList{empty(7),
                       heading,
                       titles,
                       "1|1001mm W1 |||||50.00",
                       empty(7),
                       "P|Jamb SUP|7315mm",
                       titles,
                       "1|1000mm W1 |||||50.00",
                       "2|10mm W1 |||||50.00",
                       empty(7)};
    // Only neighbouring bars form a group. The second run of P is not joined to the first; it gets
    // its headings again and restarts at 1.
    QTest::newRow("groups apart") << QList<StockBar>{bar("P", 6400, {"1"}), bar("Q", 6400, {"2"}),
                                                     bar("P", 6400, {"3"})}
                                  << true << QStringList{empty(7), heading,
                                                         titles,   "1|1mm W1 |||||50.00",
                                                         empty(7), "Q|Jamb SUP|6400mm",
                                                         titles,   "1|2mm W1 |||||50.00",
                                                         empty(7), heading,
                                                         titles,   "1|3mm W1 |||||50.00",
                                                         empty(7)};
    // 6400 / 25.4 is 251.9685 inches, printed to the nearest thirty-second as 251 31/32. A whole
    // inch has no fraction.
    QTest::newRow("imperial") << QList<StockBar>{bar("P", 6400, {"25.4"})} << false
                              << QStringList{empty(7), "P|Jamb SUP|251 31/32\"", titles,
                                             "1|1\" W1 |||||50.00", empty(7)};
    // No bars still give a table, made of the single empty row that otherwise stands before the
    // first group.
    QTest::newRow("empty") << QList<StockBar>{} << true << QStringList{empty(7)};
}

// The optimiser and the parts table play no role here; the builder works from the bars passed in.
void TestReports::cutListLayout()
{
    QFETCH(QList<StockBar>, bars);
    QFETCH(bool, metric);
    QFETCH(QStringList, rows);
    ReportBuilder builder = jobBuilder(metric);
    std::unique_ptr<QTextDocument> document(builder.cutListReport(bars));
    QCOMPARE(grid(document.get()), rows);
}

void TestReports::cutListFormats()
{
    ReportBuilder builder = jobBuilder(true);
    std::unique_ptr<QTextDocument> document(builder.cutListReport(
        {bar("P", 6400, {"1"}), bar("Q", 6400, {"2"}), bar("Q", 6400, {"3"})}));
    // Row 0 is the empty row, so the first part heading is row 1. With titles in row 2, bar 1 is
    // row 3; the empty row and the headings of Q take rows 4 to 6, and bars 2 and 3 are rows 7 and
    // 8.
    const QTextTableCell heading = cellOf(document.get(), 1, 0);
    QCOMPARE(heading.firstCursorPosition().charFormat().fontWeight(), int(QFont::Bold));
    const QColor grey(240, 240, 240);
    // Shading runs across groups: bar 1 plain, bar 2 (the next group) shaded, bar 3 plain.
    for (int row : {3, 7, 8}) {
        for (int column = 0; column < 7; ++column) {
            const QTextBlockFormat format =
                cellOf(document.get(), row, column).firstCursorPosition().blockFormat();
            // Lines must not break across pages in any cell, shaded or not.
            QVERIFY(format.nonBreakableLines());
            // A plain row has no background property at all; an explicit white would fail here,
            // unlike in the material list.
            QCOMPARE(format.hasProperty(QTextFormat::BackgroundBrush), row == 7);
            if (row == 7)
                QCOMPARE(format.background().color(), grey);
        }
    }
}

// Every report still makes its table when there is nothing to list: headings, zero totals where it
// has totals, and the closing empty rows.
void TestReports::emptyInputs_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("hardware") << "hardware"
                              << QStringList{"Part#:|Size:|Qty:|Supplier:|Description:", empty(5),
                                             empty(5)};
    QTest::newRow("oversize") << "oversize"
                              << QStringList{"Part#:|Size:|Qty:|Supplier:|Description:", empty(5),
                                             empty(5)};
    QTest::newRow("door") << "door"
                          << QStringList{"Door Type:|SIZE:|QUANTITY:|Windows:", empty(4)};
    // With no panes there is no heading row, but the total of the last glass type is still
    // written, with an empty name and 0.
    QTest::newRow("glass") << "glass"
                           << QStringList{"Total for |0|", "Total Glass: |0|", empty(3),
                                          empty(3),        empty(3),           empty(3)};
    QTest::newRow("material") << "material"
                              << QStringList{"Supplier|Category|Part #|Description|Total "
                                             "Length|# Units",
                                             empty(6), empty(6)};
    // The totals are 0 although the builder knows three windows, because the summary goes by the
    // names passed in and none are.
    QTest::newRow("summary") << "summary"
                             << QStringList{"Frame:|Qty:|Series:|Perimeter: |InClk |RnClk "
                                            "|VprSl |PVCFill |Glass Area:|# Joints:|# Anchor:",
                                            "TOTALS|0||0|--|--|--|--|0|0|0", empty(11), empty(11)};
}

// No parts are added, which must count as an empty result and not as a failure, so failures stays
// empty.
void TestReports::emptyInputs()
{
    QFETCH(QString, report);
    QFETCH(QStringList, rows);
    ReportBuilder builder = jobBuilder(true);
    Failures failures;
    std::unique_ptr<QTextDocument> document;
    if (report == "hardware")
        document.reset(builder.hardwareReport());
    else if (report == "oversize")
        document.reset(builder.overSizeReport(failures));
    else if (report == "door")
        document.reset(builder.doorVentReport());
    else if (report == "glass")
        document.reset(builder.glassReport());
    else if (report == "material")
        document.reset(builder.materialListReport());
    else
        document.reset(builder.summaryReport({}));
    QCOMPARE(grid(document.get()), rows);
    QVERIFY(failures.isEmpty());
}

// Widths 500 and 500.5 are merged and 502 stays apart. The merged panes count with the first size:
// 3 x 0.5 + 0.502 = 2.002 square metres. GL-2 adds 0.32, and the last row sums both types to
// 2.322.
void TestReports::glassMerge()
{
    addPart("GL-1", "W1", 1000, 500.0, 2, "Glass", "Clear");
    addPart("GL-1", "W2", 1000, 500.5, 1, "Glass", "Clear");
    addPart("GL-1", "W3", 1000, 502.0, 1, "Glass", "Clear");
    addPart("GL-2", "W1", 800, 400.0, 1, "Glass", "Tinted");
    ReportBuilder builder = jobBuilder(true);
    std::unique_ptr<QTextDocument> document(builder.glassReport());
    QCOMPARE(grid(document.get()),
             (QStringList{"GLASS TYPE: GL-1|SIZE:|QUANTITY:", "W1-(2), W2-(1)|500 X 1000|3",
                          "W3-(1)|502 X 1000|1", "Total for GL-1|2.002|", empty(3),
                          "GLASS TYPE: GL-2|SIZE:|QUANTITY:", "W1-(1)|400 X 800|1",
                          "Total for GL-2|0.32|", "Total Glass: |2.322|", empty(3), empty(3),
                          empty(3), empty(3)}));
    // The match is by nearness: asked for 500, it finds the panes of 500 and 500.5. Asked for 501,
    // it finds only 500.5, since 500 and 502 are each a full 1 away.
    QCOMPARE(builder.windowsWithSize(500, 1000, "GL-1"), QString("W1-(2), W2-(1)"));
    QCOMPARE(builder.windowsWithSize(501, 1000, "GL-1"), QString("W2-(1)"));
}

// Equal bars of the same supplier, part and length become one row with their number, so five bars
// of 7315.2 give one row of 5. ALT comes first although its bar was added last, and 12192 stands
// before 7315.2 although it was added after it.
void TestReports::materialBars()
{
    ReportBuilder builder = jobBuilder(true);
    QList<StockBar> bars;
    for (int i = 0; i < 5; ++i)
        bars.append(bar("P", 7315.2, {"1"}));
    bars.append(bar("P", 12192, {"1"}));
    // The supplier is changed after the helper has set SUP, to have a second one in the list.
    StockBar other = bar("A", 6400, {"1"});
    other.supplier = "ALT";
    bars.append(other);
    builder.stockBars = bars;
    std::unique_ptr<QTextDocument> document(builder.materialListReport());
    QCOMPARE(grid(document.get()), (QStringList{
                                       "Supplier|Category|Part #|Description|Total Length|# Units",
                                       "ALT|Aluminum|A|Jamb|(6400)|1",
                                       "SUP|Aluminum|P|Jamb|(12192)|1",
                                       "SUP|Aluminum|P|Jamb|(7315.2)|5",
                                       empty(6),
                                       empty(6),
                                   }));
    // Rows alternate white and grey from the first data row.
    for (int row = 1; row <= 3; ++row) {
        const QColor expected = row % 2 ? QColor(Qt::white) : QColor(240, 240, 240);
        QCOMPARE(cellOf(document.get(), row, 0)
                     .firstCursorPosition()
                     .blockFormat()
                     .background()
                     .color(),
                 expected);
    }
}

// With both tables gone, the queries fail. Four reports then return an empty document without a
// message box, the oversize report records a failure for its caller, and the summary keeps what it
// had written.
void TestReports::failedStatements()
{
    QVERIFY(FramorTest::execMaterial("drop table TempParts"));
    QVERIFY(FramorTest::execMaterial("drop table parts"));
    MessageRecorder boxes;
    ReportBuilder builder = jobBuilder(true);
    // The list builds all four documents before the loop starts; each belongs to the test and is
    // deleted after its check.
    for (QTextDocument *document : {builder.hardwareReport(), builder.doorVentReport(),
                                    builder.glassReport(), builder.materialListReport()}) {
        QVERIFY(document->isEmpty());
        delete document;
    }
    QCOMPARE(boxes.count(), 0);
    Failures failures;
    std::unique_ptr<QTextDocument> oversize(builder.overSizeReport(failures));
    // The report only records the failure. The one box counted below, with an empty title and the
    // name of the table in its text, appears through this call.
    failures.showWarnings(); // as the wizard does
    QVERIFY(oversize->isEmpty());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().title, QString());
    QVERIFY(boxes.last().text.contains("TempParts"));
    // The summary stops at the failing window: its id, no totals.
    std::unique_ptr<QTextDocument> summary(builder.summaryReport({"W1"}));
    // The first eight cells come from the window facts in the builder and need no query, so they
    // are filled. Glass area, joints and anchors stay empty.
    QCOMPARE(grid(summary.get()).at(1), QString("W1|2|S1|10800|Yes|No|No|No|||"));
    // Heading, W1 and two empty rows. A finished summary of one window would have five rows, as
    // its totals row comes on top.
    QCOMPARE(grid(summary.get()).size(), 4);
}

// The class is declared with Q_OBJECT in a source file, so its moc output is included below, once
// the class is complete.
FRAMOR_TEST_MAIN(TestReports)
#include "tst_reports.moc"
