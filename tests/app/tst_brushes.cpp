/*
 * Exercises the Brushes window, which shows the `brushes` table of the material database and
 * writes a pattern chosen from a list back to a detail's row. The helpers drive it through its
 * widgets: chooseRow() selects a detail, addChange() picks a pattern and clicks the button, and
 * stored() reads the database directly, apart from the window's model. Cell edits wait in that
 * model until the button submits them, so several tests compare the two.
 */
#include "tests/support/Catalogue.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include "app/Brushes.h"
#include "members/GridLine.h"
#include "members/Mullion.h"
#include "scene/Material.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTableView>

namespace {

// Aborts the run when the widget is absent, so callers can use the result without a null check.
template<typename T>
T *child(QWidget &window, const char *name)
{
    T *widget = window.findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no %s in Brushes", name);
    return widget;
}

// detail -> pattern as the database holds them, in row order.
QStringList stored(const QString &sql = QStringLiteral("select detail, brushstyle from brushes"))
{
    QStringList rows;
    QSqlQuery q(materialDatabase());
    // A failed query gives a marker row that equals no expected list, so it cannot be mistaken for
    // an empty table.
    if (!q.exec(sql))
        return {QStringLiteral("<query failed>")};
    while (q.next())
        rows << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    return rows;
}

// The row of `detail` in the window's model, or -1.
int rowOf(Brushes &window, const QString &detail, int column)
{
    // The column is a parameter because tableWithoutStyleColumn() puts the detail in column 1
    // instead of 0.
    QSqlTableModel *model = window.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, column).data().toString() == detail)
            return row;
    }
    return -1;
}

// As the user's click on a row of the table.
void chooseRow(Brushes &window, int row)
{
    auto *view = child<QTableView>(window, "brushes");
    view->setCurrentIndex(view->model()->index(row, 0));
}

// `pattern` should be one of the entries form() lists. Other text makes findText() return -1,
// which clears the list's choice before the click.
void addChange(Brushes &window, const QString &pattern)
{
    auto *list = child<QComboBox>(window, "newbrush");
    list->setCurrentIndex(list->findText(pattern));
    child<QPushButton>(window, "addbtn")->click();
}

} // namespace

class BrushesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Reloading the fixture before each test drops the edits, trigger and replaced table of the
    // one before. 'Spots' is no entry of the pattern list and serves the unknown-pattern row.
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
        QVERIFY(FramorTest::execMaterial(
            "insert into brushes values ('HM-1', 'BDiagPattern'), ('X-1', 'Spots')"));
    }

    void form()
    {
        Brushes window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Brushes"));
        QCOMPARE(window.size(), QSize(363, 267));
        auto *list = child<QComboBox>(window, "newbrush");
        QStringList entries;
        for (int i = 0; i < list->count(); ++i)
            entries << list->itemText(i);
        QCOMPARE(entries, QStringList({"CrossPattern", "BDiagPattern", "FDiagPattern",
                                       "DiagCrossPattern", "Dense7Pattern", "NoBrush"}));
        auto *view = child<QTableView>(window, "brushes");
        QVERIFY(view->alternatingRowColors());
        QVERIFY(!view->showGrid());
        QVERIFY(view->horizontalHeader()->stretchLastSection());
        // VM-1 from the fixture and the two rows init() inserts.
        QCOMPARE(view->model()->rowCount(), 3);
        // With manual submit a changed cell stays in the model until it is submitted, which both
        // cell edit tests depend on.
        QCOMPARE(window.model()->editStrategy(), QSqlTableModel::OnManualSubmit);
        QCOMPARE(window.styleColumn(), 1);
        // The window deletes itself when closed, so the tests that call close() create it with
        // new, while those that keep it on the stack leave it open.
        QVERIFY(window.testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!window.testAttribute(Qt::WA_QuitOnClose));
    }

    void choosingARowShowsItsPattern_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("shown");
        QTest::newRow("VM-1") << "VM-1"
                              << "Dense7Pattern";
        QTest::newRow("HM-1") << "HM-1"
                              << "BDiagPattern";
        QTest::newRow("unknown pattern") << "X-1"
                                         << "";
    }
    void choosingARowShowsItsPattern()
    {
        QFETCH(QString, detail);
        QFETCH(QString, shown);
        Brushes window;
        // Another row first, so that a list left as it was cannot pass.
        chooseRow(window, rowOf(window, detail == "HM-1" ? "VM-1" : "HM-1", 0));
        chooseRow(window, rowOf(window, detail, 0));
        auto *list = child<QComboBox>(window, "newbrush");
        QCOMPARE(list->currentText(), shown);
        // Ties index to text: for X-1 the index is -1 and the expected text empty, so both sides
        // are true. For known patterns both are false.
        QCOMPARE(list->currentIndex() == -1, shown.isEmpty());
    }

    void addChangeStoresThePattern()
    {
        {
            // The block destroys this window before the next opens, so `again` has to get its
            // pattern from the database.
            Brushes window;
            chooseRow(window, rowOf(window, "VM-1", 0));
            addChange(window, "FDiagPattern");
            QCOMPARE(stored(),
                     QStringList({"VM-1=FDiagPattern", "HM-1=BDiagPattern", "X-1=Spots"}));
            // The row stays chosen: a second change needs no new click.
            addChange(window, "CrossPattern");
            QCOMPARE(stored().value(0), QStringLiteral("VM-1=CrossPattern"));
            addChange(window, "FDiagPattern");
        }
        Brushes again;
        chooseRow(again, rowOf(again, "VM-1", 0));
        QCOMPARE(child<QComboBox>(again, "newbrush")->currentText(),
                 QStringLiteral("FDiagPattern"));
        // The drawing side reads the same change: the stored name comes back as the matching Qt
        // brush style.
        QCOMPARE(Mullion::brushForDetail("VM-1").style(), Qt::FDiagPattern);
    }

    void addChangeBeforeARowChangesNothing()
    {
        Brushes window;
        const QStringList before = stored();
        addChange(window, "CrossPattern");
        QCOMPARE(stored(), before);
    }

    void cellEditWithoutAddChangeIsDropped()
    {
        const QStringList before = stored();
        QPointer<Brushes> window = new Brushes;
        window->show();
        const int row = rowOf(*window, "HM-1", 0);
        // Changes the model's copy, with no submit to follow.
        QVERIFY(window->model()->setData(window->model()->index(row, 1), "CrossPattern"));
        window->close();
        // Deletion on close is posted as an event, and no event loop runs here to deliver it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
        QCOMPARE(stored(), before);
    }

    void cellEditGoesWithTheNextAddChange()
    {
        Brushes window;
        const int other = rowOf(window, "X-1", 0);
        QVERIFY(window.model()->setData(window.model()->index(other, 1), "NoBrush"));
        chooseRow(window, rowOf(window, "VM-1", 0));
        addChange(window, "DiagCrossPattern");
        // One click submits both pending rows: the edited X-1 and the chosen VM-1.
        QCOMPARE(stored(),
                 QStringList({"VM-1=DiagCrossPattern", "HM-1=BDiagPattern", "X-1=NoBrush"}));
    }

    void refusedWriteShowsTheStoredValue()
    {
        // Makes the database abort each update of the table with a known text, which the error box
        // must pass on.
        QVERIFY(FramorTest::execMaterial("create trigger keep before update on brushes begin "
                                         "select raise(abort, 'patterns are locked'); end"));
        Brushes window;
        const int row = rowOf(window, "VM-1", 0);
        chooseRow(window, row);
        FramorTest::MessageRecorder boxes;
        addChange(window, "CrossPattern");
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QStringLiteral("Database Error:"));
        QVERIFY2(boxes.last().text.contains(QLatin1String("patterns are locked")),
                 qPrintable(boxes.last().text));
        QCOMPARE(boxes.last().parent, &window);
        QCOMPARE(stored().value(0), QStringLiteral("VM-1=Dense7Pattern"));
        // After the refusal, model and list both return to the stored pattern instead of keeping
        // the rejected one.
        QCOMPARE(window.model()->index(row, 1).data().toString(), QStringLiteral("Dense7Pattern"));
        QCOMPARE(child<QComboBox>(window, "newbrush")->currentText(),
                 QStringLiteral("Dense7Pattern"));
    }

    void tableWithoutStyleColumn()
    {
        QVERIFY(FramorTest::execMaterial("drop table brushes"));
        // Neither column is called brushstyle, and the order is swapped, so the style column falls
        // to 0 and the detail is looked up in column 1.
        QVERIFY(FramorTest::execMaterial("create table brushes (pattern TEXT, detail TEXT)"));
        QVERIFY(FramorTest::execMaterial(
            "insert into brushes values ('BDiagPattern', 'VM-1'), ('CrossPattern', 'HM-1')"));
        Brushes window;
        QCOMPARE(window.styleColumn(), 0);
        chooseRow(window, rowOf(window, "HM-1", 1));
        QCOMPARE(child<QComboBox>(window, "newbrush")->currentText(),
                 QStringLiteral("CrossPattern"));
        addChange(window, "Dense7Pattern");
        // Selecting the detail first keeps the detail=pattern form of stored().
        QCOMPARE(stored("select detail, pattern from brushes"),
                 QStringList({"VM-1=BDiagPattern", "HM-1=Dense7Pattern"}));
    }

    void closeWithTheMainWindow()
    {
        QMainWindow main;
        main.show();
        QPointer<Brushes> first = new Brushes(&main);
        QPointer<Brushes> second = new Brushes(&main);
        first->show();
        second->show();
        QVERIFY(first->isWindow());
        QVERIFY(first->isVisible());
        QVERIFY(second->isVisible());
        main.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // `main` is still alive here, so the two windows went because they were closed, not
        // because their parent was destroyed.
        QVERIFY(first.isNull());
        QVERIFY(second.isNull());
    }
};

FRAMOR_TEST_MAIN(BrushesTest)
#include "tst_brushes.moc"
