/*
 * Checks the calculators that turn an item of a window into rows of the `parts` table, along with
 * a few lookups and the building of items from XML. Each run works on a fixture catalogue loaded
 * by init(); Scene builds the window and items, calls one calculator and shows the failures it
 * gathered, and partsRows() reads back what was written. The failure tests first rename a table or
 * add a refusing trigger, then watch the message boxes through a recorder. Since they alter the
 * database, the rows rely on init() loading it before each of them.
 */
#include "core/Failures.h"
#include "tests/support/Catalogue.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestItem.h"
#include "tests/support/TestMain.h"

#include "scene/ItemFactory.h"
#include "scene/Material.h"
#include "scene/Window.h"

#include <QDomDocument>
#include <QSqlQuery>
#include <QSqlRecord>

using FramorTest::MessageRecorder;

namespace {

// Every column of every `parts` row, "|"-separated in table order, sorted.
QStringList partsRows()
{
    // A failed select answers one made-up row, so it cannot be mistaken for an empty table in the
    // cases that expect no parts.
    QStringList rows;
    QSqlQuery q(materialDatabase());
    if (!q.exec(QStringLiteral(
            "select section_name, partnum, jobID, windowID, length, count, width, supplier, "
            "category, description, extension from parts")))
        return {QStringLiteral("select failed")};
    while (q.next()) {
        // A null column becomes an empty field, so a row always has 11 fields. In the constants
        // below the seventh, `width`, is such an empty field, as is the last, `extension`.
        QStringList columns;
        for (int i = 0; i < q.record().count(); ++i)
            columns << q.value(i).toString();
        rows << columns.join(QLatin1Char('|'));
    }
    // The select has no order by, so the order of rows is not fixed. Sorting here and sorting
    // `expected` in the tests makes the lists comparable, with duplicates still counted.
    rows.sort();
    return rows;
}

QStringList times(int n, const QString &row)
{
    QStringList rows;
    for (int i = 0; i < n; ++i)
        rows << row;
    return rows;
}

// Part lines of the item "G" (detail T-1, 1000 wide, 2000 high) of job 7, window W1.
const QString gasket3 = QStringLiteral("G|GSK-1|7|W1|0|3||SUP|Seals|Glazing gasket|");
// Twice `gasket3`: the 2000 high side has double the span of the 1000 wide side, so the count goes
// from 3 to 6.
const QString gasket6 = QStringLiteral("G|GSK-1|7|W1|0|6||SUP|Seals|Glazing gasket|");
const QString screw4 = QStringLiteral("G|SCR-8|7|W1|0|4||SUP|Screws|Screw #8 x 1/2|");

// The item under test, a window around it and the joining item a case names.
struct Scene
{
    Window window;
    TestItem *item = nullptr;
    FrameItem *joining = nullptr;

    // The kind is a word with an optional detail: "head" gives part type Head with detail H-1,
    // "widget Z-9" gives part type Widget with detail Z-9. Any first word but "head" ends up as
    // Widget once "self" and "none" are dealt with; "none" leaves `joining` null.
    Scene(const QString &joiningKind, int frames)
    {
        // Job 7 and window W1 come back as the third and fourth fields of the expected rows. The
        // frame count shows as repeated rows or as a larger count, depending on the calculator.
        window.setSeriesName(QStringLiteral("S1"));
        window.setJobID(7);
        window.setWindowID(QStringLiteral("W1"));
        window.setCount(frames);
        item = new TestItem(&window);
        item->setNAME(QStringLiteral("G"));
        item->setSize(1000, 2000);
        item->setDetail(QStringLiteral("T-1"));
        if (joiningKind == QLatin1String("self")) {
            joining = item;
        } else if (joiningKind != QLatin1String("none")) {
            // "head": a part type and detail the assembly names; "widget ...": a part type it
            // does not, so only the class name can match.
            auto *other = new TestItem(&window);
            other->setNAME(QStringLiteral("J"));
            const QStringList words = joiningKind.split(QLatin1Char(' '));
            other->setComponentType(words.first() == QLatin1String("head")
                                        ? QStringLiteral("Head")
                                        : QStringLiteral("Widget"));
            other->setDetail(words.value(1, QStringLiteral("H-1")));
            joining = other;
        }
    }

    // Runs the calculator and shows its failures after, as the window does.
    void run(const QString &call, const QString &direction, const QString &set)
    {
        // The two set calculators are not given `joining`, so their rows name "none". For an
        // unknown call QFAIL marks the test failed and returns from run() alone, leaving the
        // caller to go on.
        Failures failures;
        if (call == QLatin1String("perFoot"))
            ItemFactory::insertCountPerFootParts(item, direction, joining, failures);
        else if (call == QLatin1String("absolute"))
            ItemFactory::insertAbsoluteParts(item, direction, joining, failures);
        else if (call == QLatin1String("setPerFoot"))
            ItemFactory::insertSetCountPerFootParts(item, direction, set, failures);
        else if (call == QLatin1String("setCount"))
            item->insertSetCountParts(direction, item, set, failures);
        else
            QFAIL("unknown calculator");
        failures.showWarnings();
    }
};

} // namespace

// init() runs before every data row, initTestCase() and cleanupTestCase() once each around the
// whole class.
class CalculatorsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The test's own kind has to be registered before createItemByTag() looks it up by tag.
    void initTestCase() { TestItem::registerKind(); }

    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue(QStringLiteral("catalogue.sql"), &error),
                 qPrintable(error));
    }

    void cleanupTestCase() { Material::close(); }

    void calculators_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("joining");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("set");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QStringList>("expected");
        const auto row = [](const char *name, const char *call, const char *joining,
                            const char *direction, const char *set, int frames,
                            const QStringList &expected) {
            QTest::newRow(name) << QString(call) << QString(joining) << QString(direction)
                                << QString(set) << frames << expected;
        };
        const QString blk1 = QStringLiteral("G|BLK-1|7|W1|0|1||SUP|Hardware|Setting block|");
        const QString blk4 = QStringLiteral("G|BLK-1|7|W1|0|4||SUP|Hardware|Setting block|");
        const QString gasket2 = QStringLiteral("G|GSK-1|7|W1|0|2||SUP|Seals|Glazing gasket|");

        // Per foot: the span is the width towards a top or bottom neighbour, else the length.
        row("per foot up", "perFoot", "head", "Up", "", 1, {gasket3});
        row("per foot left", "perFoot", "head", "Left", "", 1, {gasket6});
        // Three frames give three rows of count 3, not one row of count 9. The absolute calculator
        // below does the opposite and writes one row with the count raised to 3.
        row("per foot three frames", "perFoot", "head", "Up", "", 3, times(3, gasket3));
        row("per foot skips zero span and invisible", "perFoot", "head", "Down", "", 1,
            {blk1, screw4});
        row("per foot class-name fallback", "perFoot", "widget Z-9", "Right", "", 1, {blk4});
        row("per foot main part", "perFoot", "self", "Any Direction", "", 1, {gasket2});
        // Without a joining item this calculator writes nothing, while the absolute one still
        // writes two rows in its own "none" case.
        row("per foot no joining item", "perFoot", "none", "Right", "", 1, {});

        // Absolute: one row per line whatever the frame count, the count carrying it.
        const QString angle = QStringLiteral("G|ANG-1|7|W1|%1|%2||SUP|Aluminum|Angle clip|");
        // arg() fills %1 with the length and %2 with the count in one pass. With three frames only
        // the count changes, from 1 to 3; the length stays 25.4.
        row("absolute three frames", "absolute", "self", "Any Direction", "", 3,
            {angle.arg("25.4", "3")});
        row("absolute any direction line", "absolute", "self", "Left", "", 1,
            {angle.arg("25.4", "1")});
        row("absolute joins by class name", "absolute", "widget H-1", "Left", "", 1,
            {angle.arg("50.8", "1")});
        row("absolute empty joining detail fallback", "absolute", "widget Z-9", "Up", "", 1,
            {QStringLiteral("G|P-STOP|7|W1|100|1||SUP|Aluminum|Glazing stop|")});
        // Six significant digits: 1234.5678 is written 1234.57.
        row("absolute no joining item", "absolute", "none", "Down", "", 1,
            {QStringLiteral("G|BLK-1|7|W1|1234.57|1||SUP|Hardware|Setting block|"),
             QStringLiteral("G|GSK-1|7|W1|600|1||SUP|Seals|Glazing gasket|")});

        // Set lines per foot; a part number two suppliers list gives one row, not two.
        row("set per foot skips zero", "setPerFoot", "none", "Up", "SET-1", 1, {gasket3});
        row("set per foot two suppliers", "setPerFoot", "none", "Up", "SET-2", 1,
            {QStringLiteral("G|GSK-1|7|W1|0|4||SUP|Seals|Glazing gasket|"),
             QStringLiteral("G|SCR-8|7|W1|0|2||SUP|Screws|Screw #8 x 1/2|")});
        // Going from Up to Left doubles the span from 1000 to 2000, so the gasket count goes from
        // 4 to 8 and the screw count from 2 to 4. Two frames then write each line twice, four rows
        // in all.
        row("set per foot two frames left", "setPerFoot", "none", "Left", "SET-2", 2,
            times(2, QStringLiteral("G|GSK-1|7|W1|0|8||SUP|Seals|Glazing gasket|")) +
                times(2, screw4));
        row("set per foot no set name", "setPerFoot", "none", "Up", "", 1, {});
        row("set per foot unknown set", "setPerFoot", "none", "Up", "SET-NONE", 1, {});

        // Counted set lines: the invisible and the zero line are skipped; a line whose part
        // only another supplier lists takes that supplier's product.
        const QString onlyOther =
            QStringLiteral("G|ONLY-1|7|W1|0|2||OTHER|Hardware|Listed by another supplier|");
        row("set count", "setCount", "none", "Any Direction", "SET-1", 1, {onlyOther, screw4});
        // The counts stay 2 and 4 as in the one-frame case; the second frame adds rows instead.
        // The direction differs too, and the same lines come out.
        row("set count two frames", "setCount", "none", "Up", "SET-1", 2,
            times(2, onlyOther) + times(2, screw4));
        row("set count no set name", "setCount", "none", "Any Direction", "", 1, {});
        row("set count unknown set", "setCount", "none", "Any Direction", "SET-NONE", 1, {});
    }
    void calculators()
    {
        QFETCH(QString, call);
        QFETCH(QString, joining);
        QFETCH(QString, direction);
        QFETCH(QString, set);
        QFETCH(int, frames);
        QFETCH(QStringList, expected);

        Scene scene(joining, frames);
        scene.run(call, direction, set);
        expected.sort();
        QCOMPARE(partsRows(), expected);
    }

    void mainAssemblySet_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, const char *series, const char *component,
                            const char *detail, const char *expected) {
            QTest::newRow(name) << QString(series) << QString(component) << QString(detail)
                                << QString(expected);
        };
        row("one row", "S1", "TestPart", "T-1", "SET-1");
        row("other part type", "S1", "Head", "H-1", "SET-H");
        // Two matches are as good as none: the lookup answers a set only when exactly one row
        // fits, and an empty string otherwise.
        row("two rows", "S1", "TestPart", "T-2", "");
        row("not any direction", "S1", "TestPart", "T-3", "");
        row("no row", "S1", "TestPart", "T-9", "");
        row("other series", "S2", "TestPart", "T-1", "");
    }
    void mainAssemblySet()
    {
        QFETCH(QString, series);
        QFETCH(QString, component);
        QFETCH(QString, detail);
        QFETCH(QString, expected);
        Window w;
        w.setSeriesName(series);
        auto *item = new TestItem(&w);
        item->setComponentType(component);
        item->setDetail(detail);
        QCOMPARE(ItemFactory::mainAssemblySet(item), expected);
    }

    void assemblySetWidth_data()
    {
        QTest::addColumn<QString>("refid");
        QTest::addColumn<double>("expected");
        // The reference is supplier and set name joined by "|"; without the supplier part, as in
        // the last row, nothing matches and the width is 0.
        QTest::newRow("two lines") << "SUP|SET-W" << 60.0;
        QTest::newRow("no rows") << "SUP|SET-NONE" << 0.0;
        QTest::newRow("set name without supplier") << "SET-W" << 0.0;
    }
    void assemblySetWidth()
    {
        QFETCH(QString, refid);
        QFETCH(double, expected);
        // QCOMPARE allows a relative rounding error for doubles, which covers 60.0; against 0.0
        // only an exact zero passes.
        QCOMPARE(ItemFactory::assemblySetWidth(refid), expected);
    }

    void failingSelect_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("joining");
        QTest::addColumn<QString>("set");
        QTest::newRow("per foot") << "perFoot"
                                  << "head"
                                  << "";
        QTest::newRow("absolute") << "absolute"
                                  << "self"
                                  << "";
        QTest::newRow("set per foot") << "setPerFoot"
                                      << "none"
                                      << "SET-1";
        QTest::newRow("set count") << "setCount"
                                   << "none"
                                   << "SET-1";
    }
    void failingSelect()
    {
        QFETCH(QString, call);
        QFETCH(QString, joining);
        QFETCH(QString, set);
        Scene scene(joining, 1);
        // Renaming the table makes a select on it fail while `parts` stays in place, so
        // partsRows() can still show that nothing was written.
        QVERIFY(FramorTest::execMaterial(
            QStringLiteral("alter table products rename to products_gone")));

        MessageRecorder boxes;
        scene.run(call, QStringLiteral("Up"), set);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, Messages::Kind::Warning);
        QCOMPARE(boxes.last().title, QStringLiteral("Database Error:"));
        // The database's own error text, naming what is missing.
        QVERIFY2(boxes.last().text.contains(QStringLiteral("no such table: products")),
                 qPrintable(boxes.last().text));
        QCOMPARE(partsRows(), QStringList());
    }

    // These two lookups differ from the calculators: a failing select gives the same answer as
    // finding nothing, and no box is shown. With the tables in place "SUP|SET-W" answers 60.0, so
    // the 0.0 here comes from the rename.
    void failingLookupsAnswerEmpty()
    {
        Window w;
        w.setSeriesName(QStringLiteral("S1"));
        auto *item = new TestItem(&w);
        item->setDetail(QStringLiteral("T-1"));
        QVERIFY(FramorTest::execMaterial(
            QStringLiteral("alter table assemblyconnections rename to ac_gone")));
        QVERIFY(FramorTest::execMaterial(QStringLiteral("alter table products rename to p_gone")));
        MessageRecorder boxes;
        QCOMPARE(ItemFactory::mainAssemblySet(item), QString());
        QCOMPARE(ItemFactory::assemblySetWidth(QStringLiteral("SUP|SET-W")), 0.0);
        QVERIFY(boxes.isEmpty());
    }

    void failingInsert_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("joining");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("set");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("refuse"); // when the trigger refuses a row
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("expected");
        const auto row = [](const char *name, const char *call, const char *joining,
                            const char *direction, const char *set, int frames, const char *refuse,
                            const char *title, const QStringList &expected) {
            QTest::newRow(name) << QString(call) << QString(joining) << QString(direction)
                                << QString(set) << frames << QString(refuse) << QString(title)
                                << expected;
        };
        // Titles are compared exactly. The set per foot rows share the per foot title, and the
        // other two differ only by the closing colon.
        const char *perFoot = "Unable to insert into parts table";
        const char *absolute = "Database Error";
        const char *setCount = "Database Error:";

        // `refuse` is the SQL condition under which the trigger rejects a row; "1" rejects every
        // one.
        row("per foot, first of three frames", "perFoot", "head", "Up", "", 3,
            "new.partnum = 'GSK-1'", perFoot, {});
        // The trigger runs before the insert, so it does not count the new row. For the first
        // frame the table holds 0 rows and the insert passes; for the second it holds 1 and is
        // refused. The first row stays, as the failure takes back nothing already written.
        row("per foot, second of three frames", "perFoot", "head", "Up", "", 3,
            "(select count(*) from parts) >= 1", perFoot, {gasket3});
        // Two lines, every insert refused: one box shows it stopped at the first.
        row("per foot, every row", "perFoot", "head", "Down", "", 3, "1", perFoot, {});
        // The screw line comes first in SET-2. Its refusal also keeps the gasket line out, though
        // the trigger would let that through.
        row("set per foot, first line", "setPerFoot", "none", "Up", "SET-2", 2,
            "new.partnum = 'SCR-8'", perFoot, {});
        // Both frames of the screw line are written before the gasket line begins, so two rows
        // remain when the gasket is refused.
        row("set per foot, second line", "setPerFoot", "none", "Left", "SET-2", 2,
            "new.partnum = 'GSK-1'", perFoot, times(2, screw4));
        row("absolute", "absolute", "self", "Any Direction", "", 3, "new.partnum = 'ANG-1'",
            absolute, {});
        row("absolute, every row", "absolute", "none", "Down", "", 1, "1", absolute, {});
        row("set count, first line", "setCount", "none", "Any Direction", "SET-1", 2,
            "new.partnum = 'SCR-8'", setCount, {});
        row("set count, second line", "setCount", "none", "Any Direction", "SET-1", 2,
            "new.partnum = 'ONLY-1'", setCount, times(2, screw4));
    }
    void failingInsert()
    {
        QFETCH(QString, call);
        QFETCH(QString, joining);
        QFETCH(QString, direction);
        QFETCH(QString, set);
        QFETCH(int, frames);
        QFETCH(QString, refuse);
        QFETCH(QString, title);
        QFETCH(QStringList, expected);

        Scene scene(joining, frames);
        QString error;
        // raise(abort) undoes only the insert that fired it and hands 'part refused' to the caller
        // as the error text, which the test looks for in the box.
        QVERIFY2(FramorTest::execMaterial(
                     QStringLiteral("create trigger refuse before insert on parts when %1 "
                                    "begin select raise(abort, 'part refused'); end")
                         .arg(refuse),
                     &error),
                 qPrintable(error));

        MessageRecorder boxes;
        scene.run(call, direction, set);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, Messages::Kind::Warning);
        QCOMPARE(boxes.last().title, title);
        QVERIFY2(boxes.last().text.contains(QStringLiteral("part refused")),
                 qPrintable(boxes.last().text));
        expected.sort();
        QCOMPARE(partsRows(), expected);
    }

    void createItemByTag_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("known");
        QTest::newRow("registered") << TestItem::tag << true;
        QTest::newRow("unknown") << "Nothing" << false;
        // The tag match is case-sensitive, as XML names are. Door, in the next row, is known
        // without any registering done by this test.
        QTest::newRow("letter case differs") << "testitem" << false;
        QTest::newRow("a program kind") << "Door" << true;
    }
    void createItemByTag()
    {
        QFETCH(QString, tag);
        QFETCH(bool, known);
        Window w;
        QDomDocument doc;
        QDomElement element = doc.createElement(tag);
        QDomElement name = doc.createElement(QStringLiteral("objectName"));
        // The child layout createItem() reads: the name as text of `objectName`, the position as X
        // and Y attributes of `Position`.
        name.appendChild(doc.createTextNode(QStringLiteral("Built")));
        element.appendChild(name);
        QDomElement position = doc.createElement(QStringLiteral("Position"));
        position.setAttribute(QStringLiteral("X"), QStringLiteral("12.5"));
        position.setAttribute(QStringLiteral("Y"), QStringLiteral("40"));
        element.appendChild(position);

        FrameItem *item = ItemFactory::createItem(&w, element);
        QCOMPARE(item != nullptr, known);
        // An unknown tag gives null and must leave the window empty; a known one adds exactly one
        // item to the window on its own.
        QCOMPARE(w.items().size(), known ? 1 : 0);
        if (known) {
            // Read from the element before it is handed back.
            QCOMPARE(item->objectName(), QStringLiteral("Built"));
            QCOMPARE(item->pos(), QPointF(12.5, 40));
        }
    }
};

FRAMOR_TEST_MAIN(CalculatorsTest)
#include "tst_calculators.moc"
