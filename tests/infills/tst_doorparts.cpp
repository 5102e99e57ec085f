/*
 * Calculates the parts of a fixture door and compares the stored rows, in the order they were
 * inserted, with compact strings expanded by row(). A test builds a DoorFixture, sets the door's
 * fields and empties the parts table before it calls calcParts, so that only the rows of that run
 * are compared. Message boxes are recorded where a test expects a certain set of them, or none.
 * The cases cover single and paired leaves, several frames, and calculations that fail part way.
 */
#include "tests/infills/DoorFixture.h"
#include "tests/infills/GlassFixture.h"
#include "tests/support/Catalogue.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

namespace {

// A row of the door "D" in window W1 of job 7: "part|length|width|count|category" with the
// supplier and description the part has in doors.sql; count and category may be left out
// (1, and Glass for door glass or Door for leaves).
QString row(const QString &compact)
{
    // The row puts the count between length and width, unlike the compact form: "Door
    // Glass|1845|646" becomes "D|Door Glass|7|W1|1845|1|646|Generic|Glass|NULL|NULL".
    const QStringList f = compact.split(QLatin1Char('|'));
    const QString partnum = f.at(0);
    // The part number alone decides the kind: door glass, a stop if it starts with DS-, and
    // otherwise a leaf.
    const bool glass = partnum == QLatin1String("Door Glass");
    const bool stop = partnum.startsWith(QLatin1String("DS-"));
    const QString count = f.size() > 3 ? f.at(3) : QStringLiteral("1");
    const QString category = f.size() > 4 ? f.at(4)
                             : glass      ? QStringLiteral("Glass")
                             : stop       ? QStringLiteral("Aluminum")
                                          : QStringLiteral("Door");
    const QString supplier = glass ? QStringLiteral("Generic") : QStringLiteral("SUP");
    const QString description = glass  ? QStringLiteral("NULL")
                                : stop ? QStringLiteral("Door stop")
                                       : QStringLiteral("Door leaf");
    return QStringList{"D",     partnum,  "7",      "W1",        f.at(1), count,
                       f.at(2), supplier, category, description, "NULL"}
        .join(QLatin1Char('|'));
}

QStringList rows(const QStringList &compact)
{
    QStringList result;
    for (const QString &c : compact)
        result << row(c);
    return result;
}

// One stop across the 900 width and two along the 2100 height. They come after the glass and
// leaves, so tests append them last.
const QStringList stops{"DS-HSTOP|900|NULL", "DS-STOP|2100|NULL", "DS-STOP|2100|NULL"};

} // namespace

class DoorPartsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue(QStringLiteral("doors.sql"), &error),
                 qPrintable(error));
    }

    void fixtureSizes()
    {
        // The expected lengths in the other tests are worked out from this 900 x 2100 opening.
        DoorFixture f;
        QVERIFY(f.door->hasDoorOpening());
        QCOMPARE(f.door->width(), 900.0);
        QCOMPARE(f.door->length(), 2100.0);
        QCOMPARE(f.door->partsDetail(), QStringLiteral("Generic"));
    }

    void rowsByHinge_data()
    {
        QTest::addColumn<QString>("hinge");
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("left");
        QTest::addColumn<QStringList>("expected");
        // A single leaf is 5 shorter and 4 narrower than the opening, 2095 x 896. The glass comes
        // before its leaf and is 250 less each way here, 1845 x 646.
        QTest::newRow("right hinge, part numbers of the set")
            << "Right"
            << "Door" << 0.0
            << rows(QStringList{"Door Glass|1845|646", "DL-1:RightHinge,Single|2095|896"} + stops);
        // Each leaf of the pair loses 4 from its own width, 450 - 4 = 446, and has its own glass
        // row before it. The left leaf comes first.
        QTest::newRow("pair of 450")
            << "Double"
            << "Generic" << 450.0
            << rows(QStringList{"Door Glass|1795|246", "Generic:LeftHinge,Pair|2095|446",
                                "Door Glass|1795|246", "Generic:RightHinge,Pair|2095|446"} +
                    stops);
        QTest::newRow("pair without a left width is halved")
            << "Double"
            << "Generic" << 0.0
            << rows(QStringList{"Door Glass|1795|246", "Generic:LeftHinge,Pair|2095|446",
                                "Door Glass|1795|246", "Generic:RightHinge,Pair|2095|446"} +
                    stops);
        QTest::newRow("left hinge, glass of fixed height")
            << "Left"
            << "Narrow Stile" << 0.0
            << rows(QStringList{"Door Glass|2000|796", "Narrow Stile:LeftHinge,Single|2095|896"} +
                    stops);
        // The hinge name is case-sensitive: "left" does not match "Left" and falls to the right
        // hinge.
        QTest::newRow("unknown hinge hangs right, style without glass")
            << "left"
            << "Oak" << 0.0 << rows(QStringList{"Oak:RightHinge,Single|2095|896"} + stops);
    }
    void rowsByHinge()
    {
        QFETCH(QString, hinge);
        QFETCH(QString, type);
        QFETCH(double, left);
        QFETCH(QStringList, expected);
        DoorFixture f;
        f.setFields(
            {{"Hinge", hinge}, {"DoorType", type}, {"DoubleDoorSize", QString::number(left)}});
        clearParts();
        // The recorder has to exist before calcParts runs to catch its message boxes. An empty
        // summary shows that the calculation raised none.
        FramorTest::MessageRecorder boxes;
        FramorTest::calcParts(f.door);
        QCOMPARE(boxes.summary(), QStringList());
        QCOMPARE(partRowsByRowid(), expected);
        QCOMPARE(f.door->doubleDoorSize(), left); // the stored value stays as it was
    }

    void framesCount()
    {
        DoorFixture f(2);
        f.setFields(
            {{"Hinge", "Right"}, {"DoorType", "Door"}, {"DoubleDoorSize", QString::number(0)}});
        clearParts();
        FramorTest::calcParts(f.door);
        // Two frames double the count in the glass and leaf rows, but stops get a row of their own
        // for each piece: two across, then four upright, each with count 1.
        QCOMPARE(partRowsByRowid(),
                 rows({"Door Glass|1845|646|2", "DL-1:RightHinge,Single|2095|896|2",
                       "DS-HSTOP|900|NULL", "DS-HSTOP|900|NULL", "DS-STOP|2100|NULL",
                       "DS-STOP|2100|NULL", "DS-STOP|2100|NULL", "DS-STOP|2100|NULL"}));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("expected");
        // Without a door set there is no glass or leaf, yet the stops are still written after the
        // warning.
        QTest::newRow("no door set")
            << "delete from assemblyconnections where partType = 'Door'"
            << QStringList{"warning: no assembly / didnot return a value for assembly"}
            << rows(stops);
        // The trigger refuses only rows of category Door, so the first glass gets in and the first
        // leaf fails. The pair stops there: a second leaf would have added another glass row and
        // another warning. The stops still follow.
        QTest::newRow("leaf refused")
            << "create trigger refuse before insert on parts when new.category = 'Door' "
               "begin select raise(abort, 'refused'); end"
            << QStringList{"warning: Database Error / Unable to insert into parts table"}
            << rows(QStringList{"Door Glass|1795|246"} + stops);
    }
    void failures()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, expected);
        DoorFixture f;
        f.setFields({{"Hinge", "Double"},
                     {"DoorType", "Generic"},
                     {"DoubleDoorSize", QString::number(450)}});
        clearParts();
        QString error;
        // The statement changes the catalogue itself, so the rows rely on init loading it again:
        // the second needs the door connections that the first deletes.
        QVERIFY2(FramorTest::execMaterial(sql, &error), qPrintable(error));
        FramorTest::MessageRecorder recorder;
        FramorTest::calcParts(f.door);
        QCOMPARE(recorder.summary(), boxes);
        QCOMPARE(partRowsByRowid(), expected);
    }
};

FRAMOR_TEST_MAIN(DoorPartsTest)
#include "tst_doorparts.moc"
