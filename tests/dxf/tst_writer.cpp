/*
 * Checks the DXF writer at two levels: the group code lines that an item or section returns from
 * toStringList(), and the bytes that write() puts on disk. The tests start from a new MvDxf whose
 * buildStandardDocument() returns the entities section; items are then created on that section and
 * hold at most one shape or text. Creation order matters, because tables, items, vertices and
 * SEQEND draw their handles from one counter in the document. Input that adds no entity is
 * compared with a stored empty drawing, and two small guard classes undo process-wide changes even
 * when a test leaves early.
 */
#include "tests/support/TestMain.h"

#include "dxf/DXF_Item.h"
#include "dxf/DXF_Section.h"
#include "dxf/DXF_Table.h"
#include "dxf/MvDxf.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <clocale>
#include <csignal>
#include <functional>
#include <limits>
#include <sys/resource.h>

// Adds something to the ENTITIES section; answers what the builder answered.
using Filler = std::function<bool(DXF_Section *)>;
Q_DECLARE_METATYPE(Filler)

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// Returns an empty array for a file that cannot be opened, the same as for an empty file, so a
// caller has to check for that where it matters.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QByteArray golden()
{
    return readFile(QStringLiteral(FRAMOR_TEST_SOURCE_DIR "/dxf/golden/empty.dxf"));
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The values of every "  5" (handle) pair.
QStringList handlesIn(const QStringList &lines)
{
    QStringList handles;
    // Steps by one line, not by pairs: an item's own list begins with the entity name without its
    // code line, so its pairs start at index 1. Handle values are not padded, so the handle "5" is
    // not taken for the code "  5".
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (lines.at(i) == QLatin1String("  5"))
            handles << lines.at(i + 1);
    }
    return handles;
}

// The value that follows the first `code` line.
QString valueOf(const QStringList &lines, const QString &code)
{
    // Codes are compared with their padding, as in " 10". A null string comes back when the code
    // is absent or is the last line.
    const int at = lines.indexOf(code);
    return at >= 0 && at + 1 < lines.size() ? lines.at(at + 1) : QString();
}

// Restores the C and Qt locales a test changed.
class LocaleGuard
{
public:
    // Passing nullptr asks for the current locale without changing it. The result is copied into a
    // QByteArray because a later setlocale() may overwrite the C library's buffer.
    LocaleGuard()
        : m_numeric(std::setlocale(LC_ALL, nullptr))
        , m_qt(QLocale())
    {
    }
    ~LocaleGuard()
    {
        std::setlocale(LC_ALL, m_numeric.constData());
        QLocale::setDefault(m_qt);
    }

private:
    QByteArray m_numeric;
    QLocale m_qt;
};

// Lowers the file size limit so that writes fail after the file has been opened.
class FileSizeLimit
{
public:
    // SIGXFSZ would end the process by default; with it ignored, a write past the limit fails with
    // an error that the writer can report. Just the soft limit is lowered, because an unprivileged
    // process may raise that again up to the hard limit, but may not raise the hard limit itself.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    // The limit goes back first, so no write can raise SIGXFSZ under the old handler while the low
    // limit still holds.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

} // namespace

class WriterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each filler returns false and has to leave the document's bytes as they are without it, so
    // refused input shows no trace in the file.
    void documentsWithoutEntitiesMatchGolden_data()
    {
        QTest::addColumn<Filler>("fill");
        auto text = [](double x, double y, const QString &value, double height) {
            return Filler(
                [=](DXF_Section *s) { return (new DXF_Item(s))->text(x, y, value, height); });
        };
        QTest::newRow("no items") << Filler([](DXF_Section *) { return false; });
        // Creating the item already uses up a handle, yet the file has to stay the same.
        QTest::newRow("item without builder") << Filler([](DXF_Section *s) {
            new DXF_Item(s);
            return false;
        });
        QTest::newRow("empty text") << text(1, 2, QString(), 5);
        QTest::newRow("only line breaks") << text(1, 2, QStringLiteral("\r\n"), 5);
        QTest::newRow("only blanks and tabs") << text(1, 2, QStringLiteral(" \t "), 5);
        QTest::newRow("zero height") << text(1, 2, QStringLiteral("A"), 0);
        QTest::newRow("negative height") << text(1, 2, QStringLiteral("A"), -3);
        QTest::newRow("NaN height") << text(1, 2, QStringLiteral("A"), notANumber);
        // A caption's height divides by the caption's length, which can be 0.
        QTest::newRow("infinite height") << text(1, 2, QStringLiteral("A"), infinity);
        QTest::newRow("NaN position") << text(notANumber, 2, QStringLiteral("A"), 5);
        QTest::newRow("rectangle with NaN") << Filler(
            [](DXF_Section *s) { return (new DXF_Item(s))->rectangle(0, notANumber, 10, 10); });
        QTest::newRow("vent with infinity") << Filler(
            [](DXF_Section *s) { return (new DXF_Item(s))->ventSymbol(0, 0, infinity, 10, 0); });
        // Both corners are finite, but their distance of 2e308 exceeds the largest double, about
        // 1.8e308. Type 2 is the door whose outline needs the middle x.
        QTest::newRow("door whose middle overflows") << Filler(
            [](DXF_Section *s) { return (new DXF_Item(s))->doorSymbol(-1e308, 0, 1e308, 10, 2); });
    }
    void documentsWithoutEntitiesMatchGolden()
    {
        QFETCH(Filler, fill);
        const QByteArray expected = golden();
        QVERIFY(!expected.isEmpty());

        MvDxf doc;
        DXF_Section *entities = doc.buildStandardDocument();
        QVERIFY(entities);
        QVERIFY(!fill(entities));

        const QString path = QDir::temp().filePath(QStringLiteral("empty.dxf"));
        QString error;
        QVERIFY2(doc.write(path, &error), qPrintable(error));
        QCOMPARE(readFile(path), expected);
    }

    // A second call returns null and changes no byte. Taking one handle is enough for a document
    // to count as used; on a fresh one the tables get handles 1 and 2.
    void standardDocumentOnlyOnFreshDocument()
    {
        MvDxf doc;
        QVERIFY(doc.buildStandardDocument());
        const QByteArray once = doc.toBytes();
        QVERIFY(!doc.buildStandardDocument());
        QCOMPARE(doc.toBytes(), once);

        MvDxf used;
        used.takeHandle();
        QVERIFY(!used.buildStandardDocument());
    }

    void handlesRunThroughEntities()
    {
        MvDxf doc;
        DXF_Section *entities = doc.buildStandardDocument();
        QVERIFY(entities);
        const QList<DXF_Table *> tables = doc.findChildren<DXF_Table *>();
        QCOMPARE(tables.size(), 2);
        QCOMPARE(tables.at(0)->name(), QStringLiteral("VPORT"));
        QCOMPARE(tables.at(0)->handleNumber(), 1);
        QCOMPARE(tables.at(1)->handleNumber(), 2);

        // The item takes handle 3 when it is created; rectangle() then takes 4 to 7 for its
        // vertices and 8 for SEQEND.
        auto *rectangle = new DXF_Item(entities);
        QCOMPARE(rectangle->handleNumber(), 3);
        QVERIFY(rectangle->rectangle(0, 0, 10, 10));
        QCOMPARE(handlesIn(rectangle->toStringList()),
                 QStringList({"3", "4", "5", "6", "7", "8"}));

        auto *next = new DXF_Item(entities);
        QCOMPARE(next->handleNumber(), 9);
        QVERIFY(next->text(0, 0, QStringLiteral("W1"), 5));

        DXF_Item *item = nullptr;
        // Empty items use up the handles 10 and 11, so the next one gets 12, written as C in
        // hexadecimal. Its 8 vertices then take 13 to 20 and SEQEND takes 21, which is written as
        // 15.
        while (!item || item->handleNumber() < 12)
            item = new DXF_Item(entities);
        QCOMPARE(item->handleNumber(), 12);
        QCOMPARE(item->handle(), QStringLiteral("C"));
        QVERIFY(item->ventSymbol(0, 0, 1, 1, 0));
        QCOMPARE(handlesIn(item->toStringList()).first(), QStringLiteral("C"));
        QCOMPARE(handlesIn(item->toStringList()).last(), QStringLiteral("15"));
        while (item->handleNumber() < 31)
            item = new DXF_Item(entities);
        QCOMPARE(item->handle(), QStringLiteral("1F"));

        // Each entity is introduced once by the section; the items without lines leave no
        // trace between them.
        const QStringList lines = entities->toStringList();
        QCOMPARE(lines.mid(0, 6),
                 QStringList({" 0", "SECTION", " 2", "ENTITIES", "  0", "POLYLINE"}));
        const int text = lines.indexOf(QStringLiteral("TEXT"));
        QCOMPARE(lines.mid(text - 9, 10), QStringList({"  0", "SEQEND", "  5", "8", "  8", "0",
                                                       "  6", "CONTINUOUS", "  0", "TEXT"}));
        // POLYLINE, 4 vertices and SEQEND of the rectangle, then TEXT, then POLYLINE, 8 vertices
        // and SEQEND of the vent: 17 in total. The section's own framing uses " 0" with one blank
        // and is not counted.
        QCOMPARE(lines.count(QStringLiteral("  0")), 1 + 4 + 1 + 1 + 1 + 8 + 1);
        QCOMPARE(lines.mid(lines.size() - 2), QStringList({" 0", "ENDSEC"}));
    }

    // After the first successful builder the item is full: further calls return false, the lines
    // stay as they were and no handle is used. nextHandle() looks at the counter without advancing
    // it, so calling it twice does not disturb the comparison.
    void oneEntityPerItem()
    {
        MvDxf doc;
        DXF_Section *entities = doc.buildStandardDocument();
        auto *item = new DXF_Item(entities);
        QVERIFY(item->rectangle(0, 0, 1, 1));
        const QStringList lines = item->toStringList();
        const int handle = doc.nextHandle();
        QVERIFY(!item->rectangle(0, 0, 2, 2));
        QVERIFY(!item->ventSymbol(0, 0, 2, 2, 0));
        QVERIFY(!item->doorSymbol(0, 0, 2, 2, 2));
        QVERIFY(!item->text(0, 0, QStringLiteral("x"), 1));
        QCOMPARE(item->toStringList(), lines);
        QCOMPARE(doc.nextHandle(), handle);
    }

    // Vertices are given by name: x1, y1, x2 and y2 are the builder's arguments, mx and my the
    // middles between them.
    void polylineVertices_data()
    {
        QTest::addColumn<QString>("builder");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("vertices");

        // The outline draws the frame and two slanted lines as one closed path, so a corner can
        // occur twice. vent1 is vent0 with x1 and x2 exchanged.
        const QStringList vent0{"x1 y2", "x2 y2", "x2 my", "x1 y2",
                                "x1 y1", "x2 my", "x2 y1", "x1 y1"};
        const QStringList vent1{"x2 y2", "x1 y2", "x1 my", "x2 y2",
                                "x2 y1", "x1 my", "x1 y1", "x2 y1"};
        QTest::newRow("rectangle")
            << "rectangle" << 0 << 4 << QStringList{"x1 y1", "x2 y1", "x2 y2", "x1 y2"};
        QTest::newRow("vent 0") << "vent" << 0 << 8 << vent0;
        QTest::newRow("vent 1") << "vent" << 1 << 8 << vent1;
        QTest::newRow("vent 3") << "vent" << 3 << 7
                                << QStringList{"x1 y1", "x2 y1", "x2 y2", "x1 y2",
                                               "x1 y1", "mx y2", "x2 y1"};
        QTest::newRow("vent 4") << "vent" << 4 << 7
                                << QStringList{"x1 y2", "x1 y1", "x2 y1", "x2 y2",
                                               "x1 y2", "mx y1", "x2 y2"};
        // For types 2, 5 and -1 the builder still answers true, but writes a POLYLINE and SEQEND
        // with no VERTEX between them.
        QTest::newRow("vent 2") << "vent" << 2 << 0 << QStringList();
        QTest::newRow("vent 5") << "vent" << 5 << 0 << QStringList();
        QTest::newRow("vent -1") << "vent" << -1 << 0 << QStringList();
        QTest::newRow("door 2") << "door" << 2 << 11
                                << QStringList{"mx y2", "mx y1", "x1 my", "mx y2",
                                               "x2 my", "mx y1", "x1 y1", "x1 y2",
                                               "x2 y2", "x2 y1", "mx y1"};
        // Doors treat the type differently from vents: 2 has an outline of its own, and 1, 3, 4
        // and -1 share the outline of vent 1.
        QTest::newRow("door 0") << "door" << 0 << 8 << vent0;
        QTest::newRow("door 1") << "door" << 1 << 8 << vent1;
        QTest::newRow("door 3") << "door" << 3 << 8 << vent1;
        QTest::newRow("door 4") << "door" << 4 << 8 << vent1;
        QTest::newRow("door -1") << "door" << -1 << 8 << vent1;
    }
    void polylineVertices()
    {
        QFETCH(QString, builder);
        QFETCH(int, type);
        QFETCH(int, count);
        QFETCH(QStringList, vertices);

        // x1 = -2.25, y1 = 1, x2 = 4.75, y2 = 9: mid x 1.25, mid y 5.
        const QHash<QString, QString> text{{"x1", "-2.250000000000"}, {"x2", "4.750000000000"},
                                           {"mx", "1.250000000000"},  {"y1", "1.000000000000"},
                                           {"y2", "9.000000000000"},  {"my", "5.000000000000"}};

        MvDxf doc;
        DXF_Section *entities = doc.buildStandardDocument();
        auto *item = new DXF_Item(entities);
        bool built = false;
        if (builder == QLatin1String("rectangle"))
            built = item->rectangle(-2.25, 1, 4.75, 9);
        else if (builder == QLatin1String("vent"))
            built = item->ventSymbol(-2.25, 1, 4.75, 9, type);
        else
            built = item->doorSymbol(-2.25, 1, 4.75, 9, type);
        QVERIFY(built);

        // The first line is the entity name, since its code 0 comes from the section. Handle 3
        // follows the two tables' 1 and 2.
        QStringList expected{"POLYLINE",   "  5", "3",   "  8", "0",   "  6",
                             "CONTINUOUS", " 66", "1",   " 10", "0.0", " 20",
                             "0.0",        " 30", "0.0", " 70", "1"};
        // Vertices count on from 4 in upper case hexadecimal. Door 2 with its 11 vertices uses 4
        // to E, SEQEND gets F, and the next free handle is 16.
        int handle = 4;
        for (const QString &vertex : vertices) {
            const QStringList xy = vertex.split(QLatin1Char(' '));
            expected << "  0"
                     << "VERTEX"
                     << "  5" << QString::number(handle++, 16).toUpper() << "  8"
                     << "0"
                     << "  6"
                     << "CONTINUOUS"
                     << " 10" << text.value(xy.at(0)) << " 20" << text.value(xy.at(1)) << " 30"
                     << "0.0";
        }
        expected << "  0"
                 << "SEQEND"
                 << "  5" << QString::number(handle, 16).toUpper() << "  8"
                 << "0"
                 << "  6"
                 << "CONTINUOUS";

        const QStringList lines = item->toStringList();
        QCOMPARE(lines.count(QStringLiteral("VERTEX")), count);
        QCOMPARE(lines, expected);
        QCOMPARE(doc.nextHandle(), handle + 1);
    }

    // Code 72 with value 1 centres the text, and a reader then places it by the 11/21/31 point;
    // the writer puts the same coordinates there and in 10/20/30. The text itself comes last,
    // under a code padded to four characters rather than three.
    void textEntity()
    {
        MvDxf doc;
        auto *item = new DXF_Item(doc.buildStandardDocument());
        QVERIFY(item->text(-10.5, 20.25, QStringLiteral("W1"), 2.5));
        QCOMPARE(item->toStringList(), QStringList({"TEXT",
                                                    "  5",
                                                    "3",
                                                    "  8",
                                                    "0",
                                                    "  6",
                                                    "CONTINUOUS",
                                                    "  7",
                                                    "MARVTEXT",
                                                    " 72",
                                                    "  1",
                                                    " 10",
                                                    "-10.500000000000",
                                                    " 20",
                                                    "20.250000000000",
                                                    " 30",
                                                    "0.0",
                                                    " 11",
                                                    "-10.500000000000",
                                                    " 21",
                                                    "20.250000000000",
                                                    " 31",
                                                    "0.0",
                                                    " 40",
                                                    "2.500000000000",
                                                    "   1",
                                                    "W1"}));
        QCOMPARE(doc.nextHandle(), 4);
    }

    void numbersAreFixedWithTwelveDecimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("german");
        // The German rows expect the same text as the others: neither a decimal comma nor grouping
        // dots may get in.
        for (bool german : {false, true}) {
            const char *suffix = german ? " (de_DE)" : "";
            auto row = [&](const char *name, double value, const char *text) {
                QTest::addRow("%s%s", name, suffix) << value << QString(text) << german;
            };
            row("-2.25", -2.25, "-2.250000000000");
            // A zero keeps no sign: -0.0 and -1e-13, which rounds to zero at twelve decimals, are
            // both written without the minus.
            row("-0.0", -0.0, "0.000000000000");
            row("tiny negative", -1e-13, "0.000000000000");
            row("1.5", 1.5, "1.500000000000");
            row("1/3", 1.0 / 3.0, "0.333333333333");
            row("large", 1234567.125, "1234567.125000000000");
        }
    }
    void numbersAreFixedWithTwelveDecimals()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(bool, german);

        // Has to exist before the locale changes, so that it saves the old one and restores it
        // even when a QVERIFY returns early.
        LocaleGuard guard;
        if (german) {
            // Null when the system lacks this locale; the test then fails rather than run the row
            // in the wrong one.
            QVERIFY(std::setlocale(LC_ALL, "de_DE.UTF-8"));
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        }
        MvDxf doc;
        DXF_Section *entities = doc.buildStandardDocument();
        auto *caption = new DXF_Item(entities);
        QVERIFY(caption->text(value, value, QStringLiteral("A"), 1));
        for (const char *code : {" 10", " 20", " 11", " 21"})
            QCOMPARE(valueOf(caption->toStringList(), code), text);
        auto *rectangle = new DXF_Item(entities);
        QVERIFY(rectangle->rectangle(value, value, 1, 1));
        // The POLYLINE header has its own " 10" with the value "0.0", so the search starts at the
        // first VERTEX.
        const QStringList lines = rectangle->toStringList();
        QCOMPARE(valueOf(lines.mid(lines.indexOf("VERTEX")), " 10"), text);
    }

    void textValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("bytes");
        // Each control character becomes one blank, so CR LF gives two.
        QTest::newRow("CR LF") << "a\r\nb"
                               << "a  b" << QByteArray("a  b");
        QTest::newRow("tab") << "a\tb"
                             << "a b" << QByteArray("a b");
        QTest::newRow("next line (C1)") << QString("x") + QChar(0x85) + "y"
                                        << "x y" << QByteArray("x y");
        QTest::newRow("delete") << QString("x") + QChar(0x7f) << "x " << QByteArray("x ");
        QTest::newRow("euro") << QString::fromUtf8("€") << "?" << QByteArray("?");
        // One "?" replaces the whole character, although QString holds it as two UTF-16 units.
        QTest::newRow("outside the BMP")
            << QString::fromUtf8("a\xF0\x9F\x98\x80") << "a?" << QByteArray("a?");
        // Ä goes out as the single byte C4, its Latin-1 code, not as the two bytes of UTF-8.
        QTest::newRow("umlaut") << QString::fromUtf8("Ä 6mm") << QString::fromUtf8("Ä 6mm")
                                << QByteArray("\xC4 6mm");
        QTest::newRow("blanks kept") << " a "
                                     << " a " << QByteArray(" a ");
    }
    void textValues()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QFETCH(QByteArray, bytes);

        MvDxf doc;
        auto *item = new DXF_Item(doc.buildStandardDocument());
        QVERIFY(item->text(0, 0, text, 3));
        // The entity name plus 13 pairs of code and value make 27 lines, whatever the text
        // contains.
        QCOMPARE(item->toStringList().size(), 27);
        QCOMPARE(item->toStringList().last(), value);

        const QString path = QDir::temp().filePath(QStringLiteral("text.dxf"));
        QVERIFY(doc.write(path));
        const QByteArray file = readFile(path);
        QVERIFY(file.contains("\n   1\n" + bytes + "\n 0\nENDSEC\n"));
        QVERIFY(!file.contains('\r'));
    }

    void unopenableNameFails_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty name") << QString();
        QTest::newRow("missing directory") << QStringLiteral("missing/out.dxf");
    }
    void unopenableNameFails()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = name.isEmpty() ? name : dir.filePath(name);

        MvDxf doc;
        doc.buildStandardDocument();
        QString error;
        QVERIFY(!doc.write(path, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void failedWriteLeavesExistingFile_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("existing file") << true;
        QTest::newRow("no file") << false;
    }
    void failedWriteLeavesExistingFile()
    {
        QFETCH(bool, existing);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("drawing.dxf"));
        const QByteArray old("an earlier drawing\n");
        if (existing)
            QVERIFY(writeBytes(path, old));

        MvDxf doc;
        doc.buildStandardDocument();
        // Guards the test itself: a document of 512 bytes or less would be written without hitting
        // the limit.
        QVERIFY(doc.toBytes().size() > 512);
        QString error;
        bool written = true;
        {
            // The block lifts the limit before the results are checked, so that test output and
            // later file access are not subject to it.
            FileSizeLimit limit(512);
            QVERIFY(limit.active());
            written = doc.write(path, &error);
        }
        QVERIFY(!written);
        QVERIFY(!error.isEmpty());
        // Hidden files are listed too, so a temporary file left behind under a dotted name is
        // noticed as well.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 existing ? QStringList{"drawing.dxf"} : QStringList());
        if (existing)
            QCOMPARE(readFile(path), old);
    }

    void replacesExistingFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("drawing.dxf"));
        // Old bytes left over after the new content would make the comparison below fail.
        QVERIFY(writeBytes(path, QByteArray(20000, 'x')));
        MvDxf doc;
        doc.buildStandardDocument();
        QVERIFY(doc.write(path));
        QCOMPARE(readFile(path), golden());
    }
};

FRAMOR_TEST_MAIN(WriterTest)
#include "tst_writer.moc"
