/*
 * Checks the rows a glass pane writes to the parts table, the offsets and names behind them, and
 * the message boxes shown when a lookup or insert fails. Each run reloads a fixture catalogue into
 * the material database and replaces the current job, and both are shared by the fixtures, the SQL
 * helpers and the code under test. A typical test builds a GlassFixture, adjusts catalogue or
 * neighbours by SQL or setters, calculates the parts, then compares the table with rows spelled
 * out from a compact notation. Rows left by an earlier calculation would be counted too, so tests
 * that calculate directly call clearParts() first.
 */
#include "core/Failures.h"
#include "tests/infills/GlassFixture.h"
#include "tests/support/Catalogue.h"
#include "tests/support/MemberFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include "service/Job.h"
#include "core/NumberFormat.h"
#include "scene/Material.h"

#include <QSqlQuery>

namespace {

// A part number missing from the map yields a Product with two null pointers, which fromUtf8 turns
// into empty strings, so the expected row then has empty category and description fields rather
// than "NULL".
struct Product
{
    const char *category;
    const char *description;
};

// The products of glass.sql the pane's rows name.
const QMap<QString, Product> &products()
{
    static const QMap<QString, Product> map{
        {"GL-1", {"Glass", "Clear glass 6 mm"}},  {"SB-1", {"Hardware", "Setting block"}},
        {"CLIP-9", {"Hardware", "Glazing clip"}}, {"GSKT-S", {"Seals", "Sill gasket"}},
        {"WEEP-1", {"Hardware", "Weep cover"}},   {"BEAD-S", {"Aluminum", "Sill bead"}},
        {"BEAD-H", {"Aluminum", "Head bead"}},    {"BEAD-J", {"Aluminum", "Jamb bead"}},
        {"SCR-8", {"Screws", "Screw #8"}},        {"GSKT-J", {"Seals", "Jamb gasket"}},
        {"ANCH-1", {"Hardware", "Glass anchor"}},
    };
    return map;
}

// A row of the pane "P" in window W1 of job 7, supplier SUP, from "part|length|count" or
// "part|length|count|width[|product]" (a sized row; the product when the part number is a
// label); "3*" in front repeats it.
QStringList expand(const QStringList &compact)
{
    // "GL-1:U-HD-S|1022|1|625" becomes "P|GL-1:U-HD-S|7|W1|1022|1|625|SUP|Glass|Clear glass 6
    // mm|NULL". A spec needs at least its first three fields, as they are read without a size
    // check.
    QStringList rows;
    for (QString spec : compact) {
        // The repeat makes separate rows and leaves the count alone: "3*SB-1|0|2" stands for three
        // rows of count 2, not for one row of count 6.
        int times = 1;
        if (spec.contains(QLatin1Char('*'))) {
            times = spec.section(QLatin1Char('*'), 0, 0).toInt();
            spec = spec.section(QLatin1Char('*'), 1);
        }
        const QStringList f = spec.split(QLatin1Char('|'));
        const QString width = f.size() > 3 ? f.at(3) : QStringLiteral("NULL");
        // Without a fifth field the product is the part number up to the colon, so "GL-1:U-HD-S"
        // looks up GL-1. "Type A:U-HD-S" would look up "Type A", which the map lacks, hence the
        // explicit product.
        const QString product = f.size() > 4 ? f.at(4) : f.at(0).section(QLatin1Char(':'), 0, 0);
        const Product p = products().value(product);
        const QString row = QStringList{"P",
                                        f.at(0),
                                        "7",
                                        "W1",
                                        f.at(1),
                                        f.at(2),
                                        width,
                                        "SUP",
                                        QString::fromUtf8(p.category),
                                        QString::fromUtf8(p.description),
                                        "NULL"}
                                .join(QLatin1Char('|'));
        for (int i = 0; i < times; ++i)
            rows << row;
    }
    return rows;
}

// The pane measures 600 by 1000. The glass length is 1000 plus 12.7 at the head and 9.6 at the
// sill, 1022.3, written as 1022 in metric. The other two parts get 12.7 at both ends, 1025.4,
// written as 1025.
const QStringList sizedRows{"GL-1:U-HD-S|1022|1|625", "SB-1:U-HD-S|1025|1|625",
                            "CLIP-9:U-HD-S|1025|1|625"};
const QStringList mainSetRows{"SB-1|0|2", "CLIP-9|0|3"};
const QStringList downRows{"GSKT-S|0|2", "WEEP-1|0|2", "BEAD-S|603|1"};
const QStringList upRows{"BEAD-H|606|1", "SCR-8|0|4"};
const QStringList leftRows{"ANCH-1|150|1", "BEAD-J|1004|1", "SCR-8|0|2", "GSKT-J|0|3"};
const QStringList rightRows{"ANCH-1|150|1", "BEAD-J|1004|1"};
// These lists are initialised in the order they stand, so this sum has to stay below its parts;
// placed above them it would join empty lists. ANCH-1 and BEAD-J occur twice with equal text, once
// for each jamb, and both copies are expected.
const QStringList allRows = sizedRows + mainSetRows + downRows + upRows + leftRows + rightRows;

// A Sill row in this window and one in another, for the shortening.
const QStringList sillCovers{
    "insert into parts (section_name, partnum, jobID, windowID, length, count) "
    "values ('Sill', 'CVR-S', 7, 'W1', 1200, 1)",
    "insert into parts (section_name, partnum, jobID, windowID, length, count) "
    "values ('Sill', 'CVR-S', 7, 'W2', 1200, 1)"};
// The eleven fields follow the order that expand() uses. Columns the insert left out read as
// "NULL", and only the length differs from what was inserted: 1200 became 625.
const QString shortenedCover = "Sill|CVR-S|7|W1|625|1|NULL|NULL|NULL|NULL|NULL";
const QString otherWindowCover = "Sill|CVR-S|7|W2|1200|1|NULL|NULL|NULL|NULL|NULL";

// Makes the database itself reject a part, with or without a name extension: refuse("GL-1") also
// stops "GL-1:U-HD-S". Each trigger is called "refuse", so a second one in the same database must
// be renamed first.
QString refuse(const QString &partnum)
{
    return QStringLiteral("create trigger refuse before insert on parts when new.partnum = '%1' "
                          "or new.partnum like '%1:%' begin select raise(abort, '%1 refused'); "
                          "end")
        .arg(partnum);
}

// Each entry takes out one equal row at most, so a row that occurs twice must be listed twice to
// vanish, and an entry that matches nothing is ignored without notice.
QStringList without(const QStringList &rows, const QStringList &removed)
{
    QStringList result = rows;
    for (const QString &row : removed)
        result.removeOne(row);
    return result;
}

// "title|text" of each box; a text ending in "..." is matched as a prefix.
void compareBoxes(const FramorTest::MessageRecorder &recorder, const QStringList &expected)
{
    QStringList got;
    for (const Messages::Box &box : recorder.boxes())
        got << box.title + QLatin1Char('|') + box.text;
    // A failed check returns from this helper only; the calling test is marked as failed but runs
    // on. Comparing the sizes first keeps got.at(i) within range below.
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QString &want = expected.at(i);
        const bool prefix = want.endsWith(QLatin1String("..."));
        // chopped(3) drops the dots, so "Database Error|SCR-8 refused..." accepts whatever the
        // driver adds after the trigger's message. Without the dots the whole text must be equal.
        const bool same = prefix ? got.at(i).startsWith(want.chopped(3)) : got.at(i) == want;
        // Both texts go into one arg() call so that a "%3" inside a box text is not taken for a
        // placeholder.
        QVERIFY2(
            same,
            qPrintable(QStringLiteral("box %1: got '%2', want '%3'").arg(i).arg(got.at(i), want)));
    }
}

// Stops at the first statement that fails and reports its SQL. As in compareBoxes(), the test that
// called it still goes on to its next line.
void exec(const QStringList &statements)
{
    for (const QString &sql : statements) {
        QString error;
        QVERIFY2(FramorTest::execMaterial(sql, &error), qPrintable(sql + ": " + error));
    }
}

} // namespace

class GlassPartsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row. The rows depend on
    // it: several create a trigger of the same name and others drop tables or empty them, which
    // must not carry over to the next row.
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("glass.sql", &error), qPrintable(error));
        replaceCurrentJob();
    }
    void cleanup() { clearCurrentJob(); }

    // Showing a pane's parts leaves the rows a reports run collected in place.
    void showPartsKeepsParts()
    {
        FramorTest::MessageRecorder boxes;
        QVERIFY(FramorTest::execMaterial("insert into parts (partnum, windowID, length, count) "
                                         "values ('RUN-1', 'W9', 1234, 1)"));
        GlassFixture fixture;
        QVERIFY(fixture.pane);
        fixture.pane->showParts();
        QSqlQuery q(materialDatabase());
        // The query has no filter, so the single row proves two things: the earlier row survived,
        // and showParts() left none of the pane's own rows behind.
        QVERIFY(q.exec("select partnum, windowID from parts"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("RUN-1"));
        QVERIFY(!q.next());
    }

    // "rows" holds compact specs that go through expand(), while "otherRows" holds complete rows
    // for parts that are not in the pane's section. "setup" is SQL run after the fixture is built.
    void paneRows_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<bool>("metric");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QStringList>("glassTypes");
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("otherRows");
        QTest::addColumn<QStringList>("boxes");

        QTest::newRow("metric") << "glass.sql" << true << 1 << QStringList() << QStringList()
                                << allRows << QStringList() << QStringList();
        // Imperial keeps the fractions that metric drops, and the metric values are not all
        // rounded the same way: 603.25 gives 603 and 605.631 gives 606, but the jamb bead's 1003.3
        // gives 1004.
        QTest::newRow("imperial") << "glass.sql" << false << 1 << QStringList() << QStringList()
                                  << QStringList{"GL-1:U-HD-S|1022.3|1|625.4",
                                                 "SB-1:U-HD-S|1025.4|1|625.4",
                                                 "CLIP-9:U-HD-S|1025.4|1|625.4",
                                                 "SB-1|0|2",
                                                 "CLIP-9|0|3",
                                                 "GSKT-S|0|2",
                                                 "WEEP-1|0|2",
                                                 "BEAD-S|603.25|1",
                                                 "BEAD-H|605.631|1",
                                                 "SCR-8|0|4",
                                                 "ANCH-1|150|1",
                                                 "BEAD-J|1003.3|1",
                                                 "SCR-8|0|2",
                                                 "GSKT-J|0|3",
                                                 "ANCH-1|150|1",
                                                 "BEAD-J|1003.3|1"}
                                  << QStringList() << QStringList();
        // Frames are counted in two ways. Sized rows, screws and anchors stay single rows with a
        // multiplied count (4 screws become 12), while the other parts are written once per frame
        // with their count unchanged.
        QTest::newRow("three frames") << "glass.sql" << true << 3 << QStringList() << QStringList()
                                      << QStringList{"GL-1:U-HD-S|1022|3|625",
                                                     "SB-1:U-HD-S|1025|3|625",
                                                     "CLIP-9:U-HD-S|1025|3|625",
                                                     "3*SB-1|0|2",
                                                     "3*CLIP-9|0|3",
                                                     "3*GSKT-S|0|2",
                                                     "3*WEEP-1|0|2",
                                                     "3*BEAD-S|603|1",
                                                     "3*BEAD-H|606|1",
                                                     "SCR-8|0|12",
                                                     "ANCH-1|150|3",
                                                     "3*BEAD-J|1004|1",
                                                     "SCR-8|0|6",
                                                     "3*GSKT-J|0|3",
                                                     "ANCH-1|150|3",
                                                     "3*BEAD-J|1004|1"}
                                      << QStringList() << QStringList();
        // The entry for GL1 applies although one for GL2 comes first. Its label replaces the part
        // number in all three sized rows, but the extension, category and description stay those
        // of the real product.
        QTest::newRow("glass type label")
            << "glass.sql" << true << 1 << QStringList{"GL2::Other", "GL1::Type A"}
            << QStringList()
            << QStringList{"Type A:U-HD-S|1022|1|625|GL-1", "Type A:U-HD-S|1025|1|625|SB-1",
                           "Type A:U-HD-S|1025|1|625|CLIP-9"} +
                   mainSetRows + downRows + upRows + leftRows + rightRows
            << QStringList() << QStringList();
        QTest::newRow("sill cover shortened")
            << "glass.sql" << true << 1 << QStringList() << sillCovers << allRows
            << QStringList{shortenedCover, otherWindowCover} << QStringList();
        // With two matching sets neither is chosen: the sized rows and the main set's rows are
        // both absent, while the parts of the four sides are still written.
        QTest::newRow("second main set")
            << "glass.sql" << true << 1 << QStringList()
            << QStringList{"insert into assemblyconnections values ('G100', 'Glass', 'GL1', "
                           "'Main Part', 'Any Direction', 'GL1-ALT', 'SUP')"}
            << downRows + upRows + leftRows + rightRows << QStringList()
            << QStringList{"COMPONENTS MISMATCH|More than one assembly set matches"};
        // A different catalogue has to produce exactly the rows of the "sill cover shortened"
        // case.
        QTest::newRow("second supplier, untyped, no exceptions")
            << "glass-untyped.sql" << true << 1 << QStringList() << sillCovers << allRows
            << QStringList{shortenedCover, otherWindowCover} << QStringList();
    }
    void paneRows()
    {
        QFETCH(QString, catalogue);
        QFETCH(bool, metric);
        QFETCH(int, frames);
        QFETCH(QStringList, glassTypes);
        QFETCH(QStringList, setup);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, otherRows);
        QFETCH(QStringList, boxes);
        QString error;
        // Replaces the catalogue that init() loaded, so it must come before the fixture and the
        // setup statements, which work on the new one.
        QVERIFY2(FramorTest::loadFixtureCatalogue(catalogue, &error), qPrintable(error));
        currentJob()->glassTypes = glassTypes;
        GlassFixture f(metric, frames);
        QVERIFY(f.pane);
        // The expected lengths all rest on this size and position, so a changed fixture fails here
        // rather than as a list of odd lengths.
        QCOMPARE(f.pane->rect(), QRectF(0, 0, 600, 1000));
        QCOMPARE(f.pane->pos(), QPointF(50, 50));
        exec(setup);
        FramorTest::MessageRecorder recorder;
        // This holds for "second main set" too, although that row expects a box: the returned
        // failures and the boxes seen by the recorder are checked separately.
        QVERIFY(FramorTest::calcParts(f.pane).isEmpty());
        QStringList expected = expand(rows) + otherRows;
        // Sorting makes the comparison ignore insertion order but still count duplicates.
        expected.sort();
        QCOMPARE(allPartRows(), expected);
        compareBoxes(recorder, boxes);
    }

    void metricCutKeepsTheMillimetre()
    {
        GlassFixture f;
        // The pane's left edge is at 50, so moving the right jamb to 964.4 makes it 914.4 wide.
        // With 0.3 on each side the cut should be 915, but the floating-point sum falls just
        // below, and plainly dropping the fraction would give 914.
        f.jambR->setL(50 + 914.4);
        f.jambL->setParameterValue("GlassHOffset", "0.3");
        f.jambR->setParameterValue("GlassHOffset", "0.3");
        QCOMPARE(f.pane->width(), 914.4);
        QVERIFY(f.pane->width() + 0.3 + 0.3 < 915); // the case the cut must not lose
        clearParts();
        Failures failures;
        f.pane->calcAssemblyParts(QString(), failures);
        QVERIFY(failures.isEmpty());
        QSqlQuery q(materialDatabase());
        q.exec("select width from parts where partnum like 'GL-1:%'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), 915.0);
    }

    // The box depends on which insert fails: the bead and the glass give a general text, while
    // screws and weeps pass on the trigger's message under titles that differ by a colon.
    void failures_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("boxes");
        const QString insertFailed = "Database Error|Unable to insert into parts table";
        QTest::newRow("head bead refused")
            << QStringList{refuse("BEAD-H")} << without(allRows, {"BEAD-H|606|1"})
            << QStringList{insertFailed};
        // Only GL-1 is refused, yet SB-1 and CLIP-9 lose their sized rows as well: the three are
        // written together or not at all, with one box for the lot.
        QTest::newRow("glass refused") << QStringList{refuse("GL-1")}
                                       << without(allRows, sizedRows) << QStringList{insertFailed};
        // The two screw rows, with counts 4 and 2, are separate inserts, so each fails on its own
        // and brings its own box.
        QTest::newRow("screw refused")
            << QStringList{refuse("SCR-8")} << without(allRows, {"SCR-8|0|4", "SCR-8|0|2"})
            << QStringList{"Database Error|SCR-8 refused...", "Database Error|SCR-8 refused..."};
        QTest::newRow("weep refused")
            << QStringList{refuse("WEEP-1")} << without(allRows, {"WEEP-1|0|2"})
            << QStringList{"Database Error:|WEEP-1 refused..."};
        // Without this table the sized rows, the main set and the sill's parts are lost, but the
        // head and jamb parts still appear, so one failed lookup does not end the calculation.
        QTest::newRow("no assemblyset table")
            << QStringList{"drop table assemblyset"} << upRows + leftRows + rightRows
            << QStringList{"ERROR|select s.partnum, s.supplier...",
                           "Database Error:|no such...",
                           "Database Error:|no such...",
                           "Database Error:|no such...",
                           "Database Error:|no such...",
                           "Database Error:|Error getting informating for parts"};
    }
    void failures()
    {
        QFETCH(QStringList, setup);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, boxes);
        GlassFixture f;
        // Only the cover in W1 is added, and before the triggers exist. The setup follows the
        // fixture, so the window is built on an undamaged catalogue.
        exec(sillCovers.mid(0, 1));
        exec(setup);
        FramorTest::MessageRecorder recorder;
        FramorTest::calcParts(f.pane);
        compareBoxes(recorder, boxes);
        QStringList expected = expand(rows);
        // The shortening needs the set's connected lengths, which a missing table hides.
        expected << (setup.first().startsWith("drop")
                         ? QString("Sill|CVR-S|7|W1|1200|1|NULL|NULL|NULL|NULL|NULL")
                         : shortenedCover);
        expected.sort();
        QCOMPARE(allPartRows(), expected);
    }

    // The window's parts list shows the items' failures once every item has written its rows,
    // in the order the items met them.
    void windowShowsFailuresAfterTheRows()
    {
        GlassFixture f;
        // Both triggers must exist at once, so the second gets another name; the replaced words
        // occur only once in the statement.
        exec({refuse("GL-1"), refuse("SCR-8").replace("trigger refuse", "trigger refuse_screw")});
        clearParts();
        QStringList shown;
        QList<int> rowsWhenShown;
        // The handler refers to local variables, so it has to be put back before they go out of
        // scope. No check stands between the two calls, because a failing one would return early
        // and leave it installed.
        const Messages::Handler previous = Messages::setHandler([&](const Messages::Box &box) {
            // Two words are enough to tell the boxes apart: "Unable to insert into parts table" is
            // kept as "Unable to".
            shown << box.title + QLatin1Char('|') + box.text.section(QLatin1Char(' '), 0, 1);
            rowsWhenShown << int(partRowsByRowid().size());
            return Messages::defaultAnswer(box);
        });
        f.window.partsList();
        Messages::setHandler(previous);
        // The sized rows first, then the screws toward the sill and the head.
        QCOMPARE(shown, (QStringList{"Database Error|Unable to", "Database Error|SCR-8 refused",
                                     "Database Error|SCR-8 refused"}));
        const int rows = int(partRowsByRowid().size());
        QVERIFY(rows > 0);
        // Each box saw the final number of rows; one shown while items were still writing would
        // have recorded a smaller count.
        QCOMPARE(rowsWhenShown, (QList<int>{rows, rows, rows}));
    }

    // The rows spell out the precedence: a back panel's own attribute first, then the neighbour's
    // parameter for that direction, then the sizing table, and 0 when nothing applies.
    void offsets_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("partnum");
        QTest::addColumn<QVariantMap>("neighbourParameters");
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<double>("offset");
        // The two values differ so that the result shows which parameter was read: 6.35 toward
        // head or sill, 3 toward a jamb.
        const QVariantMap both{{"GlassVOffset", "6.35"}, {"GlassOffset", "3"}};
        QTest::newRow("own back-panel offset, even 0")
            << "Glass"
            << "GL1"
            << "Up"
            << "BACKPANEL-2" << both << QStringList() << 0.0;
        QTest::newRow("back panel without its own offset: sizing")
            << "Glass"
            << "GL1"
            << "Up"
            << "backpanel-2" << QVariantMap() << QStringList{"delete from partAttributes"} << 12.7;
        QTest::newRow("vertical offset toward the sill")
            << "Glass"
            << "GL1"
            << "Down"
            << "GL-1" << both << QStringList() << 6.35;
        QTest::newRow("general offset toward a jamb") << "Glass"
                                                      << "GL1"
                                                      << "Left"
                                                      << "GL-1" << both << QStringList() << 3.0;
        // A zero here counts as not set, unlike the back panel's own 0 above. The lookup then goes
        // straight to sizing, 12.7, and does not try the general offset of 3.
        QTest::newRow("vertical offset 0: sizing, not the general one")
            << "Glass"
            << "GL1"
            << "Up"
            << "GL-1" << QVariantMap{{"GlassVOffset", "0"}, {"GlassOffset", "3"}} << QStringList()
            << 12.7;
        QTest::newRow("vertical offset no number: sizing")
            << "Glass"
            << "GL1"
            << "Up"
            << "GL-1" << QVariantMap{{"GlassVOffset", "abc"}, {"GlassOffset", "3"}}
            << QStringList() << 12.7;
        QTest::newRow("a vent reads no parameters")
            << "Vent"
            << "GL1"
            << "Up"
            << "GL-1" << QVariantMap{{"GlassOffset", "3"}} << QStringList() << 0.0;
        QTest::newRow("'Any' outranks a detail of digits")
            << "Glass"
            << "1IG"
            << "Up"
            << "GL-1" << QVariantMap() << QStringList() << 1.0;
        QTest::newRow("part and joining component rows win")
            << "Glass"
            << "GL1"
            << "Down"
            << "GL-1" << QVariantMap() << QStringList() << 9.6;
        QTest::newRow("no row") << "Glass"
                                << "GL1"
                                << "Up"
                                << "GL-1" << QVariantMap() << QStringList{"delete from sizing"}
                                << 0.0;
    }
    void offsets()
    {
        QFETCH(QString, component);
        QFETCH(QString, detail);
        QFETCH(QString, side);
        QFETCH(QString, partnum);
        QFETCH(QVariantMap, neighbourParameters);
        QFETCH(QStringList, setup);
        QFETCH(double, offset);
        exec(setup);
        GlassFixture f;
        f.pane->setComponentType(component);
        f.pane->setDetail(detail);
        // A side other than "Up" or "Down" takes the left neighbour, so a "Right" row would need a
        // branch of its own.
        FrameItem *neighbour = side == "Up"     ? f.pane->topItem()
                               : side == "Down" ? f.pane->bottomItem()
                                                : f.pane->leftItem();
        for (auto it = neighbourParameters.cbegin(); it != neighbourParameters.cend(); ++it)
            neighbour->setParameterValue(it.key(), it.value());
        QCOMPARE(f.pane->getOffset(neighbour, side, partnum), offset);
    }

    void partsDetail()
    {
        GlassFixture f;
        // This pane is never connected, so it has no neighbours to find an exception for, and its
        // own detail is not returned in place of one. The fixture's connected pane gives the same
        // empty result until its sill changes.
        auto *loose = new Glass(nullptr, &f.window);
        loose->setDetail("GL1");
        QCOMPARE(loose->partsDetail(), QString());
        QCOMPARE(f.pane->partsDetail(), QString());

        // A transom below the pane: the exception with any adjacent detail applies.
        f.sill->setComponentType("HMullion");
        f.sill->setDetail("T-100");
        QCOMPARE(f.pane->partsDetail(), QString("GL1-TR"));
        clearParts();
        Failures failures;
        f.pane->insertOffsetParts("Up", f.head, failures); // found under the pane's own detail
        QVERIFY(failures.isEmpty());
        QCOMPARE(allPartRows(), expand({"BEAD-H|606|1"}));

        // The last argument is the adjacent detail that may stand in for "T-100". With "Any" the
        // exception is found, with an empty one it is not.
        QCOMPARE(f.pane->exceptionName("GL1", "HMullion", "T-100", "Down", "", "Any"),
                 QString("GL1-TR"));
        QCOMPARE(f.pane->exceptionName("GL1", "HMullion", "T-100", "Down", "", ""), QString());
        // A failed query makes exceptionName() return the word "Error", which partsDetail() must
        // turn into an empty string rather than pass on as a detail.
        exec({"drop table exceptions"});
        QCOMPARE(f.pane->exceptionName("GL1", "HMullion", "T-100", "Down", "", "Any"),
                 QString("Error"));
        QCOMPARE(f.pane->partsDetail(), QString());
    }

    void nameExtensions()
    {
        GlassFixture f;
        // An extension is the side's letter, a dash and the catalogue's name for the neighbour.
        // Joined for head and sill, "U-H" and "D-S" give the "U-HD-S" seen in the sized rows; a
        // jamb without a catalogue row adds nothing.
        QCOMPARE(f.pane->nameExtension(f.head), QString("U-H"));
        QCOMPARE(f.pane->nameExtension(f.sill), QString("D-S"));
        QCOMPARE(f.pane->nameExtension(f.jambL), QString());
        // This member is far from the pane and on none of its sides, so its name comes without a
        // side letter.
        HMullion *other = makeHMullion(&f.window, "Head", "H-200", QPointF(2000, 2000), 100);
        QCOMPARE(f.pane->nameExtension(other), QString("H"));

        // Top, bottom, right, left, in this order.
        exec({"insert into nameextensions values ('G100', 'Any', 'Any', 'Jamb', 'Any', 'J')"});
        // The jambs get different types so that "R-J" and "L-V" can be told apart, and a swapped
        // order would show in the name.
        f.jambR->setComponentType("Jamb");
        f.jambL->setComponentType("VMullion");
        exec({"insert into nameextensions values "
              "('G100', 'Any', 'Any', 'VMullion', 'Any', 'V')"});
        clearParts();
        Failures failures;
        f.pane->calcAssemblyParts(QString(), failures);
        QVERIFY(failures.isEmpty());
        QSqlQuery q(materialDatabase());
        q.exec("select distinct partnum from parts where partnum like 'GL-1:%'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("GL-1:U-HD-SR-JL-V"));
    }

    void glassShortensTheSillsCut()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
        MemberFixture f;
        // Clears the table on each call so that the two measurements do not mix. A missing row
        // gives -1, and if both were missing the final comparison would still fail, as -1 is not
        // -1 - 915.
        const auto sillLength = [&f] {
            clearParts();
            FramorTest::calcParts(f.sill);
            QSqlQuery q(materialDatabase());
            q.exec("select length from parts where partnum = 'P-SILL'");
            return q.next() ? q.value(0).toDouble() : -1.0;
        };
        // Added before the first measurement, so the pane is the only difference between the two.
        // Its 10 is taken off the pane's width: 925 - 10 = 915, the amount by which the sill gets
        // shorter.
        exec({"insert into assembly values ('S100', 'Glass', 'Sill', 'SILL-1', 'G1', 'Down', "
              "'Connected/Length', 'P-SILL', 'SUP', 0, 0, 10, 0)"});
        const double before = sillLength();
        Glass *pane = Glass::createInOpening(&f.window, "Glass", "G1", QPointF(1500, 1000));
        QVERIFY(pane);
        QCOMPARE(pane->width(), 925.0);
        QCOMPARE(sillLength(), before - 915);
    }

    // Both stacking orders are tried because the z value must not decide whether members or panes
    // write first.
    void membersBeforePanes_data()
    {
        QTest::addColumn<qreal>("paneZ");
        QTest::newRow("pane below the members") << qreal(-10);
        QTest::newRow("pane above the members") << qreal(10);
    }
    void membersBeforePanes()
    {
        QFETCH(qreal, paneZ);
        GlassFixture f;
        // A second pane made before the members it comes to sit between.
        auto *second = new Glass(nullptr, &f.window);
        second->setNAME("Q");
        makeVMullion(&f.window, "Jamb", "J-400", QPointF(1000, 0), 1100);
        makeVMullion(&f.window, "Jamb", "J-400", QPointF(1650, 0), 1100);
        HMullion *top = makeHMullion(&f.window, "Head", "H-200", QPointF(1100, 0));
        HMullion *bottom = makeHMullion(&f.window, "Sill", "S-300", QPointF(1100, 1050));
        // The head and sill have to be joined to their jambs before the pane is placed between
        // them, since its own connect() looks for the finished opening.
        QVERIFY(top->connect() && bottom->connect());
        second->setPos(1300, 500);
        QVERIFY(second->connect());
        second->setDetail("GL1");
        f.pane->setZValue(paneZ);
        second->setZValue(paneZ);
        clearParts();
        f.window.partsList();
        // The order of insertion is the point here, so the rows are read by rowid and not sorted.
        const QStringList rows = partRowsByRowid();
        // The start values mean "none found". Both are checked after the loop, since without
        // members or without panes the last comparison would hold and prove nothing.
        int lastMember = -1;
        int firstPane = rows.size();
        for (int i = 0; i < rows.size(); ++i) {
            const QString section = rows.at(i).section('|', 0, 0);
            if (section == "P" || section == "Q")
                firstPane = std::min(firstPane, i);
            else
                lastMember = i;
        }
        QVERIFY(lastMember >= 0);
        QVERIFY(firstPane < rows.size());
        QVERIFY2(lastMember < firstPane, qPrintable(rows.join('\n')));
    }
};

// The class with Q_OBJECT is declared in a source file, so the moc output has to be included
// below, after its definition.
FRAMOR_TEST_MAIN(GlassPartsTest)
#include "tst_glassparts.moc"
