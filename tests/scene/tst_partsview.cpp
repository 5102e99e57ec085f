/*
 * Checks the parts viewer against a real material database: rows are inserted into the parts
 * table, a view loads them into one of its five tables, and the cell texts are compared. The
 * catalogue is loaded afresh before each test, since the tests add and delete rows and one drops
 * the table. Units are set before loading, and loading replaces what the table held. The last test
 * follows the viewer's lifetime instead, from the first request by an item to the end of the
 * window that keeps it.
 */
#include "tests/support/Catalogue.h"
#include "tests/support/TestItem.h"
#include "tests/support/TestMain.h"

#include "scene/Material.h"
#include "scene/PartsView.h"
#include "scene/Window.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>

namespace {

// One record for insertPart. The sizes are QVariants so that a test can store a number, a NULL or
// a text in the same column. The first three members are the ones given in braces, as in {"P-1",
// 100.0, 0.0}; the rest keep their defaults.
struct Row
{
    QString partnum;
    QVariant length;
    QVariant width;
    QString supplier = QStringLiteral("SUP");
    QString description = QStringLiteral("Part");
    int count = 1;
};

// Returns false and fills *error only when the statement fails, so callers can pass one string
// through several calls.
bool insertPart(const Row &row, QString *error)
{
    QSqlQuery query(materialDatabase());
    query.prepare(QStringLiteral("insert into parts (supplier, partnum, description, count, "
                                 "length, width) values (?, ?, ?, ?, ?, ?)"));
    // The placeholders are positional: the values must be added in the order of the column list
    // above.
    query.addBindValue(row.supplier);
    query.addBindValue(row.partnum);
    query.addBindValue(row.description);
    query.addBindValue(row.count);
    query.addBindValue(row.length);
    query.addBindValue(row.width);
    if (query.exec())
        return true;
    *error = query.lastError().text();
    return false;
}

// Adds `count` parts from number `first` on, each 100 times its number long and without width:
// (21, 3) gives P-21 to P-23 with lengths 2100 to 2300. Stops at the first failure, leaving the
// rows already added.
bool insertNumbered(int first, int count, QString *error)
{
    for (int i = first; i < first + count; ++i) {
        if (!insertPart({QStringLiteral("P-%1").arg(i), 100.0 * i, 0.0}, error))
            return false;
    }
    return true;
}

QStringList column(const QTableWidget *table, int index)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *item = table->item(row, index);
        texts << (item ? item->text() : QStringLiteral("<none>"));
    }
    return texts;
}

// A null that still has the type double; it is bound as SQL NULL, unlike 0.0 or an empty text.
const QVariant nullWidth = QVariant(QMetaType::fromType<double>());

} // namespace

class PartsViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestItem::registerKind(); }
    // Runs before each data row as well, not just once for each test. rowText relies on that: it
    // adds one part and expects exactly one in the table.
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue(QStringLiteral("catalogue.sql"), &error),
                 qPrintable(error));
    }

    void form()
    {
        PartsView view;
        QCOMPARE(view.objectName(), QString("PartsViewClass"));
        QCOMPARE(view.windowTitle(), QString("PartsView"));
        QCOMPARE(view.size(), QSize(661, 371));
        QVERIFY(!view.isMetric());

        auto *tabs = view.findChild<QTabWidget *>("tabWidget");
        QVERIFY(tabs);
        QCOMPARE(tabs->currentIndex(), 0);
        const QStringList pages = {"tab", "tab_2", "tab_3", "tab_4", "tab_5"};
        const QStringList titles = {"Main Part", "Left Connection", "Right Connection",
                                    "Top Connection", "Bottom Connection"};
        // These lists run in parallel: index i is the same page in the names, titles, accessors
        // and table names. A new page needs an entry in each of them, at the same place.
        const QList<QTableWidget *> tables = {view.mainParts(), view.leftParts(),
                                              view.rightParts(), view.upParts(), view.downParts()};
        const QStringList tableNames = {"mainParts", "leftParts", "rightParts", "upParts",
                                        "downParts"};
        const QStringList headings = {"Supplier", "Part", "Description", "Count", "Length"};
        QCOMPARE(tabs->count(), pages.size());
        for (int i = 0; i < pages.size(); ++i) {
            QCOMPARE(tabs->widget(i)->objectName(), pages.at(i));
            QCOMPARE(tabs->tabText(i), titles.at(i));
            QTableWidget *table = tables.at(i);
            QCOMPARE(table->objectName(), tableNames.at(i));
            // Ties the accessor to its page, so two accessors that were swapped would be noticed.
            QCOMPARE(table->parentWidget(), tabs->widget(i));
            QCOMPARE(table->columnCount(), headings.size());
            for (int c = 0; c < headings.size(); ++c)
                QCOMPARE(table->horizontalHeaderItem(c)->text(), headings.at(c));
            QVERIFY(table->horizontalHeader()->stretchLastSection());
            QCOMPARE(table->horizontalHeader()->sectionResizeMode(0),
                     QHeaderView::ResizeToContents);
        }

        auto *ok = view.findChild<QPushButton *>("pushButton");
        QVERIFY(ok);
        QCOMPARE(ok->text(), QString("Ok"));
        view.show();
        QVERIFY(view.isVisible());
        // Ok has to close the window without any further connection made by the caller.
        ok->click();
        QVERIFY(!view.isVisible());
    }

    void rowText_data()
    {
        QTest::addColumn<bool>("metric");
        QTest::addColumn<QVariant>("length");
        QTest::addColumn<QVariant>("width");
        QTest::addColumn<QString>("text");
        QTest::newRow("glass metric")
            << true << QVariant(1200.0) << QVariant(762.0) << "762 x 1200";
        // 762 / 25.4 is 30 inches. 1200 / 25.4 is 47.244, and the nearest sixteenth is 4/16,
        // written in lowest terms as 1/4. Width comes before length.
        QTest::newRow("glass imperial")
            << false << QVariant(1200.0) << QVariant(762.0) << "30\" x 47 1/4\"";
        // A width of 0 means a part with a length only. 2500 / 25.4 is 98.425, and 0.425 is
        // nearest to 7/16.
        QTest::newRow("profile imperial")
            << false << QVariant(2500.0) << QVariant(0.0) << "98 7/16\"";
        QTest::newRow("profile metric") << true << QVariant(2500.0) << QVariant(0.0) << "2500";
        QTest::newRow("null width imperial")
            << false << QVariant(2500.0) << nullWidth << "98 7/16\"";
        // An empty text in the width column counts as no width, just as 0 and NULL do.
        QTest::newRow("empty width metric") << true << QVariant(2500.0) << QVariant("") << "2500";
        // Metric sizes have six significant digits, so the last 5 of 500.0625 is lost.
        QTest::newRow("six digits") << true << QVariant(500.0625) << nullWidth << "500.062";
        QTest::newRow("fractional width")
            << true << QVariant(944.0) << QVariant(12.34567) << "12.3457 x 944";
        QTest::newRow("count only") << false << QVariant(0.0) << nullWidth << "0\"";
        QTest::newRow("count only metric") << true << QVariant(0.0) << nullWidth << "0";
        // The width alone decides on the two-part form; a length of 0 is still written after it.
        QTest::newRow("glass of no length")
            << false << QVariant(0.0) << QVariant(762.0) << "30\" x 0\"";
    }
    void rowText()
    {
        QFETCH(bool, metric);
        QFETCH(QVariant, length);
        QFETCH(QVariant, width);
        QFETCH(QString, text);
        Row row{QStringLiteral("P-1"), length, width};
        row.supplier = QStringLiteral("GLS");
        row.description = QStringLiteral("Sealed unit");
        row.count = 4;
        QString error;
        QVERIFY2(insertPart(row, &error), qPrintable(error));

        PartsView view;
        // Set before loading, because the unit goes into the cell texts as they are made.
        view.setMetric(metric);
        QCOMPARE(view.isMetric(), metric);
        view.loadParts(view.upParts());
        QTableWidget *table = view.upParts();
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(column(table, 0), QStringList{"GLS"});
        QCOMPARE(column(table, 1), QStringList{"P-1"});
        QCOMPARE(column(table, 2), QStringList{"Sealed unit"});
        QCOMPARE(column(table, 3), QStringList{"4"});
        QCOMPARE(column(table, 4), QStringList{text});
        // Loading fills the table it is given and leaves the others alone.
        QCOMPARE(view.mainParts()->rowCount(), 0);
    }

    void leavesOutJointsAndAnchors_data()
    {
        QTest::addColumn<QStringList>("partnums");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("only joints and anchors")
            << QStringList{"joint", "anchor", "joint"} << QStringList();
        QTest::newRow("mixed") << QStringList{"joint", "P-A", "anchor", "P-B"}
                               << QStringList{"P-A", "P-B"};
        // The names are left out only in this exact lower-case spelling.
        QTest::newRow("case matters")
            << QStringList{"Joint", "ANCHOR"} << QStringList{"Joint", "ANCHOR"};
    }
    void leavesOutJointsAndAnchors()
    {
        QFETCH(QStringList, partnums);
        QFETCH(QStringList, listed);
        QString error;
        for (const QString &partnum : partnums)
            QVERIFY2(insertPart({partnum, 0.0, 0.0}, &error), qPrintable(error));
        PartsView view;
        view.loadParts(view.mainParts());
        // The listed parts also keep the order in which they were inserted.
        QCOMPARE(column(view.mainParts(), 1), listed);
    }

    void reloadKeepsOnlyNewRows()
    {
        QString error;
        QVERIFY2(insertNumbered(1, 10, &error), qPrintable(error));
        PartsView view;
        view.setMetric(true);
        view.loadParts(view.leftParts());
        QCOMPARE(view.leftParts()->rowCount(), 10);

        QVERIFY2(FramorTest::execMaterial(QStringLiteral("delete from parts"), &error),
                 qPrintable(error));
        // Fewer rows than before, and different ones: leftover rows would show in the count, and
        // stale cells in the texts.
        QVERIFY2(insertNumbered(21, 3, &error), qPrintable(error));
        view.loadParts(view.leftParts());
        QCOMPARE(view.leftParts()->rowCount(), 3);
        QCOMPARE(column(view.leftParts(), 1), (QStringList{"P-21", "P-22", "P-23"}));
        QCOMPARE(column(view.leftParts(), 4), (QStringList{"2100", "2200", "2300"}));
    }

    void failingStatementLeavesTableEmpty()
    {
        QString error;
        QVERIFY2(insertNumbered(1, 5, &error), qPrintable(error));
        PartsView view;
        view.loadParts(view.downParts());
        QCOMPARE(view.downParts()->rowCount(), 5);

        QVERIFY2(FramorTest::execMaterial(QStringLiteral("drop table parts"), &error),
                 qPrintable(error));
        // The five rows from the first load must go even though the new statement fails; a viewer
        // showing parts that can no longer be read would mislead.
        view.loadParts(view.downParts());
        QCOMPARE(view.downParts()->rowCount(), 0);
    }

    void windowKeepsOneViewer()
    {
        // A QPointer turns null when its object is deleted, which is how this test sees who
        // deletes the viewer and when. It is declared outside the inner block so that it outlives
        // the window.
        QPointer<PartsView> viewer;
        {
            Window window;
            auto *first = new TestItem(&window);
            auto *second = new TestItem(&window);
            QVERIFY(!window.partsView());

            // The viewer is made on first use; until then the window has none.
            first->showParts();
            viewer = window.partsView();
            QVERIFY(viewer);
            // Without a parent, Qt's object tree will not delete the viewer, so the window has to
            // do it.
            QVERIFY(!viewer->parent());
            QVERIFY(viewer->isVisible());

            viewer->hide();
            // Another item of the same window brings back the hidden viewer instead of making its
            // own.
            second->showParts();
            QCOMPARE(window.partsView(), viewer.data());
            QVERIFY(viewer->isVisible());

            // Watches the old viewer separately, because `viewer` is pointed at the new one below.
            QPointer<PartsView> replaced = viewer;
            window.setPartsView(new PartsView);
            QVERIFY(!replaced);
            viewer = window.partsView();
        }
        // The window's destructor has run at the end of the block and must have taken the viewer
        // with it.
        QVERIFY(!viewer);
    }
};

FRAMOR_TEST_MAIN(PartsViewTest)
#include "tst_partsview.moc"
