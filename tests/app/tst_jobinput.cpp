#include "app/Framor.h"
#include "app/Program.h"
#include "app/WindowSet.h"
#include "infills/Glass.h"
#include "service/Gzip.h"
#include "service/Job.h"
#include "service/JobReader.h"
#include "service/JobWriter.h"
#include "scene/ElevationView.h"
#include "scene/FrameItem.h"
#include "scene/Material.h"
#include "scene/Window.h"
#include "server/JobServer.h"
#include "tests/support/Catalogue.h"
#include "tests/support/JobServiceFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"
#include "tests/support/ViewDrag.h"
#include "tests/support/WaitFor.h"

#include <QAction>
#include <QFile>
#include <QGraphicsItem>
#include <QHash>
#include <QMenu>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <memory>

using FramorTest::MessageRecorder;
using FramorTest::readFixture;
using FramorTest::waitFor;

namespace {

// A window of series S100 (tests/fixtures/members.sql) with an item of every kind that reads
// figures of its own. Each {NAME} is a figure the tests fill in; NAME_OF gives its item.
const char *const windowTemplate = R"(
<Window SeriesName="S100" WindowID="W1" Metric="Yes" fontSize="{SIZE}" count="1" description="">
 <ITEM><HMullion>
  <UpperEnd>JAMBR</UpperEnd><LowerEnd>JAMBL</LowerEnd>
  <objectName>HEAD</objectName><detail>HEAD-1</detail>
  <Position X="50" Y="0" H="50" W="{HEADW}"/><componentType>Head</componentType>
 </HMullion></ITEM>
 <ITEM><HMullion>
  <UpperEnd>JAMBR</UpperEnd><LowerEnd>JAMBL</LowerEnd>
  <objectName>SILL</objectName><detail>SILL-1</detail>
  <Position X="50" Y="1150" H="50" W="900"/><componentType>Sill</componentType>
 </HMullion></ITEM>
 <ITEM><VMullion>
  <ConnectedItems><Item>HEAD</Item><Item>SILL</Item></ConnectedItems>
  <objectName>JAMBL</objectName><detail>JAMB-1</detail>
  <Position X="{JAMBLX}" Y="0" H="1200" W="50"/><componentType>Jamb</componentType>
 </VMullion></ITEM>
 <ITEM><VMullion>
  <ConnectedItems><Item>HEAD</Item><Item>SILL</Item></ConnectedItems>
  <objectName>JAMBR</objectName><detail>JAMB-1</detail>
  <GridPoints><GridPoint><Type>Center</Type><XOffset>{GRIDX}</XOffset>
   <YOffset>{GRIDY}</YOffset></GridPoint></GridPoints>
  <Position X="950" Y="{JAMBRY}" H="{JAMBRH}" W="50"/><componentType>Jamb</componentType>
 </VMullion></ITEM>
 <ITEM><VGridLine>
  <label>G</label><cut>1</cut><gap>{GAP}</gap><lock>0</lock><anchor>1</anchor>
  <objectName>GRID</objectName><Angle>{ANGLE}</Angle>
  <Position X="485" Y="-200" H="1600" W="30"/><componentType></componentType>
 </VGridLine></ITEM>
 <ITEM><Glass>
  <detail>G-CLEAR</detail><Left>JAMBL</Left><Right>JAMBR</Right><Top>HEAD</Top>
  <Bottom>SILL</Bottom><objectName>PANE</objectName>
  <Position X="50" Y="50" H="{PANEH}" W="900"/><componentType>Glass</componentType>
 </Glass></ITEM>
 <ITEM><Door>
  <Hinge>Right</Hinge><SwingDir>Open In</SwingDir><DoorType></DoorType>
  <DoubleDoorSize>{LEAF}</DoubleDoorSize><objectName>DOOR</objectName>
  <Position X="{DOORX}" Y="2000" H="900" W="400"/><componentType>Door</componentType>
 </Door></ITEM>
 <ITEM><Label>
  <Text>Note</Text><FontSize>{SIZE}</FontSize><objectName>NOTE</objectName>
  <Position X="1300" Y="{NOTEY}" H="100" W="300"/>
 </Label></ITEM>
 <ITEM><MItem>
  <first>JAMBL</first><second>JAMBR</second><firstLocation>Left</firstLocation>
  <secondLocation>Right</secondLocation><altLocation>0</altLocation>
  <objectName>SPAN</objectName>
  <Position X="{SPANX}" Y="-300" H="100" W="1000"/><componentType></componentType>
 </MItem></ITEM>
</Window>)";

struct Figure
{
    const char *token;
    const char *sound;
    const char *item;
    const char *className;
    const char *field;
};

// Every figure of the template: where it is, and the name the box gives it.
const Figure figures[] = {
    {"HEADW", "900", "HEAD", "HMullion", "Position W"},
    {"JAMBLX", "0", "JAMBL", "VMullion", "Position X"},
    {"JAMBRY", "0", "JAMBR", "VMullion", "Position Y"},
    {"JAMBRH", "1200", "JAMBR", "VMullion", "Position H"},
    {"GRIDX", "0", "JAMBR", "VMullion", "GridPoint XOffset"},
    {"GRIDY", "600", "JAMBR", "VMullion", "GridPoint YOffset"},
    {"GAP", "0", "GRID", "VGridLine", "gap"},
    {"ANGLE", "0", "GRID", "VGridLine", "Angle"},
    {"PANEH", "1100", "PANE", "Glass", "Position H"},
    {"LEAF", "0", "DOOR", "Door", "DoubleDoorSize"},
    {"DOORX", "1300", "DOOR", "Door", "Position X"},
    {"NOTEY", "1500", "NOTE", "Label", "Position Y"},
    {"SPANX", "0", "SPAN", "MItem", "Position X"},
};

// The template with every figure sound but `token`, which is `value`; the window's and the
// label's text size are `size`.
QByteArray windowWith(const QByteArray &token = {}, const QByteArray &value = {},
                      const QByteArray &size = "40")
{
    QByteArray xml(windowTemplate);
    for (const Figure &f : figures)
        xml.replace("{" + QByteArray(f.token) + "}",
                    token == f.token ? value : QByteArray(f.sound));
    return xml.replace("{SIZE}", size);
}

QByteArray jobWith(const QByteArray &windows)
{
    return "<?xml version=\"1.0\"?>\n<Framor version=\"3.0\"><Job><Properties><jobname>J"
           "</jobname><jobid>6001</jobid></Properties><Windows>" +
           windows + "</Windows></Job></Framor>";
}

// A second window, to show that the rest of the job is read.
QByteArray secondWindow()
{
    return R"(<Window SeriesName="S100" WindowID="W2" Metric="Yes" fontSize="75" count="1">
 <ITEM><VMullion><objectName>JAMBL</objectName><detail>JAMB-1</detail>
  <Position X="0" Y="0" H="1200" W="50"/><componentType>Jamb</componentType>
 </VMullion></ITEM></Window>)";
}

QList<Window *> windowsOf(const WindowSet &tabs)
{
    return tabs.windows();
}

QList<FrameItem *> frameItems(const Window *window)
{
    QList<FrameItem *> list;
    for (QGraphicsItem *item : window->items()) {
        if (auto *frameItem = dynamic_cast<FrameItem *>(item))
            list << frameItem;
    }
    return list;
}

// "Class name" of every item, sorted.
QStringList itemNames(const Window *window)
{
    QStringList names;
    for (const FrameItem *item : frameItems(window))
        names << item->className() + QLatin1Char(' ') + item->objectName();
    names.sort();
    return names;
}

int namedCount(const Window *window, const QString &name)
{
    const QList<FrameItem *> items = frameItems(window);
    return int(std::count_if(items.cbegin(), items.cend(),
                             [&](const FrameItem *item) { return item->objectName() == name; }));
}

// The window of the issue: two jambs named JAMB2L, the head's and the sill's ends naming it
// twice, a mullion between them.
const char *const twoOfOneName = R"(
<Window SeriesName="S100" WindowID="W1" Metric="Yes" fontSize="75" count="1" description="">
 <ITEM><HMullion>
  <UpperEnd>JAMB2L</UpperEnd><LowerEnd>JAMB2L</LowerEnd>
  <ConnectedItems><Item>VM</Item></ConnectedItems>
  <objectName>HEAD</objectName><detail>HEAD-1</detail>
  <Position X="50" Y="0" H="50" W="900"/><componentType>Head</componentType>
 </HMullion></ITEM>
 <ITEM><HMullion>
  <UpperEnd>JAMB2L</UpperEnd><LowerEnd>JAMB2L</LowerEnd>
  <ConnectedItems><Item>VM</Item></ConnectedItems>
  <objectName>SILL</objectName><detail>SILL-1</detail>
  <Position X="50" Y="1150" H="50" W="900"/><componentType>Sill</componentType>
 </HMullion></ITEM>
 <ITEM><VMullion>
  <ConnectedItems><Item>HEAD</Item><Item>SILL</Item></ConnectedItems>
  <objectName>JAMB2L</objectName><detail>JAMB-1</detail>
  <Position X="0" Y="0" H="1200" W="50"/><componentType>Jamb</componentType>
 </VMullion></ITEM>
 <ITEM><VMullion>
  <ConnectedItems><Item>HEAD</Item><Item>SILL</Item></ConnectedItems>
  <objectName>JAMB2L</objectName><detail>JAMB-1</detail>
  <Position X="950" Y="0" H="1200" W="50"/><componentType>Jamb</componentType>
 </VMullion></ITEM>
 <ITEM><VMullion>
  <UpperEnd>SILL</UpperEnd><LowerEnd>HEAD</LowerEnd>
  <objectName>VM</objectName><detail>VM-1</detail>
  <Position X="475" Y="50" H="1100" W="50"/><componentType>VMullion</componentType>
 </VMullion></ITEM>
</Window>)";

} // namespace

class JobInputTest : public QObject, protected FramorTest::JobServiceFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startServer(); }
    void init() { beginTest(); }
    void cleanup()
    {
        setGzipUnpackLimitForTests(0);
        endTest();
    }

    // A job download of a few kilobytes that unpacks to far more than any job, as 1 MB can
    // unpack to 1 GB: unpacking stops at its limit (a shorter one here) and the load tells
    // why. Within the limit, what is plainly not XML is told by its first bytes, before the
    // whole of it is decoded. Either way nothing of it is a job to save over the server's.
    void jobsUnpackedOutOfBounds_data()
    {
        QTest::addColumn<QByteArray>("unpacked");
        QTest::addColumn<QStringList>("boxes");
        constexpr qsizetype mb = 1024 * 1024;
        QTest::newRow("past the limit")
            << QByteArray(64 * mb, '\0')
            << QStringList{"information: Framor Job Import / The job from the server unpacks to "
                           "more than 4 MB, more than any job: it was not read.",
                           "information: Framor Job Import / Parse error at line 1, column 0:\n"
                           "Premature end of document."};
        QTest::newRow("within it, not XML")
            << QByteArray(3 * mb, '\0')
            << QStringList{"information: Framor Job Import / Parse error at line 1, column 1:\n"
                           "The text does not begin with an XML tag."};
        QTest::newRow("within it, blanks before not XML")
            << QByteArray("\r\n\n  ") + QByteArray(3 * mb, 'x')
            << QStringList{"information: Framor Job Import / Parse error at line 3, column 3:\n"
                           "The text does not begin with an XML tag."};
    }
    void jobsUnpackedOutOfBounds()
    {
        QFETCH(QByteArray, unpacked);
        QFETCH(QStringList, boxes);
        setGzipUnpackLimitForTests(4 * 1024 * 1024);
        QVERIFY(server().storeJob(reference, gzipCompress(unpacked)));
        MessageRecorder recorder;
        int code = -99;
        std::unique_ptr<Framor> framor =
            Program::start({QStringLiteral("framor"), bootstrap()}, &code);
        QVERIFY(framor);
        QVERIFY(waitFor([&] { return !framor->progressBar(); }, 20000));
        QCOMPARE(recorder.summary(), boxes);
        QCOMPARE(framor->windowSet()->count(), 0);
        QVERIFY(!framor->loadCounts());
        recorder.clear();
        framor->close();
        QVERIFY(recorder.isEmpty());
        QVERIFY(server().lockHolder(reference).isEmpty());
    }

private:
    void loadCatalogue()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue(QStringLiteral("members.sql"), &error),
                 qPrintable(error));
    }

private Q_SLOTS:

    // Names are how links, snapshots and undo find items: a later item of a name already taken
    // is named as a new item, the links resolve to the first, and nothing grows as the job is
    // saved and read again.
    void twoItemsOfOneName()
    {
        loadCatalogue();
        auto tabs = std::make_unique<WindowSet>();
        Job job;
        JobReader reader;
        QVERIFY(tabs->readJob(reader, jobWith(twoOfOneName), &job));
        QVERIFY(reader.leftOutItems().isEmpty());
        Window *window = windowsOf(*tabs).first();
        QCOMPARE(namedCount(window, QStringLiteral("JAMB2L")), 1);
        FrameItem *first = window->findItem(QStringLiteral("JAMB2L"));
        QVERIFY(first);
        QCOMPARE(first->x(), 0.0);
        // The other jamb is there under a name of its own.
        const QList<FrameItem *> items = frameItems(window);
        const auto renamed = std::find_if(items.cbegin(), items.cend(), [](FrameItem *item) {
            return item->type() == VMullionType && item->x() == 950;
        });
        QVERIFY(renamed != items.cend());
        QVERIFY((*renamed)->objectName().startsWith(QStringLiteral("VMullion")));
        QCOMPARE(namedCount(window, (*renamed)->objectName()), 1);
        for (const char *member : {"HEAD", "SILL"}) {
            FrameItem *item = window->findItem(QString::fromLatin1(member));
            QVERIFY(item);
            QCOMPARE(item->lowerEnd(), first);
            QCOMPARE(item->upperEnd(), first);
        }

        // Saved and read three times: the same items and the same text every time.
        const QStringList names = itemNames(window);
        QString text = window->toXml();
        for (int round = 1; round <= 3; ++round) {
            const QByteArray saved = JobWriter::toBytes(JobWriter::toXml(job, windowsOf(*tabs)));
            auto again = std::make_unique<WindowSet>();
            Job back;
            JobReader next;
            QVERIFY(again->readJob(next, saved, &back));
            Window *reread = windowsOf(*again).first();
            QCOMPARE(itemNames(reread), names);
            QCOMPARE(reread->toXml(), text);
            tabs = std::move(again);
        }
    }

    // A figure that is not a number, or one no window reaches, leaves its item out; the box
    // names the window, the item and the figure, and the rest of the job is read.
    void unsoundFigures_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("item"); // as itemNames() lists it
        QTest::addColumn<QString>("line");
        for (const char *value : {"nan", "inf", "-inf", "1e308", "-1.5e7"}) {
            for (const Figure &f : figures) {
                const QString name = QString::fromLatin1(f.item);
                const QString className = QString::fromLatin1(f.className);
                QTest::addRow("%s %s", f.token, value)
                    << QByteArray(f.token) << QByteArray(value)
                    << className + QLatin1Char(' ') + name
                    << QStringLiteral("Window W1, item %1 (%2): %3 \"%4\"")
                           .arg(name, className, QString::fromLatin1(f.field),
                                QString::fromLatin1(value));
            }
        }
    }

    void unsoundFigures()
    {
        QFETCH(QByteArray, token);
        QFETCH(QByteArray, value);
        QFETCH(QString, item);
        QFETCH(QString, line);
        loadCatalogue();
        // What the window holds when every figure is sound, but the item and the measurements
        // (members make their own again, under new names).
        const auto kept = [](const Window *window) {
            QStringList names;
            for (const QString &name : itemNames(window)) {
                if (!name.startsWith(QStringLiteral("MItem ")) &&
                    !name.startsWith(QStringLiteral("VMItem ")))
                    names << name;
            }
            return names;
        };
        WindowSet sound;
        Job soundJob;
        JobReader soundReader;
        QVERIFY(sound.readJob(soundReader, jobWith(windowWith() + secondWindow()), &soundJob));
        QVERIFY(soundReader.leftOutItems().isEmpty());
        QStringList expected = itemNames(windowsOf(sound).first());
        QVERIFY(expected.contains(item));
        expected = kept(windowsOf(sound).first());
        expected.removeOne(item);

        WindowSet tabs;
        Job job;
        JobReader reader;
        QVERIFY(tabs.readJob(reader, jobWith(windowWith(token, value) + secondWindow()), &job));
        QCOMPARE(reader.leftOutItems(), QStringList{line});
        QCOMPARE(reader.leftOutText(),
                 "Items with a figure no window can have (not a number, or beyond 10 km) were "
                 "left out; the rest of the job was read:\n" +
                     line);
        const QList<Window *> windows = windowsOf(tabs);
        QCOMPARE(windows.size(), 2);
        QVERIFY(!itemNames(windows.first()).contains(item));
        QCOMPARE(kept(windows.first()), expected);
        QCOMPARE(kept(windows.last()), QStringList{"VMullion JAMBL"});
        // What is read is sound, and so is what is written of it.
        const QString written = JobWriter::toXml(job, windows);
        for (const char *bad : {"nan", "inf", "e+"})
            QVERIFY2(!written.contains(QLatin1String(bad)), bad);
    }

    // A window's text size that the program itself would refuse (no number, 0 or less, above
    // the bound of text sizes) is not taken: the window keeps its own, the box names the window
    // and the field, and the rest of the job is read (at once: panes fit their captions from
    // the window's size).
    void refusedTextSizes_data()
    {
        QTest::addColumn<QByteArray>("size");
        QTest::addColumn<bool>("taken");
        QTest::newRow("1000") << QByteArray("1000") << true;
        QTest::newRow("0.5") << QByteArray("0.5") << true;
        QTest::newRow("1000.5") << QByteArray("1000.5") << false;
        QTest::newRow("10000") << QByteArray("10000") << false;
        QTest::newRow("47500") << QByteArray("47500") << false;
        QTest::newRow("1e6") << QByteArray("1e6") << false;
        QTest::newRow("3e9") << QByteArray("3e9") << false;
        QTest::newRow("1e308") << QByteArray("1e308") << false;
        QTest::newRow("inf") << QByteArray("inf") << false;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("-0") << QByteArray("-0") << false;
        QTest::newRow("-1") << QByteArray("-1") << false;
        QTest::newRow("-3e9") << QByteArray("-3e9") << false;
        QTest::newRow("-1e308") << QByteArray("-1e308") << false;
        QTest::newRow("-inf") << QByteArray("-inf") << false;
        QTest::newRow("nan") << QByteArray("nan") << false;
        QTest::newRow("0x3E8") << QByteArray("0x3E8") << false;
        QTest::newRow("big") << QByteArray("big") << false;
    }

    void refusedTextSizes()
    {
        QFETCH(QByteArray, size);
        QFETCH(bool, taken);
        loadCatalogue();
        QByteArray window = secondWindow();
        window.replace("WindowID=\"W2\" Metric=\"Yes\" fontSize=\"75\"",
                       "WindowID=\"W2\" Metric=\"Yes\" fontSize=\"" + size + "\"");
        QVERIFY(window.contains(size));
        WindowSet tabs;
        Job job;
        JobReader reader;
        QVERIFY(tabs.readJob(reader, jobWith(windowWith({}, {}, size) + window), &job));
        QVERIFY(reader.leftOutItems().isEmpty());
        const QList<Window *> windows = windowsOf(tabs);
        QCOMPARE(windows.size(), 2);
        QVERIFY(windows.first()->findItem(QStringLiteral("NOTE")));
        QVERIFY(itemNames(windows.last()).contains(QStringLiteral("VMullion JAMBL")));
        if (taken) {
            QCOMPARE(windows.first()->fontSize(), size.toDouble());
            QCOMPARE(windows.last()->fontSize(), size.toDouble());
            QVERIFY(reader.refusedValues().isEmpty());
            QCOMPARE(reader.leftOutText(), QString());
            return;
        }
        for (Window *w : windows)
            QCOMPARE(w->fontSize(), 75.0);
        const QStringList lines{
            QStringLiteral("Window W1, fontSize \"%1\"").arg(size.constData()),
            QStringLiteral("Window W2, fontSize \"%1\"").arg(size.constData())};
        QCOMPARE(reader.refusedValues(), lines);
        QCOMPARE(reader.leftOutText(),
                 "Values no window can have (a text size that is no number, 0 or less, or above "
                 "1000 points) were not taken; each window keeps its own:\n" +
                     lines.join(u'\n'));
        const QString written = JobWriter::toXml(job, windows);
        QCOMPARE(written.count(QLatin1String("fontSize=\"75\"")), 2);
        QVERIFY(!written.contains(QLatin1String("fontSize=\"") + QLatin1String(size)));
    }

    // A window of more grid lines than generated names have numbers (1 to 639,981 in 32,768
    // steps; each item draws one as it is made, before it reads its own): every item has a name
    // of its own, those read keep theirs, and the read ends. A name maker that drew for ever
    // would hang the test: the draws are bounded, far above what the read needs, and the test
    // fails there.
    void moreItemsOfAClassThanNumbers_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("every number taken by a name read") << true;
        QTest::newRow("none named") << false;
    }

    void moreItemsOfAClassThanNumbers()
    {
        QFETCH(bool, named);
        loadCatalogue();
        constexpr int numbers = 32768;
        QStringList names;
        QByteArray items;
        for (int i = 0; i <= numbers; ++i) {
            QByteArray name;
            if (named && i < numbers) {
                name = "VGridLine" + QByteArray::number(1 + 640000ull * i / 32768);
                names << QString::fromLatin1(name);
                name = "<objectName>" + name + "</objectName>";
            }
            items += "<ITEM><VGridLine><label>G</label>" + name + "<Position X=\"" +
                     QByteArray::number(i * 50) +
                     "\" Y=\"-200\" H=\"400\" W=\"1\"/></VGridLine></ITEM>\n";
        }
        const QByteArray window =
            "<Window SeriesName=\"S100\" WindowID=\"W1\" Metric=\"Yes\" fontSize=\"75\" "
            "count=\"1\">" +
            items + "</Window>";
        quint64 draws = 0;
        QRandomGenerator random(2024);
        FrameItem::setRandomSource([&] {
            if (++draws > 20000000)
                qFatal("20,000,000 numbers drawn for the names of %d grid lines", numbers + 1);
            return random.generate();
        });
        const auto restore = qScopeGuard([] { FrameItem::setRandomSource({}); });
        WindowSet tabs;
        Job job;
        JobReader reader;
        QVERIFY(tabs.readJob(reader, jobWith(window), &job));
        QVERIFY(reader.leftOutText().isEmpty());
        const QList<FrameItem *> lines = frameItems(windowsOf(tabs).first());
        QCOMPARE(lines.size(), numbers + 1);
        QSet<QString> distinct;
        for (const FrameItem *line : lines) {
            QVERIFY(!line->objectName().isEmpty());
            distinct.insert(line->objectName());
        }
        QCOMPARE(distinct.size(), numbers + 1);
        for (const QString &name : std::as_const(names))
            QVERIFY2(distinct.contains(name), qPrintable(name));
    }

    // A job's frame 2000 x 2000 with a mullion at 800 and, in the bay to its right, 33
    // transoms over one another (as a damaged file has them). The user deletes two of them,
    // nudges the mullion by 1 mm with the arrow key and drops a pane in the left bay: the pane
    // fills the left bay, the mullion its right neighbour.
    void paneBesideACrowdedBay()
    {
        loadCatalogue();
        const auto member = [](const char *kind, const QByteArray &name, const QByteArray &ends,
                               int x, int y, int w, int h, const char *type, const char *detail) {
            return "<ITEM><" + QByteArray(kind) + ">" + ends + "<objectName>" + name +
                   "</objectName><detail>" + detail + "</detail><Position X=\"" +
                   QByteArray::number(x) + "\" Y=\"" + QByteArray::number(y) + "\" H=\"" +
                   QByteArray::number(h) + "\" W=\"" + QByteArray::number(w) +
                   "\"/><componentType>" + type + "</componentType></" + kind + "></ITEM>\n";
        };
        const QByteArray jambs = "<UpperEnd>JAMBR</UpperEnd><LowerEnd>JAMBL</LowerEnd>";
        QByteArray xml = "<Window SeriesName=\"S100\" WindowID=\"W1\" Metric=\"Yes\" "
                         "fontSize=\"75\" count=\"1\">\n";
        xml += member("HMullion", "HEAD", jambs, 50, 0, 1900, 50, "Head", "HEAD-1");
        xml += member("HMullion", "SILL", jambs, 50, 1950, 1900, 50, "Sill", "SILL-1");
        xml += member("VMullion", "JAMBL", {}, 0, 0, 50, 2000, "Jamb", "JAMB-1");
        xml += member("VMullion", "JAMBR", {}, 1950, 0, 50, 2000, "Jamb", "JAMB-1");
        xml += member("VMullion", "VM", "<UpperEnd>SILL</UpperEnd><LowerEnd>HEAD</LowerEnd>", 800,
                      50, 50, 1900, "VMullion", "VM-1");
        for (int i = 0; i < 33; ++i)
            xml += member("HMullion", "TR" + QByteArray::number(i),
                          "<UpperEnd>JAMBR</UpperEnd><LowerEnd>VM</LowerEnd>", 850, 600 + 5 * i,
                          1100, 50, "HMullion", "HM-1");
        xml += "</Window>";
        WindowSet tabs;
        Job job;
        JobReader reader;
        QVERIFY(tabs.readJob(reader, jobWith(xml), &job));
        QVERIFY(reader.leftOutText().isEmpty());
        ElevationView *view = tabs.view(0);
        Window *window = view->window();
        tabs.resize(1000, 800);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        view->centerOn(QPointF(400, 900));
        FrameItem *mullion = window->findItem(QStringLiteral("VM"));
        QVERIFY(mullion);
        QCOMPARE(window->findItem(QStringLiteral("TR7"))->lowerEnd(), mullion);

        for (const char *name : {"TR5", "TR20"}) {
            FrameItem *transom = window->findItem(QString::fromLatin1(name));
            QVERIFY(transom);
            const QList<QAction *> entries = transom->buildContextMenu()->actions();
            const auto remove = std::find_if(entries.cbegin(), entries.cend(), [](QAction *a) {
                return a->text() == QLatin1String("Delete");
            });
            QVERIFY(remove != entries.cend());
            (*remove)->trigger();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window->findItem(QStringLiteral("TR5")));
        // Ten steps of 0.1 mm.
        mullion->setSelected(true);
        QCOMPARE(window->focusItem(), mullion);
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(view->viewport(), Qt::Key_Right);
        QCOMPARE(mullion->left(), 801.0);

        QVERIFY(FramorTest::sendDrag(view, QStringLiteral("Glass,G"),
                                     view->mapFromScene(QPointF(400, 900)), true));
        Glass *pane = nullptr;
        for (QGraphicsItem *item : window->items()) {
            if (auto *glass = dynamic_cast<Glass *>(item))
                pane = glass;
        }
        QVERIFY(pane);
        QCOMPARE(pane->leftItem(), window->findItem(QStringLiteral("JAMBL")));
        QCOMPARE(pane->rightItem(), mullion);
        QCOMPARE(pane->topItem(), window->findItem(QStringLiteral("HEAD")));
        QCOMPARE(pane->bottomItem(), window->findItem(QStringLiteral("SILL")));
        QCOMPARE(pane->rect().width(), 751.0);
    }

    // The import as the user makes it: the box, and the job read without the item; a text size
    // refused in another window is named in the same box.
    void importNamesTheItemLeftOut_data()
    {
        QTest::addColumn<QByteArray>("size");
        QTest::addColumn<QString>("refused");
        QTest::newRow("an item left out") << QByteArray("75") << QString();
        QTest::newRow("and a text size refused")
            << QByteArray("1e6")
            << QStringLiteral("\n\nValues no window can have (a text size that is no number, 0 "
                              "or less, or above 1000 points) were not taken; each window keeps "
                              "its own:\nWindow W2, fontSize \"1e6\"");
    }
    void importNamesTheItemLeftOut()
    {
        QFETCH(QByteArray, size);
        QFETCH(QString, refused);
        MessageRecorder recorder;
        int code = -99;
        std::unique_ptr<Framor> framor =
            Program::start({QStringLiteral("framor"), bootstrap()}, &code);
        QVERIFY(framor);
        QVERIFY(waitFor(
            [&] { return framor->windowSet()->count() == 2 && !framor->progressBar(); }, 20000));
        QVERIFY(recorder.isEmpty());
        QByteArray job = readFixture(QStringLiteral("job.xml"));
        const QByteArray place = "<Position X=\"0\" Y=\"0\" H=\"2000\" W=\"50\"/>";
        QVERIFY(job.contains(place));
        job.replace(place, "<Position X=\"nan\" Y=\"0\" H=\"2000\" W=\"50\"/>");
        const qsizetype second = job.indexOf("WindowID=\"W2\"");
        const qsizetype at = job.indexOf("fontSize=\"75\"", second);
        QVERIFY(second > 0 && at > second);
        job.replace(at, 13, "fontSize=\"" + size + "\"");
        const QString path = m_dir->filePath(QStringLiteral("import.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(job) == job.size());
        file.close();
        framor->importJob(path);
        QCOMPARE(recorder.summary(),
                 QStringList{"warning: Framor Job Import / Items with a figure no window can have "
                             "(not a number, or beyond 10 km) were left out; the rest of the job "
                             "was read:\nWindow W1, item VMullion212657 (VMullion): Position X "
                             "\"nan\"" +
                             refused});
        QCOMPARE(recorder.last().textFormat, Qt::PlainText);
        QCOMPARE(framor->windowSet()->count(), 2);
        Window *w1 = framor->windowList().first();
        QVERIFY(!w1->findItem(QStringLiteral("VMullion212657")));
        QVERIFY(w1->findItem(QStringLiteral("VMullion583516")));
        QCOMPARE(framor->windowList().last()->fontSize(), 75.0);
        recorder.clear();
        recorder.queueAnswers({QMessageBox::No});
        framor->close();
    }
};

FRAMOR_TEST_MAIN(JobInputTest)
#include "tst_jobinput.moc"
