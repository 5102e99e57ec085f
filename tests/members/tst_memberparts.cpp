/*
 * Checks the rows that window members write into the `parts` table of the material database and
 * the tables a parts viewer shows for one member. The tests run the whole window's list, one
 * member's display or a single insert step, then compare sorted text rows, so the order of
 * insertion plays no part in most of them. Several rework the database first, with a view in place
 * of a table or a trigger on `parts`, to make a statement fail or never end, and then count the
 * message boxes. The database is shared by the fixture, the member code and the queries here, so
 * it has to be loaded and reworked before the parts are made.
 */
#include "core/Failures.h"
#include "tests/support/Catalogue.h"
#include "tests/support/MemberFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include "core/NumberFormat.h"
#include "scene/Material.h"
#include "scene/PartsTable.h"
#include "scene/PartsView.h"
#include "tests/support/WaitFor.h"

#include <QTableWidget>

#include <QSqlError>
#include <QSqlQuery>

using FramorTest::MessageRecorder;

namespace {

// Every row of `parts` as "role: partnum length count [extension]", sorted (a multiset).
QStringList partRows(const MemberFixture *fixture = nullptr)
{
    // With a fixture, the stored section name is turned into a role such as "Head", so the
    // expected rows need not know the names members were given; without one the stored name is
    // kept. A head piece reads `Head: P-HEAD 950 1 "HHLR L-J1"`, length before count.
    QStringList rows;
    QSqlQuery q(materialDatabase());
    q.exec("select section_name, partnum, length, count, extension, jobID, windowID from parts");
    while (q.next()) {
        QString row = (fixture ? fixture->roleOf(q.value(0).toString()) : q.value(0).toString()) +
                      ": " + q.value(1).toString() + " " + formatGeneral(q.value(2).toDouble()) +
                      " " + q.value(3).toString();
        const QString extension = q.value(4).toString();
        if (!extension.isEmpty())
            row += " \"" + extension + "\"";
        // A row under another job or window is marked, not skipped, so it can match no expected
        // row and shows up in the failed comparison.
        if (q.value(5).toInt() != 7 || q.value(6).toString() != "W1")
            row += " (wrong job or window)";
        rows << row;
    }
    rows.sort();
    return rows;
}

// Puts the role before each row and writes a row ending in " x2" twice without that ending: "ANG-1
// 50.8 1 x2" for Head gives two rows "Head: ANG-1 50.8 1". The mark means two separate database
// rows, not a count of 2.
QStringList expand(const QString &role, const QStringList &rows)
{
    QStringList out;
    for (const QString &row : rows) {
        const int times = row.endsWith(" x2") ? 2 : 1;
        for (int i = 0; i < times; ++i)
            out << role + ": " + (times == 2 ? row.chopped(3) : row);
    }
    return out;
}

// The full list for the fixture's window. The mullion splits the head into two 950 pieces, each
// with the extension of its own end, while the sill is a single 1903 piece that carries both:
// "R-J" and "L-J" run together in "HSLR R-JL-J". Sorted like `partRows`, so the two lists compare
// directly.
QStringList expectedRows()
{
    QStringList rows;
    for (const char *jamb : {"JambL", "JambR"})
        rows += expand(jamb, {"P-JAMB 2000 1 \"J \"", "joint 0 0", "anchor 0 0"});
    rows +=
        expand("Head", {"SCR-8 0 4", "GSK-1 0 6", "P-HEAD 950 1 \"HHLR L-J1\"",
                        "P-HEAD 950 1 \"HHLR R-J1\"", "P-STOP 944 1 \"HHLR L-J1\"",
                        "P-STOP 944 1 \"HHLR R-J1\"", "joint 0 2", "anchor 0 1", "ANG-1 50.8 1 x2",
                        "TRIM-1 955 1 \"HHLR \" x2", "SCR-10 0 2 x2", "BLK-1 0 3"});
    rows += expand("Sill",
                   {"P-SILL 1903 1 \"HSLR R-JL-J\"", "joint 0 2", "anchor 0 0", "SCR-10 0 1 x2"});
    rows +=
        expand("VM", {"P-VM 1897 1 \"VMTB R-SL-H\"", "joint 0 2", "anchor 0 0", "CLIP-1 0 2 x2"});
    rows += expand("Transom", {"P-HM 923.4 1 \"HMLR R-VL-J\"", "joint 0 2", "anchor 0 0",
                               "CLIP-2 0 1 x2", "SEAL-E 905 1 \"HMLR \" x2"});
    rows.sort();
    return rows;
}

// Leaves the table empty, so that a second run is compared by its own rows alone.
void clearParts()
{
    QSqlQuery(materialDatabase()).exec("delete from parts");
}

// The rows of a viewer's table as "partnum count length", sorted.
QStringList viewerRows(QTableWidget *table)
{
    // Columns 1, 3 and 4 are read, which puts the count before the length, the reverse of
    // `partRows`: "P-HEAD 1 950" here is "P-HEAD 950 1" there. Rows must have an item in all three
    // columns.
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r)
        rows << table->item(r, 1)->text() + " " + table->item(r, 3)->text() + " " +
                    table->item(r, 4)->text();
    rows.sort();
    return rows;
}

// Makes the head's main set give its cut lengths through `value` (an SQL expression of the
// set line's own `value`), and every other set line what it holds.
bool reworkHeadSetValue(const QString &value, QString *error)
{
    // The table is renamed and a view takes its old name, so the member code's selects run
    // unchanged but read through the `case`. `value` goes into the SQL as it stands and is
    // evaluated only for the matching line. `forever` is a recursion without end; creating it runs
    // nothing, and only a `value` that counts it never finishes.
    return FramorTest::execMaterial("alter table assemblyset rename to assemblyset_given",
                                    error) &&
           FramorTest::execMaterial(
               "create view if not exists forever as with recursive c(n) as (select 1 union all "
               "select n + 1 from c) select n from c",
               error) &&
           FramorTest::execMaterial(
               "create view assemblyset as select refid, partnum, supplier, case when refid = "
               "'SUP|HEAD-SET' and calctype = 'Offset from DLO' then " +
                   value + " else value end as value, calctype from assemblyset_given",
               error);
}

} // namespace

class MemberPartsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and again for each data row, so a renamed table or a trigger
    // made by one test is followed by a fresh load of the catalogue.
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
    }

    void elevation_data()
    {
        QTest::addColumn<bool>("gridFirst");
        QTest::newRow("grid line linked last") << false;
        QTest::newRow("grid line linked first") << true;
    }
    // Both data rows are held to the same expected list: the order in which the grid line was
    // linked must not alter ends, positions or parts.
    void elevation()
    {
        QFETCH(bool, gridFirst);
        MemberFixture f(gridFirst);
        // The lower end is the one at the smaller coordinate: left for the head, top for the
        // mullion. The transom runs from the left jamb's inner face at 50 to the mullion at 975,
        // hence 925.
        QCOMPARE(f.head->lowerEnd(), f.jambL);
        QCOMPARE(f.head->upperEnd(), f.jambR);
        QCOMPARE(f.vm->lowerEnd(), f.head);
        QCOMPARE(f.vm->upperEnd(), f.sill);
        QCOMPARE(f.transom->upperEnd(), f.vm);
        QCOMPARE(f.vm->pos(), QPointF(975, 50));
        QCOMPARE(f.vm->length(), 1900.0);
        QCOMPARE(f.transom->length(), 925.0);

        f.window.partsList();
        const QStringList first = partRows(&f);
        QCOMPARE(first, expectedRows());
        clearParts();
        f.window.partsList(); // the same rows on every run
        QCOMPARE(partRows(&f), first);
    }

    // P-STOP is cut 6 mm shorter than P-HEAD. In metric, 99.49 gives 99 and 93, and 100.5 gives
    // 101 and 95. In imperial, 500 mm becomes 19 11/16 in, which is 500.0625 mm, and the stop
    // 494.0625. At 6.4 the stop would be under 1 mm, so only the head row is left. Three frames
    // give three rows with count 1, not one row with count 3.
    void lengths_data()
    {
        QTest::addColumn<bool>("metric");
        QTest::addColumn<int>("frames");
        QTest::addColumn<qreal>("length");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("imperial 500 mm")
            << false << 1 << 500.0 << QStringList{"P-HEAD 500.062 1", "P-STOP 494.062 1"};
        QTest::newRow("metric 99.49")
            << true << 1 << 99.49 << QStringList{"P-HEAD 99 1", "P-STOP 93 1"};
        QTest::newRow("metric 100.5")
            << true << 1 << 100.5 << QStringList{"P-HEAD 101 1", "P-STOP 95 1"};
        QTest::newRow("exactly 1 mm is kept")
            << true << 1 << 7.0 << QStringList{"P-HEAD 7 1", "P-STOP 1 1"};
        QTest::newRow("below 1 mm is dropped") << true << 1 << 6.4 << QStringList{"P-HEAD 6 1"};
        QTest::newRow("three frames")
            << true << 3 << 1000.0
            << QStringList{"P-HEAD 1000 1", "P-HEAD 1000 1", "P-HEAD 1000 1",
                           "P-STOP 994 1",  "P-STOP 994 1",  "P-STOP 994 1"};
    }
    void lengths()
    {
        QFETCH(bool, metric);
        QFETCH(int, frames);
        QFETCH(qreal, length);
        QFETCH(QStringList, rows);
        // A lone head without a fixture: it joins nothing, so the extension is the bare "HH " with
        // no end names after it.
        Window window;
        window.setSeriesName("S100");
        window.setMetric(metric);
        window.setCount(frames);
        HMullion *head = makeHMullion(&window, "Head", "HEAD-1", QPointF(0, 0), length);
        head->setNAME("H");
        Failures failures;
        head->insertSetLengthParts("Any Direction", head, "HEAD-SET", failures);
        QVERIFY(failures.isEmpty());
        QStringList expected;
        for (const QString &row : rows)
            expected << "H: " + row + " \"HH \"";
        QSqlQuery q(materialDatabase());
        QStringList got;
        q.exec("select section_name, partnum, length, count, extension from parts");
        while (q.next())
            got << q.value(0).toString() + ": " + q.value(1).toString() + " " +
                       formatGeneral(q.value(2).toDouble()) + " " + q.value(3).toString() + " \"" +
                       q.value(4).toString() + "\"";
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
    }

    // Joint and anchor rows grow by count, unlike cut pieces, which repeat as rows: the head's 2
    // joints and 1 anchor for one frame become 4 and 2 for two frames. Read in rowid order, so the
    // joint must be inserted first.
    void jointsScaleWithFrames()
    {
        MemberFixture f(false, true, 2);
        f.head->insertJointPrep();
        f.head->insertAnchorPrep();
        QSqlQuery q(materialDatabase());
        q.exec("select partnum, count, category, description, supplier from parts order by rowid");
        QStringList got;
        while (q.next())
            got << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               q.value(3).toString(), q.value(4).toString()}
                       .join('|');
        QCOMPARE(got, (QStringList{"joint|4|Joint|Joint Prep|", "anchor|2|Anchor|Anchor Prep|"}));
    }

    void failingInsertEndsOnlyItsStep()
    {
        MemberFixture f;
        QString error;
        QVERIFY2(FramorTest::execMaterial(
                     "create trigger no_stop before insert on parts when new.partnum = 'P-STOP' "
                     "begin select raise(abort, 'P-STOP refused'); end",
                     &error),
                 qPrintable(error));
        // The abort undoes only the refused insert, so the P-HEAD row written just before it
        // stays. The step stops there and never tries the second stop piece, which is why one box
        // is expected and not two.
        FramorTest::MessageRecorder boxes;
        FramorTest::calcParts(f.head);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("Database Error:"));
        QVERIFY(boxes.last().text.contains("P-STOP refused"));
        const QStringList rows = partRows(&f);
        // The main part's cut step ends at the refused part; later steps go on.
        QVERIFY(rows.contains("Head: P-HEAD 950 1 \"HHLR L-J1\""));
        QVERIFY(!rows.join('\n').contains("P-STOP"));
        QVERIFY(rows.contains("Head: joint 0 2"));
        QVERIFY(rows.contains("Head: BLK-1 0 3"));
        QCOMPARE(rows.count("Head: TRIM-1 955 1 \"HHLR \""), 2);
    }

    // A cut-length select that fails is told once, with the parts failures of the run, however
    // many pieces the member has (the head has two); the rest of the window's parts are there.
    void failingCutSelectIsTold()
    {
        MemberFixture f;
        QString error;
        QVERIFY2(reworkHeadSetValue("json('no number')", &error), qPrintable(error));
        // Runs the same select by hand to learn the database's own error text, which the box must
        // repeat. The error may come from `exec` or from the first `next`; an empty result would
        // pass that check too, so the text is then required not to be empty.
        QSqlQuery same(materialDatabase());
        QVERIFY(same.prepare(setProductSelect("Offset from DLO")));
        same.addBindValue("SUP|HEAD-SET");
        QVERIFY(!same.exec() || !same.next());
        const QString failure = Messages::excerpt(same.lastError().text());
        QVERIFY(!failure.isEmpty());
        // Ends the hand-run statement before the member code uses the same database.
        same.finish();

        MessageRecorder boxes;
        f.window.partsList();
        QCOMPARE(boxes.summary(), QStringList{"warning: Database Error: / " + failure});
        // Only the head's cut pieces depend on the failing select, so four rows go; its screws,
        // trims and joints stay. Removing rows keeps the sorted order.
        QStringList rows = expectedRows();
        rows.removeIf([](const QString &row) {
            return row.startsWith("Head: P-HEAD ") || row.startsWith("Head: P-STOP ");
        });
        QCOMPARE(partRows(&f), rows);
    }

    // A cut-length select stopped at the limit: one box where the parts failures are, and none
    // of the statement's own; a later run of the same select with other values runs.
    void stoppedCutSelect()
    {
        MemberFixture f;
        QString error;
        QVERIFY2(reworkHeadSetValue("value + (select count(*) from forever)", &error),
                 qPrintable(error));
        // The limit has to be in place before the run, as the reworked select never ends by
        // itself.
        Material::setStatementLimitForTests(300);
        MessageRecorder boxes;
        f.window.partsList();
        // Boxes may be posted rather than shown at once; waiting lets a surplus one arrive before
        // they are counted.
        QVERIFY(FramorTest::waitForPosted());
        QCOMPARE(boxes.summary(),
                 QStringList{FramorTest::partsStopBox(setProductSelect("Offset from DLO"))});

        // The sill and transom use the same select with another set, so the `case` passes their
        // values through without counting. Their lengths show that the stopped statement does not
        // block later ones.
        boxes.clear();
        f.sill->showParts();
        PartsView *viewer = f.window.partsView();
        QCOMPARE(viewerRows(viewer->mainParts()), QStringList{"P-SILL 1 1903"});
        f.transom->showParts();
        QCOMPARE(viewerRows(viewer->mainParts()), QStringList{"P-HM 1 923.4"});
        for (QTableWidget *end : {viewer->leftParts(), viewer->rightParts()})
            QCOMPARE(viewerRows(end), (QStringList{"CLIP-2 1 0", "SEAL-E 1 905"}));
        QVERIFY(FramorTest::waitForPosted());
        // The limit belongs to no window and would outlast this test, so it is put back to 0.
        Material::setStatementLimitForTests(0);
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.summary().join('\n')));
    }

    // A trigger on parts that never ends: one box for the whole run, whatever it inserts.
    void endlessPartsTrigger_data()
    {
        QTest::addColumn<bool>("wholeWindow");
        QTest::newRow("window's parts") << true;
        QTest::newRow("member's parts display") << false;
    }
    // Two frames make the head insert more rows, so a box for each stopped insert would show up as
    // extra entries in the summary.
    void endlessPartsTrigger()
    {
        QFETCH(bool, wholeWindow);
        MemberFixture f(false, true, 2);
        QString error;
        QVERIFY2(FramorTest::makeEndlessPartsTrigger(&error), qPrintable(error));
        Material::setStatementLimitForTests(300);
        MessageRecorder boxes;
        if (wholeWindow)
            f.window.partsList();
        else
            f.head->showParts();
        QVERIFY(FramorTest::waitForPosted());
        Material::setStatementLimitForTests(0);
        QCOMPARE(boxes.summary(),
                 QStringList{FramorTest::partsStopBox(FramorTest::partsInsert())});
    }

    void showParts()
    {
        MemberFixture f;
        const auto parts = viewerRows;
        f.head->showParts();
        PartsView *viewer = f.window.partsView();
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        // Pieces along the head are in the main table and those of its ends at the left or right;
        // joint and anchor rows appear in none of them. A horizontal member has nothing in the up
        // and down tables.
        QCOMPARE(parts(viewer->mainParts()),
                 (QStringList{"GSK-1 6 0", "P-HEAD 1 950", "P-HEAD 1 950", "P-STOP 1 944",
                              "P-STOP 1 944", "SCR-8 4 0"}));
        QCOMPARE(parts(viewer->rightParts()),
                 (QStringList{"ANG-1 1 50.8", "SCR-10 2 0", "TRIM-1 1 955", "TRIM-1 1 955"}));
        QCOMPARE(parts(viewer->leftParts()),
                 (QStringList{"ANG-1 1 50.8", "BLK-1 3 0", "SCR-10 2 0"}));
        QVERIFY(parts(viewer->upParts()).isEmpty());
        QVERIFY(parts(viewer->downParts()).isEmpty());
        // The display inserts into `parts` as well, as the endless trigger test shows, but must
        // leave no rows behind for the window's list.
        QVERIFY(partRows().isEmpty());

        f.jambL->showParts(); // a member without ends: empty connection tables
        QCOMPARE(parts(viewer->mainParts()), QStringList{"P-JAMB 1 2000"});
        for (QTableWidget *table :
             {viewer->leftParts(), viewer->rightParts(), viewer->upParts(), viewer->downParts()})
            QVERIFY(parts(table).isEmpty());
        QCOMPARE(f.window.partsView(), viewer); // one viewer per window
    }

    // The values behind the cut lengths above: the sill's 3.0 at the mullion takes 1900 to 1903. A
    // part number that is not the sill's own adds 0, and an unknown detail has width 0 instead of
    // failing. The stock limits are in millimetres: 6096 is 20 ft and 7315.2 is 24 ft.
    void offsets()
    {
        MemberFixture f;
        QCOMPARE(f.sill->connectedLengthOffset(f.vm, "P-SILL"), 3.0);
        QCOMPARE(f.sill->connectedLengthOffset(f.vm, "P-HEAD"), 0.0);
        QCOMPARE(f.vm->mainPartLength("SUP|VM1-SILL", "P-VM"), -1.5);
        QCOMPARE(f.head->nameExtension(f.jambL), QString("L-J1"));
        QCOMPARE(f.head->nameExtension(f.jambR), QString("R-J1"));
        QCOMPARE(f.sill->nameExtension(f.jambR), QString("R-J"));
        QCOMPARE(f.head->maxStockSize(), 6096.0);
        QCOMPARE(f.jambL->maxStockLength(), 7315.2);
        QCOMPARE(Mullion::assemblyWidth(&f.window, "Head", "HEAD-1"), 50.0);
        QCOMPARE(Mullion::assemblyWidth(&f.window, "Head", "NO-SUCH"), 0.0);
    }
};

FRAMOR_TEST_MAIN(MemberPartsTest)
#include "tst_memberparts.moc"
