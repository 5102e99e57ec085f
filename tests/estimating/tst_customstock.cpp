/*
 * Tests the estimating wizard's custom-size page by pressing its real buttons and comparing the
 * tables it fills with expected rows. A typical test builds one window of pieces, walks the wizard
 * to that page, sets a trial range, starts the run and reads the table back as joined strings.
 * DialogWatch runs beside the wizard on a timer, counting progress dialogs and cancelling a chosen
 * one, which is how the abort paths are reached. The test server is shared by the whole class,
 * while catalogue and inventory are loaded again before each test row.
 */
#include "tests/estimating/PieceWindow.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestServer.h"

#include "core/NumberFormat.h"
#include "estimating/CalcParts.h"
#include "scene/MeasureWidget.h"
#include "server/JobServer.h"

#include <QCheckBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include <memory>

using FramorTest::MessageRecorder;
using PieceFixture::cell;

namespace {

// Counts the optimisations' progress dialogs as they come and cancels the n-th one.
class DialogWatch
{
public:
    // The wizard is held by reference and polled from the timer, so a watch must be declared after
    // its wizard and thus be destroyed before it. With cancelAt 0 nothing is cancelled, because
    // m_seen is already 1 at the first comparison.
    explicit DialogWatch(CalcParts &wizard, int cancelAt = 0)
        : m_wizard(wizard)
        , m_cancelAt(cancelAt)
    {
        // The tests read seen() as soon as click() returns, so the polls have to happen inside the
        // click. A zero interval makes the timer fire whenever events are processed during the
        // run.
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    int seen() const { return m_seen; }

private:
    void poll()
    {
        QProgressDialog *dialog = m_wizard.progressDialog();
        // A dialog that stays up is met again by later polls and must be counted once.
        if (!dialog || dialog == m_current)
            return;
        m_current = dialog;
        // The count goes up before the comparison, so cancelAt starts from 1: with 2 the first
        // dialog runs through and the second is cancelled. Later dialogs have higher numbers and
        // are left alone, even in a further run under the same watch.
        if (++m_seen == m_cancelAt)
            dialog->cancel();
    }

    CalcParts &m_wizard;
    int m_cancelAt = 0;
    int m_seen = 0;
    // QPointer turns null when the dialog is deleted, so a following dialog that happens to get
    // the same address still counts as new.
    QPointer<QProgressDialog> m_current;
    QTimer m_timer;
};

// The rows of the custom-size table: a part row as "part|col1|col2|col3|col4|col7", a trial
// row as "  trial|col4|col5|col6|col9".
QStringList customRows(const QStandardItemModel *model)
{
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStandardItem *part = model->item(row, 0);
        // Part rows have a check box in column 0 and trial rows do not, although both show the
        // part number there. The two spaces put before a trial row keep the kinds apart in the
        // joined text as well.
        if (part && part->isCheckable()) {
            rows << QStringList{part->text(),        cell(model, row, 1), cell(model, row, 2),
                                cell(model, row, 3), cell(model, row, 4), cell(model, row, 7)}
                        .join('|');
        } else {
            rows << QStringList{"  " + cell(model, row, 0), cell(model, row, 4),
                                cell(model, row, 5), cell(model, row, 6), cell(model, row, 9)}
                        .join('|');
        }
    }
    return rows;
}

// Picks one part's trial rows and strips the name: "  AL-200|7400 -- 3|96.4393|395.238|7400"
// becomes "7400 -- 3|96.4393|395.238|7400". The separator at the end of the prefix keeps a longer
// number such as AL-2001 from matching AL-200.
QStringList trialsUnder(const QStringList &rows, const QString &part)
{
    QStringList trials;
    const QString prefix = "  " + part + '|';
    for (const QString &row : rows) {
        if (row.startsWith(prefix))
            trials << row.mid(prefix.size());
    }
    return trials;
}

// Ticks a part for trials. The checkable test passes over trial rows, which repeat the part number
// in column 0. A part that is not in the table changes nothing here, so a wrong name shows up
// later as missing trials.
void checkPart(CalcParts &wizard, const QString &part)
{
    QStandardItemModel *model = wizard.customSizeModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem *item = model->item(row, 0);
        if (item->isCheckable() && item->text() == part)
            item->setCheckState(Qt::Checked);
    }
}

// The lengths start at first, grow by step and stop before bound: 7400, 100 and 7700 give 7400,
// 7500 and 7600. The order is the smallest number of bars a trial must need for its row to appear.
void setTrials(CalcParts &wizard, double first, double step, double bound, int order)
{
    wizard.minStock()->setValue(first);
    wizard.incStock()->setValue(step);
    wizard.maxStock()->setValue(bound);
    wizard.minStockOrderBox()->setValue(order);
}

// The defaults' 24 trial lengths for three 7000 mm pieces: one bar each.
const QStringList defaultTrials = {
    "7315.2 -- 3|97.1708|310.438|7315.2", "7391.4 -- 3|96.5127|386.637|7391.4",
    "7467.6 -- 3|95.868|462.838|7467.6",  "7543.8 -- 3|95.2364|539.038|7543.8",
    "7620 -- 3|94.6173|615.238|7620",     "7696.2 -- 3|94.0106|691.438|7696.2",
    "7772.4 -- 3|93.4157|767.637|7772.4", "7848.6 -- 3|92.8324|843.838|7848.6",
    "7924.8 -- 3|92.2603|920.038|7924.8", "8001 -- 3|91.6991|996.238|8001",
    "8077.2 -- 3|91.1484|1072.44|8077.2", "8153.4 -- 3|90.6081|1148.64|8153.4",
    "8229.6 -- 3|90.0778|1224.84|8229.6", "8305.8 -- 3|89.5572|1301.04|8305.8",
    "8382 -- 3|89.0461|1377.24|8382",     "8458.2 -- 3|88.5442|1453.44|8458.2",
    "8534.4 -- 3|88.0512|1529.64|8534.4", "8610.6 -- 3|87.567|1605.84|8610.6",
    "8686.8 -- 3|87.0912|1682.04|8686.8", "8763 -- 3|86.6238|1758.24|8763",
    "8839.2 -- 3|86.1644|1834.44|8839.2", "8915.4 -- 3|85.7128|1910.64|8915.4",
    "8991.6 -- 3|85.2689|1986.84|8991.6", "9067.8 -- 3|84.8325|2063.04|9067.8"};
// The fields are length with bar count, yield, leftover and length again. In the first row the
// leftover is 7400 less the 7000 piece and a further 4.762. The yield fits an average over three
// bars with one of them counted as 100: 100 - 395.238 / 7400 * 100 * 2 / 3 = 96.4393.
const QStringList shortTrials = {"7400 -- 3|96.4393|395.238|7400",
                                 "7500 -- 3|95.5979|495.238|7500",
                                 "7600 -- 3|94.7786|595.238|7600"};

} // namespace

// Each test function builds its own wizard, so ticks and trial rows do not carry over from one
// test to the next. The window is declared before the wizard because setWindows takes its pointer,
// which then stays valid for the wizard's whole life.
class TestCustomStock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // init stores the inventory through this server, so it has to be up before the first test.
        // If the start fails, QtTest runs none of the test functions.
        m_server = std::make_unique<FramorTest::TestServer>();
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
    }
    void cleanupTestCase() { m_server.reset(); }
    // QtTest calls this before each data row as well as before each plain test. A row therefore
    // starts from the same catalogue and an inventory without pieces, whatever the row before it
    // stored.
    void init()
    {
        QString error;
        QVERIFY2(PieceFixture::loadCatalogue(&error), qPrintable(error));
        QVERIFY(m_server->server().storeInventory(PieceFixture::inventoryXml({})));
    }

    void partRows_data();
    void partRows();
    void abortWhileFilling();
    void trials_data();
    void trials();
    void twoRuns();
    void abortSecondTrial();
    void trialBarsOrder_data();
    void trialBarsOrder();

private:
    // Through pages 1 and 2 to the custom-size page.
    void toCustomPage(CalcParts &wizard, const QList<Window *> &windows, bool metric = true);

    std::unique_ptr<FramorTest::TestServer> m_server;
};

// The unit is set before the pages are turned, so the tables are filled in that unit from the
// start. Page indexes count from 0, so two presses end on index 2.
void TestCustomStock::toCustomPage(CalcParts &wizard, const QList<Window *> &windows, bool metric)
{
    wizard.setWindows(windows);
    PieceFixture::chooseAll(wizard);
    wizard.metricBox()->setChecked(metric);
    wizard.show();
    wizard.nextButton()->click();
    wizard.nextButton()->click();
    QCOMPARE(wizard.steps()->currentIndex(), 2);
}

void TestCustomStock::partRows_data()
{
    QTest::addColumn<bool>("metric");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("millimetres") << true
                                 << QStringList{"AL-100|6096 -- 1|100|81.7125||Jamb 2x4",
                                                "AL-200|7315.2 -- 1|100|5810.44|Min Rqd. 8000|"
                                                "Sill 2x4",
                                                "AL-300|6400 -- 2|81.2872|2395.24||Head 2x4",
                                                "AL-400|6400 -- 0|||Min Rqd. 6500|Mullion 2x6"};
    // The same table with lengths to the nearest 1/32 inch: 8000 / 25.4 = 314.96 becomes 314
    // 31/32, and 81.7125 / 25.4 = 3.217 becomes 3 7/32. The yields are percentages and do not
    // change with the unit.
    QTest::newRow("inches") << false
                            << QStringList{"AL-100|240\" -- 1|100|3 7/32\"||Jamb 2x4",
                                           "AL-200|288\" -- 1|100|228 3/4\"|Min Rqd. 314 31/32\"|"
                                           "Sill 2x4",
                                           "AL-300|251 31/32\" -- 2|81.2872|94 5/16\"||Head 2x4",
                                           "AL-400|251 31/32\" -- 0|||Min Rqd. 255 29/32\"|"
                                           "Mullion 2x6"};
}

void TestCustomStock::partRows()
{
    QFETCH(bool, metric);
    QFETCH(QStringList, rows);
    // The pieces are given out of order and AL-200 in two entries, so the expected rows also show
    // that the table groups by part number and sorts by it. GSK-1, marked as Seals, is in none of
    // those rows.
    PieceWindow w1("W1", {{"AL-300", 4000, 2},
                          {"AL-100", 2000, 3},
                          {"AL-200", 8000},
                          {"AL-200", 1500},
                          {"AL-400", 6500},
                          {"GSK-1", 3000, 1, "Seals"}});
    MessageRecorder boxes;
    CalcParts wizard;
    toCustomPage(wizard, {&w1}, metric);
    QCOMPARE(boxes.summary(), QStringList());
    const QStandardItemModel *model = wizard.customSizeModel();
    QCOMPARE(customRows(model), rows);
    // The parts whose longest piece no standard bar holds are chosen for trials, in red.
    for (int row = 0; row < model->rowCount(); ++row) {
        // Row 1 is AL-200, with 8000 against a bar of 7315.2, and row 3 is AL-400, with 6500
        // against 6400.
        const bool tooLong = row == 1 || row == 3;
        QCOMPARE(model->item(row, 0)->checkState(), tooLong ? Qt::Checked : Qt::Unchecked);
        // Comparing the two booleans tests both directions: red across all eight columns of a too
        // long part, and no red cell in the other rows.
        for (int column = 0; column < 8; ++column)
            QCOMPARE(model->item(row, column)->background().color() == Qt::red, tooLong);
    }
    QCOMPARE(model->headerData(4, Qt::Horizontal).toString(), QString("Custom S/L"));
}

// Cancels the filling of the custom-size table itself, before any trial. The watch is created
// after the first press, so its dialog number 1 belongs to the second press.
void TestCustomStock::abortWhileFilling()
{
    PieceWindow w1("W1", {{"AL-100", 2000}, {"AL-300", 4000}});
    MessageRecorder boxes;
    CalcParts wizard;
    wizard.setWindows({&w1});
    PieceFixture::chooseAll(wizard);
    wizard.nextButton()->click();
    QCOMPARE(wizard.steps()->currentIndex(), 1);
    DialogWatch watch(wizard, 1);
    wizard.nextButton()->click();
    // The parts are taken last first; the row under way is finished, then the filling stops.
    QCOMPARE(watch.seen(), 1);
    QCOMPARE(wizard.customSizeModel()->rowCount(), 1);
    QCOMPARE(cell(wizard.customSizeModel(), 0, 0), QString("AL-300"));
    QVERIFY(wizard.aborted());
    // The wizard stays on the page it was leaving and Next is disabled, so the user cannot go on
    // with a half-filled table.
    QCOMPARE(wizard.steps()->currentIndex(), 1);
    QVERIFY(!wizard.nextButton()->isEnabled());
    QCOMPARE(boxes.summary(), QStringList());
}

// The optimisations column is the number of progress dialogs, one for each length tried. It is
// kept apart from the expected rows because a length can be tried and still not be listed.
void TestCustomStock::trials_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("bound");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("warning"); // a pattern; empty: no box
    QTest::addColumn<int>("optimisations");
    QTest::addColumn<QStringList>("trials");

    // (9144 - 7315.2) / 76.2 = 24 lengths. The last one is 9067.8, since the bound itself is not
    // tried.
    QTest::newRow("defaults") << 7315.2 << 76.2 << 9144.0 << 1 << QString() << 24 << defaultTrials;
    QTest::newRow("order met") << 7315.2 << 76.2 << 9144.0 << 3 << QString() << 24
                               << defaultTrials;
    // Three 7000 pieces take three bars at each of these lengths. An order of 4 therefore hides
    // all the results, although the 24 optimisations still run.
    QTest::newRow("order 4") << 7315.2 << 76.2 << 9144.0 << 4 << QString() << 24 << QStringList();
    QTest::newRow("order 35") << 7315.2 << 76.2 << 9144.0 << 35 << QString() << 24
                              << QStringList();
    QTest::newRow("short range") << 7400.0 << 100.0 << 7700.0 << 1 << QString() << 3
                                 << shortTrials;
    // A step that does not lead upwards, or a range that is empty from the start, ends without a
    // dialog, a row or a message.
    QTest::newRow("step 0") << 7315.2 << 0.0 << 9144.0 << 1 << QString() << 0 << QStringList();
    QTest::newRow("step -76.2") << 7315.2 << -76.2 << 9144.0 << 1 << QString() << 0
                                << QStringList();
    QTest::newRow("bound below first")
        << 7315.2 << 76.2 << 7000.0 << 1 << QString() << 0 << QStringList();
    QTest::newRow("bound at first")
        << 7315.2 << 76.2 << 7315.2 << 1 << QString() << 0 << QStringList();
    // The tail shared by both warnings, written as a pattern with the brackets, full stops and
    // line break escaped. The rows put the expected count in front of it.
    const QString tooMany = " trial lengths are too many \\(at most 1000\\)\\.\\nChoose a larger "
                            "increment or a smaller range\\.$";
    // Steps of 1 from 1000 to below 2001 give 1001 lengths, one more than the limit, and the run
    // is refused before the first optimisation.
    QTest::newRow("1001 lengths") << 1000.0 << 1.0 << 2001.0 << 1 << "^1001" + tooMany << 0
                                  << QStringList();
    // 1828.8 / 0.001 is 1828800. The pattern takes a count just below that and leaves its last two
    // digits open.
    QTest::newRow("step 0.001") << 7315.2 << 0.001 << 9144.0 << 1 << "^18287\\d\\d" + tooMany << 0
                                << QStringList();
}

void TestCustomStock::trials()
{
    QFETCH(double, first);
    QFETCH(double, step);
    QFETCH(double, bound);
    QFETCH(int, order);
    QFETCH(QString, warning);
    QFETCH(int, optimisations);
    QFETCH(QStringList, trials);
    PieceWindow w1("W1", {{"AL-200", 7000, 3}, {"AL-300", 4000, 2}});
    MessageRecorder boxes;
    CalcParts wizard;
    toCustomPage(wizard, {&w1});
    // 7000 fits the standard 7315.2 bar, so the wizard does not tick AL-200 by itself. AL-300
    // stays unticked to show that such a part gets no trials.
    checkPart(wizard, "AL-200");
    setTrials(wizard, first, step, bound, order);
    const QStringList before = customRows(wizard.customSizeModel());

    DialogWatch watch(wizard);
    wizard.trialButton()->click();
    QCOMPARE(watch.seen(), optimisations);
    // No override cursor may be left behind, whether the lengths were tried or the range was
    // refused.
    QVERIFY(!QApplication::overrideCursor());
    if (warning.isEmpty()) {
        QCOMPARE(boxes.summary(), QStringList());
    } else {
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("Run Trial Optimization"));
        QVERIFY2(QRegularExpression(warning).match(boxes.last().text).hasMatch(),
                 qPrintable(boxes.last().text));
    }

    const QStringList rows = customRows(wizard.customSizeModel());
    QCOMPARE(trialsUnder(rows, "AL-200"), trials);
    QCOMPARE(trialsUnder(rows, "AL-300"), QStringList());
    // Trial rows stand right below their part, and the part rows are as they were.
    QCOMPARE(rows.size(), before.size() + trials.size());
    QCOMPARE(rows.first(), before.first());
    QCOMPARE(rows.last(), before.last());
    const QStandardItemModel *model = wizard.customSizeModel();
    // AL-200 is row 0, so its trials take rows 1 to trials.size(), and the loop is skipped when
    // none are expected. The check box in column 4 is the one trialBarsOrder ticks to choose a
    // length.
    for (int row = 1; row <= trials.size(); ++row) {
        QVERIFY(!model->item(row, 0)->isCheckable());
        QVERIFY(model->item(row, 4)->isCheckable());
        QCOMPARE(model->item(row, 4)->checkState(), Qt::Unchecked);
        for (int column : {1, 2, 3, 7, 8})
            QCOMPARE(cell(model, row, column), QString());
    }
    if (!trials.isEmpty()) {
        QVERIFY(wizard.customSizeView()->isColumnHidden(8));
        QVERIFY(wizard.customSizeView()->isColumnHidden(9));
        QVERIFY(!wizard.customSizeView()->isColumnHidden(7));
    }
}

// A second run adds to the first instead of replacing it. New rows go in directly below the part,
// so the later series stands above the earlier one.
void TestCustomStock::twoRuns()
{
    PieceWindow w1("W1", {{"AL-200", 7000, 3}});
    MessageRecorder boxes;
    CalcParts wizard;
    toCustomPage(wizard, {&w1});
    checkPart(wizard, "AL-200");
    setTrials(wizard, 7315.2, 76.2, 9144, 1);
    wizard.trialButton()->click();
    setTrials(wizard, 7400, 100, 7700, 1);
    wizard.trialButton()->click();
    QCOMPARE(trialsUnder(customRows(wizard.customSizeModel()), "AL-200"),
             shortTrials + defaultTrials);
    QCOMPARE(boxes.summary(), QStringList());
}

// Both parts are ticked, so that ending one part's series can be told from ending the whole run.
void TestCustomStock::abortSecondTrial()
{
    PieceWindow w1("W1", {{"AL-200", 7000, 3}, {"AL-300", 4000, 2}});
    MessageRecorder boxes;
    CalcParts wizard;
    toCustomPage(wizard, {&w1});
    checkPart(wizard, "AL-200");
    checkPart(wizard, "AL-300");
    setTrials(wizard, 7315.2, 76.2, 9144, 1);

    DialogWatch watch(wizard, 2);
    wizard.trialButton()->click();
    // The series ends at the second length and the next part is not tried at all.
    QCOMPARE(watch.seen(), 2);
    QVERIFY(wizard.aborted());
    const QStringList rows = customRows(wizard.customSizeModel());
    // The first length was finished before the cancel and keeps its row, while the cancelled
    // second one leaves none.
    QCOMPARE(trialsUnder(rows, "AL-200"), defaultTrials.mid(0, 1));
    QCOMPARE(trialsUnder(rows, "AL-300"), QStringList());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!wizard.isRunning());
    QCOMPARE(boxes.summary(), QStringList());

    // The next run starts afresh.
    wizard.trialButton()->click();
    // The watch is still polling, but its count is already past 2, so it cancels nothing in this
    // run.
    QVERIFY(!wizard.aborted());
    QCOMPARE(trialsUnder(customRows(wizard.customSizeModel()), "AL-300").size(), 24);
}

// A bar reads "stock length|part|cuts". The 8000 bar from the inventory comes first in both cases.
// The two AL-200 pieces it leaves are cut from 7391.4 when the trial is ticked and from the
// standard 7315.2 when it is not.
void TestCustomStock::trialBarsOrder_data()
{
    QTest::addColumn<bool>("useTrial");
    QTest::addColumn<QStringList>("bars");
    QTest::newRow("trial checked")
        << true
        << QStringList{"8000|AL-200|7000", "7391.4|AL-200|7000", "7391.4|AL-200|7000",
                       "6400|AL-300|4000", "6400|AL-300|4000"};
    QTest::newRow("trial unchecked")
        << false
        << QStringList{"8000|AL-200|7000", "7315.2|AL-200|7000", "7315.2|AL-200|7000",
                       "6400|AL-300|4000", "6400|AL-300|4000"};
}

// Follows a trial length through to the finished bars. The pages are turned here and not by
// toCustomPage, because an inventory piece has to be ticked between the two presses.
void TestCustomStock::trialBarsOrder()
{
    QFETCH(bool, useTrial);
    QFETCH(QStringList, bars);
    QVERIFY(m_server->server().storeInventory(
        PieceFixture::inventoryXml({"SUP|AL-200|1|Clear|8000"})));
    PieceWindow w1("W1", {{"AL-200", 7000, 3}, {"AL-300", 4000, 2}});
    MessageRecorder boxes;
    CalcParts wizard;
    wizard.setWindows({&w1});
    PieceFixture::chooseAll(wizard);
    wizard.metricBox()->setChecked(true);
    wizard.nextButton()->click();
    QCOMPARE(wizard.inventoryModel()->rowCount(), 1);
    wizard.inventoryModel()->item(0, 0)->setCheckState(Qt::Checked);
    wizard.nextButton()->click();

    checkPart(wizard, "AL-200");
    // This gives a single length, since 7391.4 + 76.2 = 7467.6 is already past 7400.
    setTrials(wizard, 7391.4, 76.2, 7400, 1);
    wizard.trialButton()->click();
    QStandardItemModel *model = wizard.customSizeModel();
    // What the checked piece leaves: two bars.
    QCOMPARE(trialsUnder(customRows(model), "AL-200"),
             QStringList{"7391.4 -- 2|97.3845|386.637|7391.4"});
    // Row 0 is the part AL-200 and row 1 its only trial.
    if (useTrial)
        model->item(1, 4)->setCheckState(Qt::Checked);
    wizard.nextButton()->click();
    QCOMPARE(wizard.steps()->currentIndex(), 3);

    QStringList texts;
    for (const StockBar &bar : wizard.stockBars())
        texts << QStringList{formatShortest(bar.stockLength), bar.partnum, bar.cuts.join(',')}
                     .join('|');
    QCOMPARE(texts, bars);
    QCOMPARE(boxes.summary(), QStringList());
}

FRAMOR_TEST_MAIN(TestCustomStock)
#include "tst_customstock.moc"
