/*
 * Walks the parts wizard to its inventory page against a local test server and checks what becomes
 * of the inventory it downloads. A usable reply replaces the stock table of the material database,
 * from which the page lists the pieces that suit the run; clicks on those rows work out yields,
 * and the run cuts the checked pieces before new bars. One server serves the whole class, and
 * init() puts it back to an empty inventory. The tests of bad replies download a good inventory
 * first, change what the server sends, then go Back and Next to see which stock is left.
 */
#include "tests/estimating/PieceWindow.h"
#include "tests/support/Catalogue.h"
#include "tests/support/DeepXml.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestServer.h"

#include "core/NumberFormat.h"
#include "estimating/CalcParts.h"
#include "estimating/InventoryReply.h"
#include "scene/Material.h"
#include "server/JobServer.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <memory>

using FramorTest::MessageRecorder;
using Failure = JobServer::Failure;
using PieceFixture::cell;

namespace {

const QString inventoryPath = QStringLiteral("/getInventory.php");

// "stock|cuts|yield %|leftover|description" of every bar of the run.
QStringList barTexts(const QList<StockBar> &bars)
{
    QStringList texts;
    for (const StockBar &bar : bars)
        texts << QStringList{formatShortest(bar.stockLength), bar.cuts.join(QLatin1Char(',')),
                             formatGeneral(bar.yield * 100), formatGeneral(bar.leftover),
                             bar.description}
                     .join(QLatin1Char('|'));
    return texts;
}

// The table stock as "supplier|partnum|count|length|color", NULL as "<null>".
QStringList stockRows()
{
    QStringList rows;
    QSqlQuery query(materialDatabase());
    // Order of rowid is order of insertion here, so comparisons also check that records were
    // stored in the order sent. A query that fails gives a marker, as an empty list would pass for
    // an empty stock.
    if (!query.exec(QStringLiteral(
            "select supplier, partnum, count, length, color from stock order by rowid")))
        return {QStringLiteral("<no stock table>")};
    while (query.next()) {
        QStringList cells;
        for (int i = 0; i < 5; ++i) {
            const QVariant value = query.value(i);
            // NULL gets a text of its own, since toString() would make it look like an empty text,
            // which is what the tests expect for missing attributes.
            if (value.isNull())
                cells << QStringLiteral("<null>");
            else if (i == 3)
                cells << formatGeneral(value.toDouble(), 12);
            else
                cells << value.toString();
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Every row of the inventory table as its six texts.
QStringList tableRows(const QStandardItemModel *model)
{
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 6; ++column)
            cells << cell(model, row, column);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList yieldCells(const QStandardItemModel *model)
{
    QStringList cells;
    for (int row = 0; row < model->rowCount(); ++row)
        cells << cell(model, row, 4);
    return cells;
}

// Records that cannot be used, each with the fault the reply names for it.
struct BadRecord
{
    // record is written as supplier|partnum|count|colour|length, where a lone "-" leaves the
    // attribute out. reason is the end of the message line, after the piece's number and part.
    const char *name;
    const char *record;
    const char *reason;
};

// Serves two tests: alone in a reply such a record gets the whole reply refused, among good ones
// it is only left out. The part is AL-200 throughout because the expected messages of both tests
// name it. An empty and a missing value are reported alike. 10000 is one past the highest count;
// storedReplies_data() has the values just inside the limits.
QList<BadRecord> badRecords()
{
    return {
        {"length empty", "SUP|AL-200|1|Clear|", "length \"\""},
        {"length missing", "SUP|AL-200|1|Clear|-", "length \"\""},
        {"length abc", "SUP|AL-200|1|Clear|abc", "length \"abc\""},
        {"length 0", "SUP|AL-200|1|Clear|0", "length \"0\""},
        {"length -5", "SUP|AL-200|1|Clear|-5", "length \"-5\""},
        {"length 1e9", "SUP|AL-200|1|Clear|1e9", "length \"1e9\""},
        {"length inf", "SUP|AL-200|1|Clear|inf", "length \"inf\""},
        {"length nan", "SUP|AL-200|1|Clear|nan", "length \"nan\""},
        {"count -1", "SUP|AL-200|-1|Clear|2000", "count \"-1\""},
        {"count 2.5", "SUP|AL-200|2.5|Clear|2000", "count \"2.5\""},
        {"count 100000000", "SUP|AL-200|100000000|Clear|2000", "count \"100000000\""},
        {"count 10000", "SUP|AL-200|10000|Clear|2000", "count \"10000\""},
        {"count empty", "SUP|AL-200||Clear|2000", "count \"\""},
        {"count missing", "SUP|AL-200|-|Clear|2000", "count \"\""},
    };
}

// Sends a real mouse click, so the view must be shown. visualRect() is in viewport coordinates,
// hence the click on the viewport and not on the view.
void clickCell(QTableView *view, int row, int column)
{
    const QRect rect = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

class TestInventoryPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<FramorTest::TestServer>();
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
    }
    void cleanupTestCase() { m_server.reset(); }
    void init()
    {
        QString error;
        QVERIFY2(PieceFixture::loadCatalogue(&error), qPrintable(error));
        // A failure left set would spoil the next test's download, and old records would upset the
        // request counts, which the tests take from zero.
        server().clearFailures();
        server().clearRecords();
        QVERIFY(server().storeInventory(PieceFixture::inventoryXml({})));
    }

    void downloadAndListing_data();
    void downloadAndListing();
    void previewAndRun_data();
    void previewAndRun();
    void checkBoxClick();
    void refusedReplies_data();
    void refusedReplies();
    void storedReplies_data();
    void storedReplies();
    void partlyUsableReplies_data();
    void partlyUsableReplies();
    void hugeValuesQuotedShort();
    void nestedReplies_data();
    void nestedReplies();
    void failingInsert();

private:
    // Usable only between initTestCase() and cleanupTestCase(), as m_server is null outside them.
    JobServer &server() { return m_server->server(); }
    // Page 1 to page 2 over the given windows; the wizard is shown so that it can be clicked.
    void toInventoryPage(CalcParts &wizard, const QList<Window *> &windows, bool metric = true);

    std::unique_ptr<FramorTest::TestServer> m_server;
};

void TestInventoryPage::toInventoryPage(CalcParts &wizard, const QList<Window *> &windows,
                                        bool metric)
{
    wizard.setWindows(windows);
    PieceFixture::chooseAll(wizard);
    // Set before Next, so that the page is filled in the unit under test.
    wizard.metricBox()->setChecked(metric);
    wizard.show();
    // The inventory has to be fetched and listed by the time click() returns; the callers look at
    // the requests and the table straight away.
    wizard.nextButton()->click();
}

void TestInventoryPage::downloadAndListing_data()
{
    // lengths has one text for each listed row, in table order. Inches are shown to the nearest
    // 32nd: 5000 mm is 196.85 inches, written 196 27/32, and 2000 mm is 78.74 inches, written 78
    // 3/4.
    QTest::addColumn<bool>("metric");
    QTest::addColumn<QStringList>("lengths");
    QTest::newRow("millimetres") << true << QStringList{"5000",   "2000",   "3000.5",
                                                        "3000.5", "3000.5", "4000"};
    QTest::newRow("inches") << false << QStringList{"196 27/32\"", "78 3/4\"",  "118 1/8\"",
                                                    "118 1/8\"",   "118 1/8\"", "157 15/32\""};
}

void TestInventoryPage::downloadAndListing()
{
    QFETCH(bool, metric);
    QFETCH(QStringList, lengths);
    // Four of the eight records give rows. AL-900 is not in the run, GSK-1 is there only under
    // Seals, OTHER is another supplier, and the AL-100 of 4500 has a count of 0. The count of 3
    // makes three rows, so there are 1 + 1 + 3 + 1 = 6, ordered by part and then by length
    // although they were sent otherwise.
    QVERIFY(server().storeInventory(PieceFixture::inventoryXml(
        {"SUP|AL-300|1|Clear|4000", "SUP|AL-200|3|Bronze|3000.5", "SUP|AL-200|1|Clear|2000",
         "SUP|AL-100|1|-|5000", "SUP|AL-900|2|Clear|3000", "SUP|GSK-1|4|Black|1000",
         "OTHER|AL-200|1|Clear|2500", "SUP|AL-100|0|Clear|4500"})));
    PieceWindow w1(
        "W1", {{"AL-200", 1500}, {"AL-100", 2000}, {"AL-300", 1000}, {"GSK-1", 500, 1, "Seals"}});
    PieceWindow w2("W2", {{"AL-200", 1200}});
    MessageRecorder boxes;
    CalcParts wizard;
    toInventoryPage(wizard, {&w1, &w2}, metric);
    QCOMPARE(boxes.summary(), QStringList());
    QCOMPARE(wizard.steps()->currentIndex(), 1);

    const QList<JobServer::Record> requests = server().records(inventoryPath);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().request.method, QByteArray("GET"));
    QCOMPARE(requests.first().request.header("Host"), server().hostText().toUtf8());
    QCOMPARE(requests.first().request.header("Cookie"), m_server->cookie().toUtf8());
    QCOMPARE(requests.first().status, 200);

    // Everything is stored; a missing colour is an empty text.
    QCOMPARE(stockRows().size(), 8);
    // The selection happens on listing, not on storing: eight records in the table, six rows on
    // the page.
    QVERIFY(stockRows().contains("SUP|AL-100|1|5000|"));

    const QStandardItemModel *model = wizard.inventoryModel();
    // %1 takes the length in the unit under test. The empty column after it is the yield, which
    // stays blank until a click.
    const QStringList rows = {"SUP|AL-100||%1||Jamb 2x4",       "SUP|AL-200|Clear|%1||Sill 2x4",
                              "SUP|AL-200|Bronze|%1||Sill 2x4", "SUP|AL-200|Bronze|%1||Sill 2x4",
                              "SUP|AL-200|Bronze|%1||Sill 2x4", "SUP|AL-300|Clear|%1||Head 2x4"};
    QStringList expected;
    for (int i = 0; i < rows.size(); ++i)
        expected << rows.at(i).arg(lengths.at(i));
    QCOMPARE(tableRows(model), expected);
    for (int row = 0; row < model->rowCount(); ++row) {
        QVERIFY(model->item(row, 0)->isCheckable());
        QCOMPARE(model->item(row, 0)->checkState(), Qt::Unchecked);
    }
    QCOMPARE(model->headerData(4, Qt::Horizontal).toString(), QString("% Yield"));
}

void TestInventoryPage::previewAndRun_data()
{
    // Each step checks the listed rows (and unchecks the others), then clicks a row's colour.
    QTest::addColumn<QStringList>("inventory");
    QTest::addColumn<bool>("metric");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("yields");
    QTest::addColumn<QStringList>("bars");

    // Each cut uses 4.7625 mm beyond its length, and the yield counts that as used. Here 5400 mm
    // of cuts and 4 x 4.7625 make 5419.05 of 7315.2, which is 74.0793 % and leaves 1896.15.
    const QString full = "7315.2|1500,1500,1200,1200|74.0793|1896.15|Sill 2x4";
    // 1500 and 1200 take 2709.525 of 3000, which is 90.3175 % and leaves 290.475. Two cuts of 1500
    // would need 3009.525 and do not fit.
    const QString piece3000 = "3000|1500,1200|90.3175|290.475|EXISTING INVENTORY:Sill 2x4";
    const QString rest = "7315.2|1500,1200|37.0397|4605.67|Sill 2x4";
    // With nothing checked the click gives no yield, and the run takes a new bar for all four
    // cuts.
    QTest::newRow("nothing checked") << QStringList{"SUP|AL-200|1|Clear|3000"} << true
                                     << QStringList{"@0"} << QStringList{""} << QStringList{full};
    // The checked piece is cut first, and the two cuts it cannot hold go to a new bar.
    QTest::newRow("one 3000 checked")
        << QStringList{"SUP|AL-200|1|Clear|3000"} << true << QStringList{"0@0"}
        << QStringList{"90.3175"} << QStringList{piece3000, rest};
    // Two pieces of 3000 hold all four cuts, so no new bar follows. Row 2 stays unchecked and
    // without a yield.
    QTest::newRow("two of three identical")
        << QStringList{"SUP|AL-200|3|Clear|3000"} << true << QStringList{"0,1@1"}
        << QStringList{"90.3175", "90.3175", ""} << QStringList{piece3000, piece3000};
    // The 1600 is listed and cut first although it was sent second. It takes one 1500, the 3000
    // takes 1500 and 1200, and the last 1200 goes to a new bar.
    QTest::newRow("shortest piece first")
        << QStringList{"SUP|AL-200|1|Clear|3000", "SUP|AL-200|1|Clear|1600"} << true
        << QStringList{"0,1@0"} << QStringList{"94.0477", "90.3175"}
        << QStringList{"1600|1500|94.0477|95.2375|EXISTING INVENTORY:Sill 2x4", piece3000,
                       "7315.2|1200|16.4693|6110.44|Sill 2x4"};
    // The first click reckons with row 2 alone and gives it 90.3175. At the second one rows 0 and
    // 1 take all four cuts; row 2 gets none and keeps its earlier figure, and the run makes only
    // two bars.
    QTest::newRow("too short for what is left")
        << QStringList{"SUP|AL-200|3|Clear|3000"} << true << QStringList{"2@2", "0,1,2@0"}
        << QStringList{"90.3175", "90.3175", "90.3175"} << QStringList{piece3000, piece3000};
    // A click after the box is cleared wipes the earlier yield, and the run goes back to a new
    // bar.
    QTest::newRow("unchecked and clicked")
        << QStringList{"SUP|AL-200|1|Clear|3000"} << true << QStringList{"0@0", "@0"}
        << QStringList{""} << QStringList{full};
    // 3000.5 mm shows as 118 1/8", which reads back as 3000.375 mm; the optimiser takes a
    // bar's length at six digits.
    QTest::newRow("inches") << QStringList{"SUP|AL-200|1|Clear|3000.5"} << false
                            << QStringList{"0@0"} << QStringList{"90.3061"}
                            << QStringList{
                                   "3000.38|1500,1200|90.3061|290.855|EXISTING INVENTORY:Sill 2x4",
                                   rest};
}

void TestInventoryPage::previewAndRun()
{
    QFETCH(QStringList, inventory);
    QFETCH(bool, metric);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, yields);
    QFETCH(QStringList, bars);
    QVERIFY(server().storeInventory(PieceFixture::inventoryXml(inventory)));
    PieceWindow w1("W1", {{"AL-200", 1500}, {"AL-200", 1500}, {"AL-200", 1200}, {"AL-200", 1200}});
    MessageRecorder boxes;
    CalcParts wizard;
    toInventoryPage(wizard, {&w1}, metric);
    QStandardItemModel *model = wizard.inventoryModel();
    QCOMPARE(model->rowCount(), yields.size());

    for (const QString &step : std::as_const(steps)) {
        // "0,1@1" checks rows 0 and 1 and clicks row 1. In "@0" the part before the sign is empty,
        // and SkipEmptyParts turns that into no rows instead of one blank entry.
        const QStringList checked = step.section('@', 0, 0).split(',', Qt::SkipEmptyParts);
        for (int row = 0; row < model->rowCount(); ++row)
            model->item(row, 0)->setCheckState(
                checked.contains(QString::number(row)) ? Qt::Checked : Qt::Unchecked);
        // Column 2 is the colour, so the click starts the reckoning without toggling a check box.
        clickCell(wizard.inventoryView(), step.section('@', 1).toInt(), 2);
    }
    QCOMPARE(yieldCells(model), yields);

    // The first Next leaves the inventory page and the second ends on index 3, where the bars of
    // the run can be read.
    wizard.nextButton()->click();
    wizard.nextButton()->click();
    QCOMPARE(wizard.steps()->currentIndex(), 3);
    QCOMPARE(barTexts(wizard.stockBars()), bars);
    QCOMPARE(boxes.summary(), QStringList());
}

void TestInventoryPage::checkBoxClick()
{
    QVERIFY(server().storeInventory(PieceFixture::inventoryXml({"SUP|AL-200|1|Clear|3000"})));
    PieceWindow w1("W1", {{"AL-200", 1500}, {"AL-200", 1200}});
    MessageRecorder boxes;
    CalcParts wizard;
    toInventoryPage(wizard, {&w1});
    QTableView *view = wizard.inventoryView();
    // Where the check box sits depends on the style, so the style is asked. It needs the cell's
    // rectangle, to answer in viewport coordinates, and the HasCheckIndicator flag, without which
    // there is no indicator to place.
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualRect(view->model()->index(0, 0));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
    // The box changes first, then the click reckons with it.
    QCOMPARE(wizard.inventoryModel()->item(0, 0)->checkState(), Qt::Checked);
    QCOMPARE(cell(wizard.inventoryModel(), 0, 4), QString("90.3175"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
    QCOMPARE(wizard.inventoryModel()->item(0, 0)->checkState(), Qt::Unchecked);
    QCOMPARE(cell(wizard.inventoryModel(), 0, 4), QString());
}

void TestInventoryPage::refusedReplies_data()
{
    QTest::addColumn<int>("failure"); // -1: none, the body below is served
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("plain");

    const QString comms = "Communication trouble";
    const QString refused = "The inventory from the server was not used:\n";
    // The reason line quotes the server, so the box is plain text.
    QTest::newRow("status 500") << int(Failure::ServerError) << QByteArray()
                                << comms + "\nThe server answered 500 Internal Server Error"
                                << true;
    QTest::newRow("dropped") << int(Failure::DropMidReply) << QByteArray()
                             << comms +
                                    "\nThe server closed the connection before its reply was whole"
                             << true;
    QTest::newRow("not well-formed")
        << -1 << QByteArray("<inventory><stock>\n<piece length=\"1\"></stock></inventory>")
        << refused + "the reply is not well-formed XML: " << true;

    // A reply whose every record is at fault is no inventory: the one there was stays.
    for (const BadRecord &row : badRecords()) {
        QTest::newRow(row.name) << -1 << PieceFixture::inventoryXml({QString(row.record)})
                                << refused + "piece 1 (AL-200): " + row.reason << true;
    }
    QStringList sevenBad;
    // %1 is replaced in both places, so AL-3 gets length -3. Five faults are named and the others
    // counted, 7 - 5 = 2.
    for (int i = 1; i <= 7; ++i)
        sevenBad << QStringLiteral("SUP|AL-%1|1|Clear|-%1").arg(i);
    QTest::newRow("seven at fault")
        << -1 << PieceFixture::inventoryXml(sevenBad)
        << refused + "piece 1 (AL-1): length \"-1\"\npiece 2 (AL-2): length \"-2\"\n"
                     "piece 3 (AL-3): length \"-3\"\npiece 4 (AL-4): length \"-4\"\n"
                     "piece 5 (AL-5): length \"-5\"\nand 2 more"
        << true;
}

void TestInventoryPage::refusedReplies()
{
    QFETCH(int, failure);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(bool, plain);
    QVERIFY(server().storeInventory(
        PieceFixture::inventoryXml({"SUP|AL-200|1|Clear|3000", "SUP|AL-100|2|Clear|5000"})));
    PieceWindow w1("W1", {{"AL-200", 1500}, {"AL-100", 2000}});
    MessageRecorder boxes;
    CalcParts wizard;
    toInventoryPage(wizard, {&w1});
    QCOMPARE(boxes.summary(), QStringList());
    const QStringList good = stockRows();
    QCOMPARE(good, (QStringList{"SUP|AL-200|1|3000|Clear", "SUP|AL-100|2|5000|Clear"}));

    // 0 and above are failures of the server itself; -1 means that a whole reply arrives and only
    // its content is at fault.
    if (failure >= 0)
        server().setFailure(inventoryPath, Failure(failure));
    else
        QVERIFY(server().storeInventory(body));
    // Back and Next make the wizard download again, hence the two requests.
    wizard.backButton()->click();
    wizard.nextButton()->click();
    QCOMPARE(server().requestCount(inventoryPath), 2);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().kind, Messages::Kind::Warning);
    QCOMPARE(boxes.last().title, QString("ERROR"));
    QCOMPARE(boxes.last().parent, nullptr);
    // A message that ends in ": " stops before the parser's wording, so only its start and the
    // line number are checked; the others must match in full.
    if (message.endsWith(": ")) {
        QVERIFY2(boxes.last().text.startsWith(message), qPrintable(boxes.last().text));
        QVERIFY2(boxes.last().text.contains("(line 2"), qPrintable(boxes.last().text));
    } else {
        QCOMPARE(boxes.last().text, message);
    }
    QCOMPARE(boxes.last().textFormat == Qt::PlainText, plain);

    // The earlier download stands and the run goes on with it.
    QCOMPARE(stockRows(), good);
    QCOMPARE(wizard.steps()->currentIndex(), 1);
    QCOMPARE(wizard.inventoryModel()->rowCount(), 3);
}

void TestInventoryPage::storedReplies_data()
{
    // These replies are accepted without a box and take the place of the stock. A reply with no
    // records is a valid empty inventory, unlike one whose records are all at fault, which is
    // refused.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("stock");

    QTest::newRow("root without children") << QByteArray("<inventory/>") << QStringList();
    QTest::newRow("list without records")
        << QByteArray("<inventory><stock/></inventory>") << QStringList();
    // The ends of the ranges are allowed: 9999 and 0 for the count, 100000 for the length.
    QTest::newRow("limits") << PieceFixture::inventoryXml(
                                   {"SUP|AL-900|9999|Clear|100000", "SUP|AL-900|0|Clear|0.5"})
                            << QStringList{"SUP|AL-900|9999|100000|Clear",
                                           "SUP|AL-900|0|0.5|Clear"};
    // Supplier, part number and colour may be missing and are stored as empty texts, not as NULL.
    QTest::newRow("texts missing")
        << QByteArray("<inventory><stock><piece count=\"1\" length=\"10\"/></stock></inventory>")
        << QStringList{"||1|10|"};
    // Records are the elements under the root's first child, whatever their tags.
    QTest::newRow("any tags") << QByteArray("<a><b><x partnum=\"P\" count=\"1\" length=\"1\"/>"
                                            "<!-- note -->text<y partnum=\"Q\" count=\"2\" "
                                            "length=\"2\"/></b><b><z count=\"3\" length=\"3\"/>"
                                            "</b></a>")
                              << QStringList{"|P|1|1|", "|Q|2|2|"};
}

void TestInventoryPage::storedReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, stock);
    QVERIFY(server().storeInventory(PieceFixture::inventoryXml({"SUP|AL-200|1|Clear|3000"})));
    PieceWindow w1("W1", {{"AL-200", 1500}});
    MessageRecorder boxes;
    CalcParts wizard;
    toInventoryPage(wizard, {&w1});
    QCOMPARE(stockRows().size(), 1);
    QCOMPARE(wizard.inventoryModel()->rowCount(), 1);

    QVERIFY(server().storeInventory(body));
    wizard.backButton()->click();
    wizard.nextButton()->click();
    QCOMPARE(boxes.summary(), QStringList());
    QCOMPARE(stockRows(), stock);
    QCOMPARE(wizard.steps()->currentIndex(), 1);
    // None of the new records is an AL-200, so the page is empty; the old piece must not linger.
    QCOMPARE(wizard.inventoryModel()->rowCount(), 0);
}

// One bad record among good ones: the good ones are the inventory, and the box names the rest.
void TestInventoryPage::partlyUsableReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("stock");
    QTest::addColumn<QString>("message");

    // The bad record goes between two good ones. Pieces are numbered from 1 through the whole
    // reply, good ones included, so it is piece 2.
    const QString good1 = "SUP|AL-100|1|Clear|2000";
    const QString good2 = "SUP|AL-300|2|Bronze|2500";
    const QStringList stored{"SUP|AL-100|1|2000|Clear", "SUP|AL-300|2|2500|Bronze"};
    for (const BadRecord &row : badRecords()) {
        QTest::newRow(row.name) << PieceFixture::inventoryXml({good1, QString(row.record), good2})
                                << stored
                                << QString(
                                       "Left out 1 of the 3 inventory records from the server:\n"
                                       "piece 2 (AL-200): ") +
                                       row.reason;
    }
    QStringList many{good1};
    // Seven bad records after a good one are pieces 2 to 8 of 9, with parts AL-91 to AL-97. The
    // box names the first five and counts the other 2.
    for (int i = 1; i <= 7; ++i)
        many << QStringLiteral("SUP|AL-9%1|%1|Clear|nan").arg(i);
    many << good2;
    QTest::newRow("seven at fault")
        << PieceFixture::inventoryXml(many) << stored
        << QString("Left out 7 of the 9 inventory records from the server:\n"
                   "piece 2 (AL-91): length \"nan\"\npiece 3 (AL-92): length \"nan\"\n"
                   "piece 4 (AL-93): length \"nan\"\npiece 5 (AL-94): length \"nan\"\n"
                   "piece 6 (AL-95): length \"nan\"\nand 2 more");
}

void TestInventoryPage::partlyUsableReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, stock);
    QFETCH(QString, message);
    // AL-200 is in the first stock only, so its absence at the end shows a replacement and not a
    // merge.
    QVERIFY(server().storeInventory(PieceFixture::inventoryXml({"SUP|AL-200|4|Clear|3000"})));
    PieceWindow w1("W1", {{"AL-100", 1500}, {"AL-300", 1000}});
    MessageRecorder boxes;
    CalcParts wizard;
    toInventoryPage(wizard, {&w1});
    QCOMPARE(stockRows(), QStringList{"SUP|AL-200|4|3000|Clear"});

    QVERIFY(server().storeInventory(body));
    wizard.backButton()->click();
    wizard.nextButton()->click();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().kind, Messages::Kind::Warning);
    QCOMPARE(boxes.last().title, QString("ERROR"));
    QCOMPARE(boxes.last().text, message);
    // Part numbers come from the server: the box shows them as they are.
    QCOMPARE(boxes.last().textFormat, Qt::PlainText);
    QCOMPARE(stockRows(), stock);
    QCOMPARE(wizard.steps()->currentIndex(), 1);
    // One row per piece of the run's part numbers.
    QCOMPARE(wizard.inventoryModel()->rowCount(), 3);
}

// Bad records whose values are megabytes long: the box quotes the start of each value and names
// every record at fault, so it comes up at once.
void TestInventoryPage::hugeValuesQuotedShort()
{
    // Two million sevens are far beyond the accepted count and length. The huge part number is not
    // the fault reported, but the message quotes it to name the piece, so it has to be shortened
    // too.
    const QString huge = QString(2 * 1024 * 1024, u'7');
    const QString part = QString(2 * 1024 * 1024, u'P');
    QVERIFY(server().storeInventory(PieceFixture::inventoryXml({"SUP|AL-200|4|Clear|3000"})));
    PieceWindow w1("W1", {{"AL-100", 1500}});
    MessageRecorder boxes;
    CalcParts wizard;
    toInventoryPage(wizard, {&w1});

    QVERIFY(server().storeInventory(PieceFixture::inventoryXml(
        {"SUP|AL-100|1|Clear|2000", "SUP|" + part + "|1|Clear|" + huge,
         "SUP|AL-300|" + huge + "|Clear|2000", "SUP|" + part + "|" + huge + "|" + huge + "|1"})));
    wizard.backButton()->click();
    wizard.nextButton()->click();
    QCOMPARE(boxes.count(), 1);
    const QString text = boxes.last().text;
    QVERIFY2(text.size() < 2000, qPrintable(QString::number(text.size())));
    // A quoted value is cut after 200 characters and ends in an ellipsis, U+2026.
    const QString start = QString(200, u'P') + QChar(0x2026);
    const QString digits = QString(200, u'7') + QChar(0x2026);
    // The colour of piece 4 is huge as well, yet the box names its count only.
    QCOMPARE(text, "Left out 3 of the 4 inventory records from the server:\npiece 2 (" + start +
                       "): length \"" + digits + "\"\npiece 3 (AL-300): count \"" + digits +
                       "\"\npiece 4 (" + start + "): count \"" + digits + "\"");
    QCOMPARE(stockRows(), QStringList{"SUP|AL-100|1|2000|Clear"});
}

void TestInventoryPage::nestedReplies_data()
{
    // depth counts the three outer elements too. 256 is the last depth accepted; 100000 shows that
    // the parser survives a reply far past the limit and refuses it quickly.
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("255 deep") << 255 << true;
    QTest::newRow("256 deep") << 256 << true;
    QTest::newRow("257 deep") << 257 << false;
    QTest::newRow("100000 deep") << 100000 << false;
}

void TestInventoryPage::nestedReplies()
{
    // depth - 3 below allows for inventory, stock and piece: for 256, there are 253 elements
    // nested in the record.
    QFETCH(int, depth);
    QFETCH(bool, accepted);
    // inventory, stock, a record and what is nested in the record.
    const QByteArray body = "<?xml version=\"1.0\"?>\n<inventory><stock><piece supplier=\"SUP\" "
                            "partnum=\"AL-100\" count=\"2\" color=\"Clear\" length=\"5000\">" +
                            FramorTest::nestedElements(depth - 3) + "</piece></stock></inventory>";
    QElapsedTimer timer;
    timer.start();
    const InventoryReply reply = InventoryReply::parse(body);
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(reply.isValid(), accepted);
    // Time is checked for refused replies alone: a refusal should not cost the reading of the
    // whole depth.
    if (!accepted)
        QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));

    // The same body now goes through the wizard, after a good download whose stock must survive a
    // refusal.
    QVERIFY(server().storeInventory(PieceFixture::inventoryXml({"SUP|AL-200|1|Clear|3000"})));
    PieceWindow w1("W1", {{"AL-200", 1500}, {"AL-100", 2000}});
    MessageRecorder boxes;
    CalcParts wizard;
    toInventoryPage(wizard, {&w1});
    QVERIFY(server().storeInventory(body));
    wizard.backButton()->click();
    wizard.nextButton()->click();
    if (accepted) {
        QCOMPARE(boxes.summary(), QStringList());
        // What is nested in the record is passed over; the record is stored from its attributes.
        QCOMPARE(stockRows(), QStringList{"SUP|AL-100|2|5000|Clear"});
        return;
    }
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().title, QString("ERROR"));
    static const QRegularExpression refused(
        "^The inventory from the server was not used:\nthe reply is refused: Elements are nested "
        "more than 256 deep\\. \\(line 2, column \\d+\\)$");
    QVERIFY2(refused.match(boxes.last().text).hasMatch(), qPrintable(boxes.last().text));
    // The earlier download stands and the run goes on with it.
    QCOMPARE(stockRows(), QStringList{"SUP|AL-200|1|3000|Clear"});
    QCOMPARE(wizard.steps()->currentIndex(), 1);
}

void TestInventoryPage::failingInsert()
{
    QVERIFY(server().storeInventory(PieceFixture::inventoryXml({"SUP|AL-200|1|Clear|3000"})));
    PieceWindow w1("W1", {{"AL-200", 1500}, {"AL-300", 1000}});
    MessageRecorder boxes;
    CalcParts wizard;
    toInventoryPage(wizard, {&w1});
    const QStringList good = stockRows();
    QCOMPARE(good, QStringList{"SUP|AL-200|1|3000|Clear"});
    QString error;
    // The trigger is set after the good download and refuses AL-300 alone, so the next download
    // fails at its second record, after the first was accepted.
    QVERIFY2(FramorTest::execMaterial("create trigger refuse_al300 before insert on stock when "
                                      "new.partnum = 'AL-300' begin select raise(abort, "
                                      "'no AL-300 here'); end",
                                      &error),
             qPrintable(error));

    // The apostrophe has to be doubled in the statement, and the markup must appear as typed,
    // which is why the box is checked for plain text.
    QVERIFY(server().storeInventory(PieceFixture::inventoryXml(
        {"SUP|AL-200|1|Clear|2000", "SUP|AL-300|2|O'Brien <b>red</b>|4000"})));
    wizard.backButton()->click();
    wizard.nextButton()->click();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().title, QString("Failed"));
    QCOMPARE(boxes.last().text,
             QString("insert into stock (supplier, partnum, count, length, color) values ('SUP', "
                     "'AL-300', 2, 4000, 'O''Brien <b>red</b>')\nno AL-300 here"));
    QCOMPARE(boxes.last().textFormat, Qt::PlainText);
    // Rolled back whole: the first record of the reply is not there either.
    QCOMPARE(stockRows(), good);
    QCOMPARE(wizard.steps()->currentIndex(), 1);
    // The page is filled from the kept stock, 3000, and not from the 2000 of the failed reply.
    QCOMPARE(cell(wizard.inventoryModel(), 0, 3), QString("3000"));
}

FRAMOR_TEST_MAIN(TestInventoryPage)
#include "tst_inventorypage.moc"
