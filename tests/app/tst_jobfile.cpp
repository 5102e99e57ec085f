/*
 * Checks that a job survives the trip between memory and its XML file, and pins the exact text,
 * messages and defaults on the way. Most tests build a small file as bytes, pass it to
 * WindowSet::readJob with a JobReader and a Job, then compare the job's fields and the windows in
 * the tabs. JobWriter goes the other way in two steps: toXml makes the text and toBytes encodes
 * it. JobReader::check is held to the same verdict as a full read wherever both are called. The
 * tests share no state but the fixture catalogue, which is loaded once before the first of them.
 */
#include "app/WindowSet.h"
#include "service/Job.h"
#include "service/JobReader.h"
#include "service/JobWriter.h"
#include "scene/ElevationView.h"
#include "scene/FrameItem.h"
#include "scene/Window.h"
#include "tests/app/CommandAnswers.h"
#include "tests/support/Catalogue.h"
#include "tests/support/DeepXml.h"
#include "tests/support/TestMain.h"

#include <QBuffer>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QKeySequence>
#include <QLocale>
#include <QRegularExpression>
#include <QTimer>

namespace {

// A file that cannot be opened gives empty bytes, which the reader refuses as a premature end of
// document, so a missing fixture shows up as a failed read in the test that uses it.
QByteArray fixtureJob()
{
    QFile file(QStringLiteral(FRAMOR_FIXTURES_DIR "/job.xml"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The parse result is not checked: text that does not parse gives a null element, whose attributes
// read as empty strings, and the caller's comparison then fails.
QDomElement rootOf(const QString &xml)
{
    QDomDocument document;
    document.setContent(xml);
    return document.documentElement();
}

// The list follows the tab order, so an index into it names the same window as tabs.view(i) and
// tabs.tabText(i). It holds plain pointers and is only good while the tabs and their windows live.
QList<Window *> windowsOf(const WindowSet &tabs)
{
    QList<Window *> windows;
    for (int i = 0; i < tabs.count(); ++i)
        windows << tabs.view(i)->window();
    return windows;
}

QByteArray jobFile(const QByteArray &properties, const QByteArray &windows = QByteArray())
{
    return "<Framor version=\"3.0\"><Job><Properties>" + properties + "</Properties><Windows>" +
           windows + "</Windows></Job></Framor>";
}

} // namespace

// Qt Test runs the private slots by name. A slot ending in _data fills the table for the slot of
// the same name without the suffix, which then runs once for each row and picks up its columns
// with QFETCH. The column names and types in the two must match.
class JobFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes Qt Test skip every test function, so no test runs against an empty
        // catalogue.
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue(QStringLiteral("members.sql"), &error),
                 qPrintable(error));
    }

    void writerLayout()
    {
        Job job;
        job.jobname = QStringLiteral("Lobby");
        job.address1 = QStringLiteral("1 Main St");
        job.closingDate = QDate(2010, 11, 5);
        job.supplier = QStringLiteral("SUP");
        // A glass type is one string, detail and label joined by "::". The three entries cover the
        // plain case, a third part that is dropped on writing ("G-2::Tint::extra" gives Detail G-2
        // and Label Tint) and a missing label, which is written as an empty attribute.
        job.glassTypes = QStringList{"G-1::Clear", "G-2::Tint::extra", "G-3"};
        job.jobId = 42;
        // The whole text is compared, so the order of the elements, the indent of four spaces and
        // the English date form are all fixed here. Empty properties are written as a pair of
        // tags, but an empty Windows element closes itself.
        QCOMPARE(JobWriter::toXml(job, {}),
                 QStringLiteral("<?xml version=\"1.0\"?>\n"
                                "<!DOCTYPE Framor>\n"
                                "<Framor version=\"3.0\">\n"
                                "    <Job>\n"
                                "        <Properties>\n"
                                "            <jobname>Lobby</jobname>\n"
                                "            <address1>1 Main St</address1>\n"
                                "            <address2></address2>\n"
                                "            <closingdate>Fri Nov 5 2010</closingdate>\n"
                                "            <city></city>\n"
                                "            <contact></contact>\n"
                                "            <phone></phone>\n"
                                "            <status></status>\n"
                                "            <supplier>SUP</supplier>\n"
                                "            <jobid>42</jobid>\n"
                                "            <GlassTypes>\n"
                                "                <Type Detail=\"G-1\" Label=\"Clear\"/>\n"
                                "                <Type Detail=\"G-2\" Label=\"Tint\"/>\n"
                                "                <Type Detail=\"G-3\" Label=\"\"/>\n"
                                "            </GlassTypes>\n"
                                "        </Properties>\n"
                                "        <Windows/>\n"
                                "    </Job>\n"
                                "</Framor>\n"));
        // A null date writes an empty element.
        job.closingDate = QDate();
        QVERIFY(JobWriter::toXml(job, {}).contains(QStringLiteral("<closingdate></closingdate>")));
    }

    void roundTrip()
    {
        WindowSet tabs;
        Job job;
        JobReader reader;
        QVERIFY2(tabs.readJob(reader, fixtureJob(), &job), qPrintable(reader.errorString()));
        QCOMPARE(tabs.count(), 2);
        // Values set after the read go through the writer as well, so the trip covers fields
        // changed in memory and not only those that came from the fixture.
        job.address1 = QStringLiteral("12 Harbour Street");
        job.address2 = QStringLiteral("Unit 4");
        job.contact = QStringLiteral("M. Okafor");
        job.phone = QStringLiteral("555-0142");
        job.status = QStringLiteral("Estimating");
        job.glassTypes << QStringLiteral("G-TINT::Grey tint");
        const QString written = JobWriter::toXml(job, windowsOf(tabs));

        WindowSet again;
        Job back;
        JobReader second;
        // Going through toBytes puts the encoding into the trip too, not just the XML text.
        QVERIFY(again.readJob(second, JobWriter::toBytes(written), &back));
        QCOMPARE(back.jobname, job.jobname);
        QCOMPARE(back.address1, job.address1);
        QCOMPARE(back.address2, job.address2);
        QCOMPARE(back.city, job.city);
        QCOMPARE(back.contact, job.contact);
        QCOMPARE(back.phone, job.phone);
        QCOMPARE(back.status, job.status);
        QCOMPARE(back.supplier, job.supplier);
        QCOMPARE(back.closingDate, QDate(2010, 11, 5));
        // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the comma in the list would otherwise split the macro's arguments.
        QCOMPARE(back.glassTypes, (QStringList{"G-CLEAR::Clear", "G-TINT::Grey tint"}));
        QCOMPARE(back.jobId, 6001);
        QCOMPARE(again.count(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(again.tabText(i), tabs.tabText(i));
            // Comparing window by window tells which one differs; the comparison of the whole text
            // at the end could not.
            QCOMPARE(windowsOf(again).at(i)->toXml(), windowsOf(tabs).at(i)->toXml());
        }
        // Written again from what was read: the same text.
        QCOMPARE(JobWriter::toXml(back, windowsOf(again)), written);
    }

    void readerRefuses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("not well-formed")
            << QByteArray("<Framor>\n<Job>\n</Framor>")
            << "Parse error at line 3, column 9:\nOpening and ending tag mismatch.";
        QTest::newRow("empty") << QByteArray()
                               << "Parse error at line 1, column 0:\nPremature end of document.";
        // Told by the first bytes, before any of them is decoded.
        QTest::newRow("not XML") << QByteArray("PK\x03\x04 a zip file")
                                 << "Parse error at line 1, column 1:\nThe text does not begin "
                                    "with an XML tag.";
        QTest::newRow("blanks, then not XML")
            << QByteArray("\xEF\xBB\xBF\n \t{\"job\": 1}")
            << "Parse error at line 2, column 3:\nThe text does not begin with an XML tag.";
        // The length is given because the bytes contain zeros, at which a plain C string would
        // end. After the two bytes of the mark come a space and an x of two bytes each, so the x
        // is column 2: columns count characters, not bytes.
        QTest::newRow("UTF-16, not XML") << QByteArray("\xFF\xFE \0x\0", 6)
                                         << "Parse error at line 1, column 2:\nThe text does not "
                                            "begin with an XML tag.";
        QTest::newRow("another root")
            << QByteArray("<Job version=\"3.0\"/>") << "The file is not an Framor Job file.";
        // The version is compared as text, not as a number: "3.00" is refused although it equals
        // 3.0.
        QTest::newRow("another version") << QByteArray("<Framor version=\"3.00\"><Job/></Framor>")
                                         << "The file is not an Framor Job version 3.0 file.";
        // An empty version counts as a wrong one, while a missing attribute is accepted, as the
        // first row of readerAccepts_data shows.
        QTest::newRow("empty version") << QByteArray("<Framor version=\"\"/>")
                                       << "The file is not an Framor Job version 3.0 file.";
    }

    void readerRefuses()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        WindowSet tabs;
        // One tab and a job name are in place before the read, so that a refused file can be seen
        // to leave both as they were.
        tabs.addNewWindow(QStringLiteral("kept"), QString());
        Job job;
        job.jobname = QStringLiteral("unchanged");
        JobReader reader;
        QVERIFY(!tabs.readJob(reader, bytes, &job));
        QCOMPARE(reader.errorString(), message);
        QCOMPARE(job.jobname, QStringLiteral("unchanged"));
        QCOMPARE(tabs.count(), 1);
        QString error;
        // The check without a job or tabs must refuse the same bytes with the same message.
        QVERIFY(!JobReader::check(bytes, &error));
        QCOMPARE(error, message);
    }

    // A file's names and figures may be megabytes long: the box of the items left out quotes
    // the start of each.
    void leftOutQuotedShort()
    {
        const QString id(1024 * 1024, u'W');
        const QString name(1024 * 1024, u'N');
        // The figure is made of digits only, so it is its size and not its spelling that puts the
        // item out.
        const QString figure(1024 * 1024, u'9');
        const QByteArray bytes =
            ("<Framor><Job><Windows><Window WindowID=\"" + id + "\"><ITEM><VMullion><objectName>" +
             name + "</objectName><Position X=\"" + figure +
             "\" Y=\"0\" H=\"2000\" W=\"50\"/></VMullion></ITEM></Window></Windows></Job>"
             "</Framor>")
                .toLatin1();
        WindowSet tabs;
        Job job;
        JobReader reader;
        QVERIFY(tabs.readJob(reader, bytes, &job));
        const QChar ellipsis(0x2026);
        // The id, the item's name and the figure are each cut by themselves to 200 characters and
        // an ellipsis, so a long id cannot push the name or the figure out of the line.
        QCOMPARE(reader.leftOutItems(),
                 QStringList{"Window " + id.left(200) + ellipsis + ", item " + name.left(200) +
                             ellipsis + " (VMullion): Position X \"" + figure.left(200) +
                             ellipsis + "\""});
        // The three quotes take 3 x 201 = 603 characters, which leaves just under 400 for the
        // words around them.
        QVERIFY(reader.leftOutText().size() < 1000);
    }

    void readerAccepts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("tabs");
        QTest::newRow("no version attribute") << QByteArray("<Framor><Job/></Framor>") << 0;
        QTest::newRow("no Job element") << QByteArray("<Framor version=\"3.0\"/>") << 0;
        QTest::newRow("no Properties")
            << QByteArray(
                   "<Framor><Job><Windows><Window WindowID=\"A\"/></Windows></Job></Framor>")
            << 1;
        // The windows of both Job elements are taken: a second one adds to the first and does not
        // replace it.
        QTest::newRow("two Job elements")
            << QByteArray("<Framor><Job><Windows><Window WindowID=\"A\"/></Windows></Job>"
                          "<Job><Windows><Window WindowID=\"B\"/></Windows></Job></Framor>")
            << 2;
    }

    void readerAccepts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, tabs);
        WindowSet tabWidget;
        Job job;
        JobReader reader;
        QVERIFY(tabWidget.readJob(reader, bytes, &job));
        // A caller that does not want the message may pass a null pointer.
        QVERIFY(JobReader::check(bytes, nullptr));
        QCOMPARE(tabWidget.count(), tabs);
        // QString compares null and empty as equal, so this holds for a name that was never set
        // and for one set to an empty string.
        QCOMPARE(job.jobname, QString());
        QVERIFY(job.glassTypes.isEmpty());
    }

    void ampersandInAWindowName()
    {
        WindowSet tabs;
        Job job;
        JobReader reader;
        QVERIFY(
            tabs.readJob(reader, jobFile(QByteArray(), "<Window WindowID=\"R&amp;D\"/>"), &job));
        QCOMPARE(tabs.count(), 1);
        QCOMPARE(windowsOf(tabs).first()->windowID(), QStringLiteral("R&D"));
        // Qt takes a single & in a tab's text as the mark of a shortcut, so the raw text cannot
        // just be the name: "R&D" would lose its ampersand and answer to Alt+D. The name is
        // therefore compared as the user sees it, and the next check makes sure no shortcut came
        // of it.
        QCOMPARE(FramorTest::shownTabText(tabs.tabText(0)), QStringLiteral("R&D"));
        QVERIFY(QKeySequence::mnemonic(tabs.tabText(0)).isEmpty());
    }

    void nesting_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        // Framor, Job, Windows, Window and `levels` more inside the window.
        const auto job = [](int levels, const QByteArray &name = "W1") {
            return jobFile("<jobname>" + name + "</jobname>",
                           "<Window WindowID=\"W1\">" + FramorTest::nestedElements(levels) +
                               "</Window>");
        };
        // The four outer elements count too: 251 + 4 = 255 and 252 + 4 = 256 are within the limit,
        // and 253 + 4 = 257 is the first depth refused.
        QTest::newRow("255 deep") << job(251) << true;
        QTest::newRow("256 deep") << job(252) << true;
        QTest::newRow("257 deep") << job(253) << false;
        QTest::newRow("100000 deep") << job(99996) << false;
        // Read as Latin-1: the check must see the same text the parser does.
        QTest::newRow("100000 deep after Latin-1 text") << job(99996, "Caf\xe9") << false;
    }

    void nesting()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        WindowSet tabs;
        tabs.addNewWindow(QStringLiteral("kept"), QString());
        Job job;
        JobReader reader;
        // Only readJob is timed; the check below goes through the same bytes again and would blur
        // the figure.
        QElapsedTimer timer;
        timer.start();
        const bool read = tabs.readJob(reader, bytes, &job);
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(read, accepted);
        QCOMPARE(JobReader::check(bytes, nullptr), accepted);
        if (accepted) {
            QCOMPARE(tabs.count(), 2);
            // The tab that was there keeps index 0 and the window read comes after it: reading
            // adds to the tabs and does not clear them.
            QCOMPARE(tabs.tabText(1), QStringLiteral("W1"));
            return;
        }
        // The bound is for the rows 100,000 deep: the refusal must come quickly, however much
        // nesting follows the 257th level.
        QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
        // The column is left open, since it depends on the length of the text before the element
        // that goes too deep.
        static const QRegularExpression message(QStringLiteral(
            "^Parse error at line 1, column \\d+:\nElements are nested more than 256 deep\\.$"));
        QVERIFY2(message.match(reader.errorString()).hasMatch(), qPrintable(reader.errorString()));
        QCOMPARE(tabs.count(), 1);
        // The name stands before the window in the file, so a reader that filled the job as it
        // went would have set it by now. The test is for null, which is stricter than empty.
        QVERIFY(job.jobname.isNull());
    }

    // The first window is in the tabs while the rest is read; the others join at the end, in
    // file order, with the tabs painting again.
    void tabsInFileOrder()
    {
        WindowSet tabs;
        tabs.show();
        QList<int> countsWhileReading;
        QTimer watch;
        connect(&watch, &QTimer::timeout, &tabs,
                [&] { countsWhileReading.append(int(tabs.count())); });
        // A timer of 0 ms fires each time the event loop runs, so it takes a count whenever
        // readJob lets events through between windows.
        watch.start(0);
        Job job;
        JobReader reader;
        QVERIFY(tabs.readJob(reader,
                             jobFile(QByteArray(), "<Window WindowID=\"A\"/><Window "
                                                   "WindowID=\"B &amp; C\"/><Window "
                                                   "WindowID=\"D\"/>"),
                             &job));
        watch.stop();
        // Without this the next comparison would pass on two empty lists, when no event was
        // handled during the read.
        QVERIFY(!countsWhileReading.isEmpty());
        // The expected list is as long as the one recorded and filled with ones, so a single count
        // of 0, 2 or 3 fails it.
        QCOMPARE(countsWhileReading, QList<int>(countsWhileReading.size(), 1));
        QCOMPARE(tabs.count(), 3);
        const QStringList names = {"A", "B & C", "D"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(FramorTest::shownTabText(tabs.tabText(i)), names.at(i));
            QCOMPARE(windowsOf(tabs).at(i)->windowID(), names.at(i));
        }
        QCOMPARE(tabs.currentIndex(), 0);
        QVERIFY(tabs.updatesEnabled());
    }

    void properties()
    {
        // The elements are out of the writer's order on purpose. Of a repeated one the last wins
        // (jobname Second, city B), an unknown one is passed over, and "12x" gives the id 0, not
        // 12.
        const QByteArray bytes =
            jobFile("<status>Open</status><jobid>12x</jobid><other>o</other><city>A</city>"
                    "<jobname>First</jobname><city>B</city><phone>1</phone><contact>C</contact>"
                    "<address2>a2</address2><address1>a1</address1><supplier>S</supplier>"
                    "<jobname>Second</jobname><closingdate>Fri Nov 5 2010</closingdate>");
        Job job;
        WindowSet tabs;
        JobReader reader;
        QVERIFY(tabs.readJob(reader, bytes, &job));
        QCOMPARE(job.jobname, QStringLiteral("Second"));
        QCOMPARE(job.city, QStringLiteral("B"));
        QCOMPARE(job.status, QStringLiteral("Open"));
        QCOMPARE(job.phone, QStringLiteral("1"));
        QCOMPARE(job.contact, QStringLiteral("C"));
        QCOMPARE(job.address1, QStringLiteral("a1"));
        QCOMPARE(job.address2, QStringLiteral("a2"));
        QCOMPARE(job.supplier, QStringLiteral("S"));
        QCOMPARE(job.jobId, 0);
        QCOMPARE(job.closingDate, QDate(2010, 11, 5));
    }

    void closingDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("English text form") << "Fri Nov 5 2010" << QDate(2010, 11, 5);
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("not a date") << "soon" << QDate();
        // Older files: the short names of the writer's locale.
        const QDate older(2009, 3, 14);
        // The row depends on the machine: with English names the text is "Sat Mar 14 2009", the
        // form of the first row, and elsewhere it has that locale's short names. The expected date
        // is the same either way.
        QTest::newRow("the system locale's form")
            << QLocale::system().toString(older, QStringLiteral("ddd MMM d yyyy")) << older;
    }

    void closingDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        Job job;
        WindowSet tabs;
        JobReader reader;
        QVERIFY(tabs.readJob(reader, jobFile("<closingdate>" + text.toUtf8() + "</closingdate>"),
                             &job));
        QCOMPARE(job.closingDate, date);
    }

    void glassTypes()
    {
        Job job;
        // An entry already in the job shows that the reader appends to the list and does not
        // replace it.
        job.glassTypes << QStringLiteral("KEPT::Already there");
        WindowSet tabs;
        JobReader reader;
        // Two forms are read. A Type element gives its Detail and Label, an absent label leaving
        // "G-2::". Any other element, as here, gives its own name as the detail and its text as
        // the label, with underscores turned into spaces.
        QVERIFY(tabs.readJob(reader,
                             jobFile("<GlassTypes><Type Detail=\"G-1\" Label=\"Clear glass\"/>"
                                     "<Type Detail=\"G-2\"/>"
                                     "<Low_E_Glass>Low_E_label</Low_E_Glass></GlassTypes>"),
                             &job));
        QCOMPARE(job.glassTypes, (QStringList{"KEPT::Already there", "G-1::Clear glass",
                                              "G-2::", "Low E Glass::Low E label"}));
    }

    void windowAttributes_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("frames");
        QTest::newRow("5") << "count=\"5\"" << 5;
        // Whatever is not a whole number of at least 1 falls back to a single frame.
        QTest::newRow("missing") << "" << 1;
        QTest::newRow("not a number") << "count=\"many\"" << 1;
        QTest::newRow("zero") << "count=\"0\"" << 1;
        QTest::newRow("negative") << "count=\"-3\"" << 1;
    }

    void windowAttributes()
    {
        QFETCH(QString, count);
        QFETCH(int, frames);
        // The values are chosen to tell cases apart: "yes" in small letters does not count as Yes,
        // so rain() stays false, and the JobID of 3 differs from the job's own 42.
        const QByteArray window =
            "<Window SeriesName=\"S100\" WindowID=\"North\" JobID=\"3\" VapourSeal=\"Yes\" "
            "RainCaulking=\"yes\" PVCFiller=\"Yes\" InnerCaulking=\"No\" description=\"notes\" " +
            count.toUtf8() +
            "><ITEM><VMullion><objectName>Jamb1</objectName><componenttype>Jamb</componenttype>"
            "<detail>JAMB-1</detail><Position X=\"0\" Y=\"0\" H=\"2000\" W=\"50\"/>"
            "</VMullion></ITEM></Window>";
        Job job;
        WindowSet tabs;
        JobReader reader;
        QVERIFY(tabs.readJob(reader, jobFile("<jobname>Tower</jobname><jobid>42</jobid>", window),
                             &job));
        QCOMPARE(tabs.count(), 1);
        QCOMPARE(tabs.tabText(0), QStringLiteral("North"));
        auto *view = tabs.view(0);
        QVERIFY(view);
        Window *w = view->window();
        QCOMPARE(w->count(), frames);
        QCOMPARE(w->windowID(), QStringLiteral("North"));
        QCOMPARE(view->windowID(), QStringLiteral("North"));
        QCOMPARE(w->series(), QStringLiteral("S100"));
        QCOMPARE(view->seriesName(), QStringLiteral("S100"));
        // Neither the properties nor the window element of this file gives a supplier, so the
        // value does not come from the job file.
        QCOMPARE(w->supplier(), QStringLiteral("SUP"));
        QCOMPARE(w->jobName(), QStringLiteral("Tower"));
        // The job's id, not the Window element's.
        QCOMPARE(w->jobId(), 42);
        QVERIFY(w->vapour());
        QVERIFY(!w->rain());
        QVERIFY(w->pvcFiller());
        QVERIFY(!w->inner());
        QCOMPARE(w->notes(), QStringLiteral("notes"));
        // The link goes both ways: the view knows its window, and the window knows the view that
        // shows it.
        QCOMPARE(w->elevation(), view);
        // The jamb, and the measurement it makes of its own span.
        int members = 0;
        for (QGraphicsItem *item : w->items())
            members += item->data(0).toString() == QLatin1String("MVObject") ? 1 : 0;
        QCOMPARE(members, 1);
        // The jamb covers 0 to 50 across and 0 to 2000 down. With a margin of 100 on each side
        // that makes -100 to 150 and -100 to 2100, a rectangle of 250 x 2200.
        QVERIFY(w->sceneRect().contains(QRectF(-100, -100, 250, 2200)));
    }

    void arrowStepOfTheUnits_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("member");
        QTest::addColumn<qreal>("step");
        // The step is held twice, as a number for the distance moved and as text for the
        // attribute, so that a change in how the number is written is caught as well.
        QTest::addColumn<QString>("stepSize");
        QTest::newRow("metric window") << 0 << "VMullion93751" << qreal(0.1) << "0.1";
        QTest::newRow("imperial window") << 1 << "VMullion588965" << qreal(0.79375) << "0.79375";
    }
    // A window read from a job moves its members by the step of its units, and writes back
    // the StepSize it was read with.
    void arrowStepOfTheUnits()
    {
        QFETCH(int, tab);
        QFETCH(QString, member);
        QFETCH(qreal, step);
        QFETCH(QString, stepSize);
        WindowSet tabs;
        Job job;
        JobReader reader;
        QVERIFY2(tabs.readJob(reader, fixtureJob(), &job), qPrintable(reader.errorString()));
        tabs.setCurrentIndex(tab);
        tabs.resize(800, 600);
        tabs.show();
        // The click has to give the member focus and the keys have to reach it, which needs an
        // active window.
        QVERIFY(QTest::qWaitForWindowActive(&tabs));
        auto *view = tabs.view(tab);
        Window *w = view->window();
        QCOMPARE(rootOf(w->toXml()).attribute(QStringLiteral("StepSize")), stepSize);

        FrameItem *m = w->findItem(member);
        QVERIFY(m);
        // This must come before the click: mapFromScene gives the point for the view's scale and
        // scroll position at that moment.
        view->resetSize();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->mapFromScene(m->sceneBoundingRect().center()));
        QCOMPARE(w->focusItem(), m);
        const QPointF before = m->pos();
        QTest::keyClick(view->viewport(), Qt::Key_Right);
        QCOMPARE(m->pos(), before + QPointF(step, 0));
        QTest::keyClick(view->viewport(), Qt::Key_Left);
        // QPointF compares approximately, so a step of 0.1 added and taken off again need not give
        // back the exact bits.
        QCOMPARE(m->pos(), before);
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        const auto named = [](const QByteArray &declaration, const QByteArray &name) {
            return declaration + jobFile("<jobname>" + name + "</jobname>");
        };
        // Without a declared encoding the bytes are taken as Latin-1, not as the UTF-8 that XML
        // assumes by default: the single byte E9 is an accented e. The next row shows that a
        // declaration line naming no encoding changes nothing.
        QTest::newRow("undeclared: Latin-1") << named("", "Caf\xe9 \xb0") << "Caf\u00e9 \u00b0";
        QTest::newRow("undeclared, with a declaration line")
            << named("<?xml version=\"1.0\"?>\n", "Caf\xe9") << "Caf\u00e9";
        QTest::newRow("character reference") << named("", "5&#8364;") << "5\u20ac";
        // Once UTF-8 is declared, the two bytes C3 A9 make one character; as Latin-1 they would be
        // two.
        QTest::newRow("declared UTF-8")
            << named("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "Caf\xc3\xa9") << "Caf\u00e9";
        QTest::newRow("declared Latin-1, single quotes")
            << named("<?xml version='1.0' encoding='ISO-8859-1'?>", "Caf\xe9") << "Caf\u00e9";
    }

    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        Job job;
        WindowSet tabs;
        JobReader reader;
        QVERIFY2(tabs.readJob(reader, bytes, &job), qPrintable(reader.errorString()));
        QCOMPARE(job.jobname, name);
    }

    void writtenBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ASCII") << "Lobby" << QByteArray("Lobby");
        QTest::newRow("Latin-1") << "Caf\u00e9 90\u00b0" << QByteArray("Caf\xe9 90\xb0");
        // A character that Latin-1 lacks is written as a decimal reference: U+20AC is 8364.
        QTest::newRow("beyond Latin-1") << "5\u20ac" << QByteArray("5&#8364;");
        // U+1F3E0 takes two UTF-16 units in a QString but must come out as one reference, 127968,
        // and not as one for each half.
        QTest::newRow("beyond the BMP")
            << QString::fromUtf8("\xf0\x9f\x8f\xa0") << QByteArray("&#127968;");
    }

    void writtenBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        Job job;
        job.jobname = text;
        const QByteArray written = JobWriter::toBytes(JobWriter::toXml(job, {}));
        QVERIFY(written.contains("<jobname>" + bytes + "</jobname>"));
        // The file must not name an encoding: the reader takes undeclared bytes as Latin-1, which
        // is how they are written, and the read below relies on that.
        QVERIFY(!written.contains("encoding"));
        // And read back as it was.
        Job back;
        WindowSet tabs;
        JobReader reader;
        QVERIFY(tabs.readJob(reader, written, &back));
        QCOMPARE(back.jobname, text);
    }

    void readsFromADevice()
    {
        QByteArray bytes = jobFile("<jobname>Dev</jobname>");
        // The buffer works on this same array and does not copy it, so the bytes have to outlive
        // it. The reader is used here directly, without any tabs.
        QBuffer buffer(&bytes);
        Job job;
        JobReader reader;
        QVERIFY(reader.read(&buffer, &job)); // opened by the read
        QCOMPARE(job.jobname, QStringLiteral("Dev"));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included here, after the class it refers to.
FRAMOR_TEST_MAIN(JobFileTest)
#include "tst_jobfile.moc"
