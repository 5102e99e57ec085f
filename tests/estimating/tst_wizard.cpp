/*
 * Drives the CalcParts wizard through its own buttons and checks what it leaves behind: rows in
 * the parts table, stock bars, report documents, message boxes and stored settings. Before a test,
 * init() loads the catalogue, extends it with the columns and tables a run needs, and builds three
 * windows. Tests hand pointers to those windows to setWindows(), mark some with choose() and walk
 * the pages with next(). Results are read through the wizard's accessors or with SQL on the same
 * material database. The windows belong to the test object and the wizards are locals of the
 * tests, so a wizard is gone before cleanup() destroys the windows.
 */
#include "tests/support/Catalogue.h"
#include "tests/support/MemberFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestServer.h"
#include "tests/support/WaitFor.h"

#include "app/Framor.h"
#include "estimating/CalcParts.h"
#include "estimating/ReportView.h"
#include "infills/Door.h"
#include "scene/Material.h"
#include "scene/MeasureWidget.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextTable>
#include <QTimer>

#include <memory>

using FramorTest::MessageRecorder;

namespace {

// QFAIL marks the running test as failed but returns only from this helper, so the caller carries
// on with its next statement.
void exec(const QString &sql)
{
    QString error;
    if (!FramorTest::execMaterial(sql, &error))
        QFAIL(qPrintable(sql + ": " + error));
}

// Every row of parts as text, in table order.
QStringList partsRows()
{
    QStringList rows;
    QSqlQuery q(materialDatabase());
    // The fixed rowid order lets two lists be compared directly. The window ID is the second cell,
    // which is how fullRun() picks it out with section('|', 1, 1).
    q.exec("select partnum, windowID, length, count, width, category, extension from parts "
           "order by rowid");
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < 7; ++i)
            cells.append(q.value(i).toString());
        // A NULL cell becomes an empty string here, so NULL and an empty text look the same in the
        // row.
        rows.append(cells.join('|'));
    }
    return rows;
}

// First column of the first row as a number. A query that fails or finds no row gives -1, so it
// can't pass for a count of 0; a NULL, such as sum() over no rows, gives 0.
int scalar(const QString &sql)
{
    QSqlQuery q(materialDatabase());
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Makes the rows with these window IDs the whole selection. An ID that is not in the table is
// passed over without a failure.
void choose(CalcParts &wizard, const QStringList &ids)
{
    QTableWidget *table = wizard.windowTable();
    table->clearSelection();
    for (int row = 0; row < table->rowCount(); ++row) {
        if (ids.contains(table->item(row, 0)->text()))
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select |
                                                QItemSelectionModel::Rows);
    }
}

// A click on a disabled button does nothing, so asking for more steps than there are pages passes
// unnoticed; tests check steps()->currentIndex() where the page matters. The click returns only
// when the work it started is done.
void next(CalcParts &wizard, int times)
{
    for (int i = 0; i < times; ++i)
        wizard.nextButton()->click();
}

// Row count of the first table in the document, or -1 when there is none. It looks among the
// root's child frames and one level inside them, no deeper.
int tableRows(const QTextDocument *document)
{
    for (QTextFrame *frame : document->rootFrame()->childFrames()) {
        // A QTextTable is itself a QTextFrame, so tables turn up among the child frames and the
        // cast tells them apart.
        if (auto *table = qobject_cast<QTextTable *>(frame))
            return table->rows();
        for (QTextFrame *inner : frame->childFrames()) {
            if (auto *table = qobject_cast<QTextTable *>(inner))
                return table->rows();
        }
    }
    return -1;
}

// The door window W3 of the job, on the members' series: jambs at x 0 and 1000, 2160 long, the
// head between them and the double door "D" of detail D-1 below it, standing on the floor.
struct DoorWindow
{
    DoorWindow()
    {
        window.setSeriesName(QStringLiteral("S100"));
        window.setMetric(true);
        window.setCount(1);
        window.setJobID(7);
        window.setWindowID(QStringLiteral("W3"));
        // Both jambs stand in the window before the head is made, because the head's connect() has
        // to find them to lie between them.
        makeVMullion(&window, "Jamb", "JAMB-1", QPointF(0, 0), 2160);
        makeVMullion(&window, "Jamb", "JAMB-1", QPointF(1000, 0), 2160);
        makeHMullion(&window, "Head", "HEAD-1", QPointF(100, 0))->connect();
        door = new Door(nullptr, &window, QPointF(500, 1000), QStringLiteral("D-1"));
        door->setNAME(QStringLiteral("D"));
    }

    Window window;
    Door *door = nullptr;
};

// Adds the door window's catalogue rows to the loaded members' catalogue.
void loadDoorRows()
{
    // Needs the members' catalogue loaded first, since the script only adds rows to it. As in
    // exec(), a failure returns from this helper alone, at the first faulty line.
    QFile file(QStringLiteral(FRAMOR_FIXTURES_DIR "/wizard-doors.sql"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    const QList<Material::LineError> errors =
        Material::runScript(QString::fromUtf8(file.readAll()));
    for (const Material::LineError &e : errors)
        QFAIL(qPrintable(QStringLiteral("line %1: %2").arg(e.line).arg(e.error)));
}

} // namespace

// QtTest runs init() and cleanup() around each test function, and around each row of the
// data-driven ones, so all start with a fresh catalogue and fresh windows. Only the server is
// shared by the whole class.
class TestWizard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every run downloads the inventory first; the server's is empty.
    void initTestCase()
    {
        // If the server does not start, the failure in initTestCase() keeps QtTest from running
        // the test functions at all.
        m_server = std::make_unique<FramorTest::TestServer>();
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
    }
    void cleanupTestCase() { m_server.reset(); }
    void init()
    {
        QString error;
        // The catalogue has to come first: the statements below alter and update the tables it
        // creates.
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
        loadDoorRows();
        exec("alter table products add column cutlist INTEGER");
        // P-STOP is left out on purpose of the checks in fullRun(): its cutlist stays NULL and its
        // stock size stays as loaded, and that test expects one box per P-STOP length. The other
        // aluminum parts get bars of 6400.
        exec("update products set cutlist = 1, stocksize = 6400 where catagory = 'Aluminum' "
             "and partnum <> 'P-STOP'");
        // TempParts has the same eleven columns as oversize below, plus the key t.
        exec("create table TempParts (section_name TEXT, partnum TEXT, jobID INTEGER, windowID "
             "TEXT, length REAL, count INTEGER, width REAL, supplier TEXT, category TEXT, "
             "description TEXT, extension TEXT, t INTEGER PRIMARY KEY)");
        exec("create table oversize (section_name TEXT, partnum TEXT, jobID INTEGER, windowID "
             "TEXT, length REAL, count INTEGER, width REAL, supplier TEXT, category TEXT, "
             "description TEXT, extension TEXT)");
        m_w1 = std::make_unique<MemberFixture>();
        m_w2 = std::make_unique<MemberFixture>(false, true, 2);
        // choose() and the SQL checks tell windows apart by ID, so the second fixture must not
        // keep the ID of the first.
        m_w2->window.setWindowID("W2");
        m_w3 = std::make_unique<DoorWindow>();
    }
    void cleanup()
    {
        // Resetting an empty pointer does nothing, so this also works after deletedWindowSkipped()
        // has already destroyed the third window.
        m_w1.reset();
        m_w2.reset();
        m_w3.reset();
    }

    void windowTable();
    void fullRun();
    void backAndAgain();
    void abortCollect();
    void noWindowChosen();
    void inventoryAndTrialRows();
    void showPartsKeepsParts();
    void endlessPartsTrigger();
    void deletedWindowSkipped();
    void settingsStored_data();
    void settingsStored();
    void stockLengthsShowWhole_data();
    void stockLengthsShowWhole();
    void mainWindowKeepsOne();

private:
    std::unique_ptr<FramorTest::TestServer> m_server;
    std::unique_ptr<MemberFixture> m_w1;
    std::unique_ptr<MemberFixture> m_w2;
    std::unique_ptr<DoorWindow> m_w3;
};

// The table lists the windows in the order given to setWindows(), with ID, count and series in the
// first three columns.
void TestWizard::windowTable()
{
    CalcParts wizard;
    wizard.setWindows({&m_w1->window, &m_w2->window, &m_w3->window});
    QTableWidget *table = wizard.windowTable();
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(1, 0)->text(), QString("W2"));
    QCOMPARE(table->item(1, 1)->text(), QString("2"));
    QCOMPARE(table->item(1, 2)->text(), QString("S100"));
    QCOMPARE(table->item(2, 0)->text(), QString("W3"));
    QCOMPARE(table->item(2, 1)->text(), QString("1"));
    // Without this, closing the wizard could count as closing the application's last window and
    // end the program.
    QVERIFY(!wizard.testAttribute(Qt::WA_QuitOnClose));
    QCOMPARE(wizard.windowTitle(), QString("Optimization / Reports"));
}

void TestWizard::fullRun()
{
    // Declared before the wizard, the recorder is destroyed after it and so covers the wizard's
    // whole life.
    MessageRecorder boxes;
    CalcParts wizard;
    wizard.setWindows({&m_w1->window, &m_w2->window, &m_w3->window});
    choose(wizard, {"W1", "W3"});
    next(wizard, 3);
    QCOMPARE(wizard.steps()->currentIndex(), 3);
    QVERIFY(!wizard.nextButton()->isEnabled());
    // Kept for the end of the test, where the same rows are produced a second time without the
    // wizard.
    const QStringList collected = partsRows();
    for (const QString &row : collected)
        QVERIFY2(QStringList({"W1", "W3"}).contains(row.section('|', 1, 1)), qPrintable(row));
    // The door window brings its leaves and the door's stops.
    QCOMPARE(scalar("select count(*) from parts where windowID = 'W3' and category = 'Door'"), 2);
    QVERIFY(scalar("select count(*) from parts where windowID = 'W3' and section_name = 'D' "
                   "and partnum = 'P-STOP'") > 0);

    // Every cut-list piece is on one bar.
    int cuts = 0;
    // A bar holds one entry per piece, so a part with count 2 adds two cuts here and 2 to the sum
    // below. The sum takes only lengths above 1 and up to 6400, the stock length set in init(),
    // since a longer piece fits on no bar.
    for (const StockBar &bar : wizard.stockBars())
        cuts += int(bar.cuts.size());
    QCOMPARE(cuts, scalar("select sum(p.count) from parts p join products s on s.supplier = "
                          "p.supplier and s.partnum = p.partnum where s.cutlist = 1 and "
                          "p.length > 1 and p.length <= 6400"));
    // One box per P-STOP length, none for anything else.
    const int stopLengths =
        scalar("select count(distinct length) from parts where partnum = 'P-STOP' and length > 1");
    // Guards the checks that follow: with no stops in the catalogue they would have nothing to
    // compare and still pass.
    QVERIFY(stopLengths > 0);
    QCOMPARE(boxes.count(), stopLengths);
    for (const auto &box : boxes.boxes()) {
        QCOMPARE(box.title, QString("Cannot Continue"));
        QVERIFY(box.text.startsWith("You have "));
        QVERIFY(box.text.contains("oversized part(s) Left Unoptimized P-STOP\n Length: "));
        QVERIFY(box.text.contains("\n Description: Glazing stop"));
    }

    ReportView *view = wizard.reportView();
    QVERIFY(view);
    for (int tab = 0; tab < ReportView::TabCount; ++tab)
        QVERIFY(view->document(ReportView::Tab(tab)));
    QCOMPARE(view->tabs()->currentIndex(), int(ReportView::DoorTab));
    const QString summary = view->document(ReportView::SummaryTab)->toPlainText();
    QVERIFY2(summary.contains("Windows included: W1, W3\n"), qPrintable(summary));
    QVERIFY(!summary.contains("W2"));
    // The chosen windows come in table order, and W2, which was offered but not chosen, is absent.
    QCOMPARE(view->windows(), (QList<Window *>{&m_w1->window, &m_w3->window}));
    const QString doors = view->document(ReportView::DoorTab)->toPlainText();
    // The double door is reported as two leaves, one for each hinge side, matching the two rows of
    // category Door counted above.
    QVERIFY2(doors.contains("Generic:LeftHinge,Pair"), qPrintable(doors));
    QVERIFY(doors.contains("Generic:RightHinge,Pair"));

    // parts holds exactly what the chosen windows' parts lists write.
    exec("delete from parts");
    // The window order matters: rows are compared by rowid, so W1 has to write before W3, as it
    // did in the wizard's run.
    m_w1->window.partsList();
    m_w3->window.partsList();
    QCOMPARE(partsRows(), collected);
}

void TestWizard::backAndAgain()
{
    MessageRecorder boxes;
    CalcParts wizard;
    wizard.setWindows({&m_w1->window});
    choose(wizard, {"W1"});
    next(wizard, 3);
    wizard.backButton()->click();
    // Back on the report page returns to the first page, not to the one before it, so three clicks
    // are needed to reach the report again.
    QCOMPARE(wizard.steps()->currentIndex(), 0);
    QVERIFY(wizard.backButton()->isEnabled());
    next(wizard, 3);
    // The second run adds its report beside the first one; the earlier view is still a child of
    // the page.
    QCOMPARE(wizard.steps()->widget(3)->findChildren<ReportView *>().size(), 2);
}

void TestWizard::abortCollect()
{
    CalcParts wizard;
    wizard.setWindows({&m_w1->window, &m_w2->window});
    choose(wizard, {"W1", "W2"});
    // The zero timer fires once events are processed, which happens inside the click below while
    // the collect is running. That is the only moment when the progress dialog exists to be
    // cancelled.
    QTimer::singleShot(0, &wizard, [&wizard] {
        QVERIFY(wizard.progressDialog());
        QCOMPARE(wizard.progressDialog()->windowModality(), Qt::WindowModal);
        wizard.progressDialog()->cancel();
    });
    wizard.nextButton()->click();
    QVERIFY(wizard.aborted());
    // A cancelled collect stays on the first page, with Next disabled and the run ended.
    QCOMPARE(wizard.steps()->currentIndex(), 0);
    QVERIFY(!wizard.nextButton()->isEnabled());
    QVERIFY(!wizard.isRunning());
}

void TestWizard::noWindowChosen()
{
    MessageRecorder boxes;
    CalcParts wizard;
    wizard.setWindows({&m_w1->window});
    // With nothing selected the wizard still goes through to the report and shows no box.
    next(wizard, 3);
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(scalar("select count(*) from parts"), 0);
    ReportView *view = wizard.reportView();
    QVERIFY(view);
    // These are the rows each table has without any parts. A document with no table at all would
    // give -1 and fail.
    QCOMPARE(tableRows(view->document(ReportView::CutListTab)), 1);
    QCOMPARE(tableRows(view->document(ReportView::HardwareTab)), 3);
    QCOMPARE(tableRows(view->document(ReportView::OverSizeTab)), 3);
    QCOMPARE(tableRows(view->document(ReportView::DoorTab)), 2);
    QCOMPARE(tableRows(view->document(ReportView::MaterialTab)), 3);
    QCOMPARE(tableRows(view->document(ReportView::GlassTab)), 6);
    QCOMPARE(tableRows(view->document(ReportView::SummaryTab)), 4);
}

void TestWizard::inventoryAndTrialRows()
{
    MessageRecorder boxes;
    CalcParts wizard;
    wizard.setWindows({&m_w1->window});
    choose(wizard, {"W1"});
    next(wizard, 1);
    // The row goes in after the first click, when the run's download of the inventory is already
    // over. The check mark on the first cell marks it for use.
    auto *supplier = new QStandardItem("SUP");
    supplier->setCheckable(true);
    supplier->setCheckState(Qt::Checked);
    wizard.inventoryModel()->appendRow({supplier, new QStandardItem("P-JAMB"),
                                        new QStandardItem("Bronze"), new QStandardItem("3000"),
                                        new QStandardItem(), new QStandardItem("Jamb 2x4")});
    // With the metric box checked, the lengths 3000 and 7000 typed as text come out unchanged as
    // stockLength.
    wizard.metricBox()->setChecked(true);
    next(wizard, 1);
    QList<QStandardItem *> trial;
    // Ten empty cells are made so that column 9, the length, exists; only columns 0, 4 and 9 are
    // then filled. The model owns the items once the row is appended.
    for (int column = 0; column < 10; ++column)
        trial.append(new QStandardItem);
    trial[0]->setText("P-HEAD");
    trial[4]->setCheckable(true);
    trial[4]->setCheckState(Qt::Checked);
    trial[9]->setText("7000");
    wizard.customSizeModel()->appendRow(trial);
    next(wizard, 1);

    const QList<StockBar> &bars = wizard.stockBars();
    QVERIFY(bars.size() >= 3);
    QVERIFY(bars.first().fromInventory);
    QCOMPARE(bars.first().description, QString("EXISTING INVENTORY:Jamb 2x4"));
    QCOMPARE(bars.first().stockLength, 3000.0);
    // Bars come in the order inventory, trial size, standard stock. With lengths 3000, 7000, 6400,
    // 6400 the loop stops at i = 2: being above 1 proves a trial bar was used, and being below the
    // size proves standard bars follow.
    int i = 1;
    while (i < bars.size() && bars.at(i).stockLength == 7000) {
        QCOMPARE(bars.at(i).partnum, QString("P-HEAD"));
        ++i;
    }
    QVERIFY(i > 1);
    QVERIFY(i < bars.size());
    for (; i < bars.size(); ++i)
        QCOMPARE(bars.at(i).stockLength, 6400.0);
}

void TestWizard::showPartsKeepsParts()
{
    MessageRecorder boxes;
    CalcParts wizard;
    wizard.setWindows({&m_w1->window});
    choose(wizard, {"W1"});
    next(wizard, 1);
    const QStringList before = partsRows();
    QVERIFY(!before.isEmpty());
    // Showing one member's parts in the middle of a run must not disturb the rows collected for
    // the wizard, as the later pages still work from them.
    m_w1->jambL->showParts();
    QCOMPARE(partsRows(), before);
    next(wizard, 2);
    QVERIFY(wizard.stockBars().size() > 0);
    QCOMPARE(partsRows(), before);
}

// A trigger on parts that never ends: one box for the collect of three windows, after it.
void TestWizard::endlessPartsTrigger()
{
    QString error;
    QVERIFY2(FramorTest::makeEndlessPartsTrigger(&error), qPrintable(error));
    // The limit is what makes a statement under the endless trigger stop. It is global, so it is
    // set back to 0 below, before other tests run.
    Material::setStatementLimitForTests(300);
    MessageRecorder boxes;
    CalcParts wizard;
    wizard.setWindows({&m_w1->window, &m_w2->window, &m_w3->window});
    choose(wizard, {"W1", "W2", "W3"});
    // Boxes shown while the collect's progress stands.
    int whileCollecting = 0;
    // setHandler() returns the handler it replaces. The recorder's is taken out first so that the
    // lambda can count a box and then pass it on.
    Messages::Handler recorded = Messages::setHandler({});
    Messages::setHandler([&](const Messages::Box &box) {
        if (wizard.progressDialog())
            ++whileCollecting;
        return recorded(box);
    });
    next(wizard, 1);
    // The box is posted for after the collect, so the counting handler has to stay in place until
    // the posted events have run.
    QVERIFY(FramorTest::waitForPosted());
    Messages::setHandler(recorded);
    Material::setStatementLimitForTests(0);
    QCOMPARE(whileCollecting, 0);
    QCOMPARE(boxes.summary(), QStringList{FramorTest::partsStopBox(FramorTest::partsInsert())});
    // The stopped inserts do not hold the wizard back: it still moves on to the next page.
    QCOMPARE(wizard.steps()->currentIndex(), 1);
}

void TestWizard::deletedWindowSkipped()
{
    MessageRecorder boxes;
    CalcParts wizard;
    wizard.setWindows({&m_w1->window, &m_w2->window, &m_w3->window});
    choose(wizard, {"W1", "W3"});
    // The window dies after it was chosen but before the run. The wizard keeps its name in
    // windowNames(), yet must neither touch the window nor list it in the report.
    m_w3.reset();
    next(wizard, 3);
    QVERIFY(wizard.reportView());
    QCOMPARE(wizard.windowNames(), (QStringList{"W1", "W3"}));
    QCOMPARE(wizard.reportView()->windows(), QList<Window *>{&m_w1->window});
    QCOMPARE(scalar("select count(*) from parts where windowID = 'W3'"), 0);
    QVERIFY(scalar("select count(*) from parts where windowID = 'W1'") > 0);
}

void TestWizard::settingsStored_data()
{
    // Both ways of closing the wizard have to store the settings.
    QTest::addColumn<bool>("titleBar");
    QTest::newRow("close button") << false;
    QTest::newRow("title bar") << true;
}

void TestWizard::settingsStored()
{
    QFETCH(bool, titleBar);
    {
        CalcParts wizard;
        // This is the default, which shows only while nothing is stored; the clear() at the end of
        // the test keeps it so for the next row.
        QCOMPARE(wizard.minStock()->value(), 7315.2);
        wizard.show();
        wizard.minStock()->setValue(6000);
        wizard.maxStock()->setValue(8000);
        wizard.incStock()->setValue(100);
        if (titleBar)
            wizard.close();
        else
            wizard.closeButton()->click();
        QVERIFY(!wizard.isVisible());
    }
    // Reads the store directly, after the block has destroyed the first wizard, so the value can't
    // come from a live widget. The second wizard then shows that the values are also loaded again.
    QSettings settings("framor", "user");
    QCOMPARE(settings.value("setting/minStock").toDouble(), 6000.0);
    CalcParts again;
    QCOMPARE(again.minStock()->value(), 6000.0);
    QCOMPARE(again.maxStock()->value(), 8000.0);
    QCOMPARE(again.incStock()->value(), 100.0);
    settings.clear();
}

// The stock lengths of the custom stock page show whole in their fields, in both units, at the
// size the wizard opens with: an estimator must not read 7315.2 mm as 315.2.
void TestWizard::stockLengthsShowWhole_data()
{
    QTest::addColumn<bool>("metric");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("bound");
    // The defaults are whole inches: 7315.2 / 25.4 = 288, 76.2 / 25.4 = 3 and 9144 / 25.4 = 360.
    // The last two rows try longer texts.
    QTest::newRow("metric, the defaults") << true << 7315.2 << 76.2 << 9144.0;
    QTest::newRow("imperial, the defaults") << false << 7315.2 << 76.2 << 9144.0;
    QTest::newRow("metric, long fractions") << true << 12345.6789 << 0.03125 << 99999.99;
    QTest::newRow("imperial, long lengths") << false << 25399.2 << 25.4 << 99999.0;
}

void TestWizard::stockLengthsShowWhole()
{
    QFETCH(bool, metric);
    QFETCH(double, first);
    QFETCH(double, step);
    QFETCH(double, bound);
    CalcParts wizard;
    wizard.minStock()->setValue(first);
    wizard.incStock()->setValue(step);
    wizard.maxStock()->setValue(bound);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    // The size is taken before the page and the unit change and compared afterwards, so the fields
    // can't pass by making the wizard grow.
    const QSize size = wizard.size();
    // Goes straight to the custom stock page without a run. Fields on a page that is not current
    // count as invisible and would be skipped below.
    wizard.steps()->setCurrentIndex(2);
    if (metric)
        wizard.metricBox()->click();
    QCoreApplication::processEvents();
    QCOMPARE(wizard.size(), size);
    for (MeasureWidget *length : {wizard.minStock(), wizard.incStock(), wizard.maxStock()}) {
        QCOMPARE(length->isMetric(), metric);
        for (QLineEdit *field : length->findChildren<QLineEdit *>()) {
            if (!field->isVisible())
                continue;
            // The room the line edit gives its text: its contents less the margin each side.
            QStyleOptionFrame option;
            option.initFrom(field);
            // initFrom() knows nothing of the frame, and the style needs its width to work out the
            // contents rectangle.
            option.lineWidth = field->hasFrame() ? 1 : 0;
            const QRect contents =
                field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
            const QMargins margins = field->textMargins();
            // With contents 80 wide and no text margins the room is 80 - 4 = 76, so a text that
            // needs 77 fails.
            const int room = contents.width() - margins.left() - margins.right() - 2 * 2;
            const int needed = field->fontMetrics().horizontalAdvance(field->text());
            QVERIFY2(needed <= room, qPrintable(QStringLiteral("%1: \"%2\" needs %3 of %4 px")
                                                    .arg(length->objectName(), field->text())
                                                    .arg(needed)
                                                    .arg(room)));
        }
    }
}

void TestWizard::mainWindowKeepsOne()
{
    // Held by pointer so that the test can destroy the main window before it ends and see what
    // becomes of the wizard.
    auto framor = std::make_unique<Framor>();
    framor->partsReport();
    QPointer<CalcParts> first = framor->partsWizard();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    framor->partsReport();
    // The QPointer turns null when its object is deleted: asking for the report again while the
    // wizard is idle replaces it with a new one.
    QVERIFY(!first);
    QPointer<CalcParts> second = framor->partsWizard();
    QVERIFY(second);

    // Parts Report during a collect only raises the running wizard.
    second->setWindows({&m_w1->window});
    choose(*second, {"W1"});
    bool fired = false;
    // Fires inside the click below, during the collect. Replacing the wizard at that moment would
    // delete it while its own code is running.
    QTimer::singleShot(0, second, [&] {
        fired = true;
        QVERIFY(second->isRunning());
        framor->partsReport();
    });
    second->nextButton()->click();
    // Checks inside the lambda prove nothing if it never ran, so this makes sure that it did.
    QVERIFY(fired);
    QVERIFY(second);
    QCOMPARE(framor->partsWizard(), second.data());
    QCOMPARE(second->steps()->currentIndex(), 1);

    framor.reset();
    // The wizard does not outlive the main window that opened it.
    QVERIFY(!second);
}

FRAMOR_TEST_MAIN(TestWizard)
#include "tst_wizard.moc"
