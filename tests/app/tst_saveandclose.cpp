/*
 * Runs the main window against a local job server and checks saving, broken transfers, recovery,
 * import and closing. A typical test starts the window, waits for the load, changes the current
 * job and performs one action. It then compares the message boxes shown, the requests the server
 * recorded, and the bytes in the server's store or the recovery file. Failures are set on the
 * server before the request they are meant to hit, and the records are cleared after the load
 * where only the later requests should count.
 */
#include "app/Framor.h"
#include "service/Gzip.h"
#include "service/Job.h"
#include "service/JobWriter.h"
#include "core/Messages.h"
#include "core/PrivateFiles.h"
#include "scene/Material.h"
#include "scene/Window.h"
#include "tests/app/JobServiceCase.h"
#include "tests/support/DeepXml.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QRegularExpression>

#include <memory>

using namespace JobServiceTests;
using FramorTest::tick;
using FramorTest::waitFor;

namespace {

// Expected boxes are written the way the recorder sums them up: kind, title and text in one
// string. They are compared as a whole, so the wording must match the program's to the letter.
const QString notLoaded = QStringLiteral("warning: ERROR / The job was not loaded, so it was "
                                         "not saved.\nThe job on the server is unchanged.");
const QString savedWithoutReply = QStringLiteral(
    "information: Saving / The job was saved: the job on the server is the job sent, though the "
    "server did not reply to the upload.");

// The boxes of a recorder that came after the first `skip`.
QStringList boxesAfter(const MessageRecorder &recorder, int skip)
{
    // When nothing came after the first boxes, mid() gives an empty list, which equals a row that
    // expects no box.
    return recorder.summary().mid(skip);
}

} // namespace

// The job saved and verified, its failures, the recovery file after a kill, the import, and
// the close with its question.
class SaveAndCloseTest : public QObject, protected JobServiceCase
{
    Q_OBJECT

private Q_SLOTS:
    // The server starts once for the whole class. init() and cleanup() run around every test and,
    // for tests with data, around every row.
    void initTestCase() { startJobServer(); }
    void init() { beginTest(); }
    void cleanup() { endJobTest(); }

    // Follows one good save from end to end: the form that was sent, the bytes stored, the order
    // of the requests, and the recovery file before and after the next tick.
    void saveAndVerify()
    {
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        // Drops the requests of the load, so that the list of paths further down holds the save's
        // alone.
        server().clearRecords();
        currentJob()->jobname = QStringLiteral("Renamed job");
        // The name belongs to the job and the notes to a window, so together they show that both
        // levels reach the saved file.
        framor->windowList().at(1)->setNotes(QStringLiteral("new notes"));

        QVERIFY(framor->saveJob());
        QVERIFY2(recorder.isEmpty(), qPrintable(recorder.summary().join(u'\n')));
        // A wait cursor left behind by the save would still be set here.
        QVERIFY(!QGuiApplication::overrideCursor());
        const QList<JobServer::Record> uploads = server().records(putJobPath);
        QCOMPARE(uploads.size(), 1);
        const HttpRequest upload = uploads.first().request;
        QCOMPARE(upload.part(QStringLiteral("jid"))->data, reference.toUtf8());
        QCOMPARE(upload.part(QStringLiteral("submit"))->data, QByteArray("submit"));
        const FormPart *file = upload.part(QStringLiteral("upload_file"));
        QVERIFY(file && file->isFile);
        QCOMPARE(file->filename, reference + ".xml");
        // The server keeps the compressed bytes exactly as they were uploaded; only after this are
        // they unpacked and read.
        QCOMPARE(server().storedJob(reference), file->data);
        const QByteArray text = gunzip(file->data);
        // Writing the job out again must give the same text, so the upload holds the present state
        // and the save itself changed nothing.
        QCOMPARE(text, JobWriter::toBytes(framor->jobToXml()));
        QVERIFY(text.contains("<jobname>Renamed job</jobname>"));
        QVERIFY(text.contains("description=\"new notes\""));
        // The lock taken again and the server's copy checked before anything is sent, then the
        // verification.
        QStringList paths;
        for (const JobServer::Record &record : server().records())
            paths << record.request.path;
        QCOMPARE(paths, (QStringList{lockPath, getJobPath, putJobPath, getJobPath}));
        // Once the server's copy is verified the recovery file has done its work and is gone.
        QVERIFY(!QFile::exists(framor->crashFilePath()));

        // The next tick writes it again.
        tick(framor.get());
        QCOMPARE(readFile(framor->crashFilePath()), text);
        closeWithoutSaving(framor.get(), &recorder);
    }

    // The first two characters fit in one byte and are stored as that byte. The euro sign does not
    // and becomes a numeric reference: U+20AC is 8364 in decimal.
    void textOutsideAsciiSurvives_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("e acute") << QStringLiteral("\u00e9") << QByteArray("\xe9");
        QTest::newRow("degree") << QStringLiteral("\u00b0") << QByteArray("\xb0");
        QTest::newRow("euro") << QStringLiteral("\u20ac") << QByteArray("&#8364;");
    }

    // Goes the full round: save, look at the stored bytes, start again and read the same text
    // back. One check alone would miss an encoding that is wrong in the same way on both sides.
    void textOutsideAsciiSurvives()
    {
        QFETCH(QString, character);
        QFETCH(QByteArray, stored);
        const QString name = QStringLiteral("Caf") + character + QStringLiteral(" job");
        const QString notes = QStringLiteral("90") + character + QStringLiteral(" corner");
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        currentJob()->jobname = name;
        framor->windowList().first()->setNotes(notes);
        QVERIFY(framor->saveJob());
        QVERIFY(recorder.isEmpty());
        const QByteArray text = gunzip(server().storedJob(reference));
        // The name is written as element text and the notes as an attribute, so both places where
        // a character may need a reference are covered.
        QVERIFY(text.contains("<jobname>Caf" + stored + " job</jobname>"));
        QVERIFY(text.contains("description=\"90" + stored + " corner\""));
        closeWithoutSaving(framor.get(), &recorder);
        // Destroyed before the next start; assigning the new window straight away would build it
        // while the old one still existed.
        framor.reset();

        recorder.clear();
        framor = start();
        QVERIFY(waitLoaded(framor.get()));
        QVERIFY(recorder.isEmpty());
        QCOMPARE(currentJob()->jobname, name);
        QCOMPARE(framor->windowList().first()->notes(), notes);
        closeWithoutSaving(framor.get(), &recorder);
    }

    void recoveryAfterAKill_data()
    {
        QTest::addColumn<bool>("recover");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }

    // The first block leaves a recovery file with unsaved work in it. The second start finds that
    // file, asks about it, and loads either the file or the server's job.
    void recoveryAfterAKill()
    {
        QFETCH(bool, recover);
        QByteArray crashText;
        {
            MessageRecorder recorder;
            std::unique_ptr<Framor> framor = start();
            QVERIFY(waitLoaded(framor.get()));
            currentJob()->jobname = QStringLiteral("Unsaved work");
            // The tick writes the recovery file, which gives the second start something to find.
            tick(framor.get());
            crashText = readFile(framor->crashFilePath());
            QVERIFY(crashText.contains("Unsaved work"));
            QVERIFY(recorder.isEmpty());
            // Killed: no close, no release.
            Material::close();
        }
        server().clearRecords();

        // The tick that falls due during the question must not touch the file.
        Framor *framor = nullptr;
        QStringList boxes;
        // A handler of its own in place of a recorder, because it has to run a tick while the
        // question is open. It captures framor by reference since the pointer is still null at
        // this point.
        const Messages::Handler previous = Messages::setHandler([&](const Messages::Box &box) {
            boxes << Messages::kindName(box.kind) + QStringLiteral(": ") + box.title +
                         QStringLiteral(" / ") + box.text;
            if (box.title == QLatin1String("Found Temp File")) {
                tick(framor);
                return recover ? QMessageBox::Yes : QMessageBox::No;
            }
            return QMessageBox::No;
        });
        std::unique_ptr<Framor> owner = startOwn(&framor);
        const bool loaded = waitLoaded(framor);
        // Put back before the first check: a failing check returns at once and would leave a
        // handler installed that refers to local variables already gone.
        Messages::setHandler(previous);
        QVERIFY(loaded);
        QCOMPARE(boxes, QStringList{foundTempFile});
        QCOMPARE(server().requestCount(lockPath), 2); // start-up and the tick
        QVERIFY(framor->loadCounts());
        // After Yes the job comes from the file and nothing is downloaded, and the file is still
        // byte for byte the old one despite the tick. After No the server's job is fetched once
        // and the file is written anew from it.
        if (recover) {
            QCOMPARE(server().requestCount(getJobPath), 0);
            QCOMPARE(currentJob()->jobname, QStringLiteral("Unsaved work"));
            QCOMPARE(readFile(framor->crashFilePath()), crashText);
        } else {
            QCOMPARE(server().requestCount(getJobPath), 1);
            QCOMPARE(currentJob()->jobname, QStringLiteral("Fixture job"));
            QCOMPARE(readFile(framor->crashFilePath()), m_jobText);
        }
        QCOMPARE(tabTitles(framor), (QStringList{"W1", "W2"}));
        MessageRecorder recorder;
        closeWithoutSaving(framor, &recorder);
    }

    // The scenario picks the branch in failures(), and boxes lists all the boxes expected, in
    // order. Start-up boxes are listed only for the job download that fails, where they are the
    // first two of three.
    void failures_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("lock renewal 500")
            << "tick-500"
            << QStringList{lockNetworkError + answered500,
                           "warning:  / Something has gone wrong we no longer have a lock on "
                           "this job.\n  Please check internet connectivity"};
        // The reply cut short, the job stored: the copy on the server says so, and nothing is
        // sent again.
        QTest::newRow("upload dropped once")
            << "drop-once" << QStringList{savedWithoutReply + cutOff};
        // Nothing stored either time.
        QTest::newRow("upload dropped twice")
            << "drop-twice"
            << QStringList{"warning: ERROR / An error occured Saving the job\nHolding Temp "
                           "file!!" +
                           cutOff};
        // Taken from Qt itself, so the expected text follows the wording of the library in use.
        const QString wrongHost = QSslError(QSslError::HostNameMismatch).errorString();
        // Refused at the lock the save takes first: nothing of the job is sent.
        QTest::newRow("save meets a wrong host certificate")
            << "wrong-host-upload"
            << QStringList{"warning: ERROR / An error occured Saving the job\nHolding Temp "
                           "file!!\nExperienced network problems issue lock, so nothing was "
                           "sent.\nSSL handshake failed: " +
                           wrongHost};
        QTest::newRow("wrong verify bytes")
            << "verify"
            << QStringList{"information: Saving / Verification Failed\nHolding Temp File!!!\n"
                           "The job on the server differs from the job sent"};
        QTest::newRow("job download 500 at start-up")
            << "download-500"
            << QStringList{jobNetworkError + answered500,
                           "information: Framor Job Import / Parse error at "
                           "line 1, column 0:\nPremature end of document.",
                           notLoaded};
        QTest::newRow("slow job reply") << "slow-download" << QStringList();
        // The second save is turned down without a box, which leaves only the question of the
        // close.
        QTest::newRow("second save and close during a save")
            << "during-save" << QStringList{closeAndSave};
        QTest::newRow("import of a file that is no job")
            << "import-other"
            << QStringList{"information: Framor Job Import / The file is not an Framor Job "
                           "file."};
        QTest::newRow("import of a job of another version")
            << "import-version"
            << QStringList{"information: Framor Job Import / The file is not an Framor Job "
                           "version 3.0 file."};
        QTest::newRow("import of a missing file")
            << "import-missing" << QStringList{"critical: ERROR / Cannot Import Job"};
    }

    // All rows share the start, the renamed job and the closing part at the end. In between, the
    // scenario sets its failure and checks what was sent and what was kept.
    void failures()
    {
        QFETCH(QString, scenario);
        QFETCH(QStringList, boxes);
        const QByteArray storedBefore = server().storedJob(reference);
        // Both download failures must be in place before start(), since the job is fetched as part
        // of starting up.
        if (scenario == QLatin1String("download-500"))
            server().setFailure(getJobPath, Failure::ServerError);
        if (scenario == QLatin1String("slow-download"))
            server().setFailure(getJobPath, Failure::SlowReply);
        // Timers that run while the job download waits.
        std::unique_ptr<Framor> framor;
        int timerRuns = 0;
        QTimer other;
        connect(&other, &QTimer::timeout, this, [&] {
            // framor stays null until start() has returned, so runs of the timer before that are
            // not counted.
            if (framor && framor->isWaiting())
                ++timerRuns;
        });
        other.start(20);

        MessageRecorder recorder;
        framor = start();
        QVERIFY(framor);
        const bool loads = scenario != QLatin1String("download-500");
        // The fixture job has two windows; after a failed download there are none to wait for.
        QVERIFY(waitLoaded(framor.get(), loads ? 2 : 0));
        // Marks where the boxes of the start-up end and those of the scenario begin.
        const int startBoxes = recorder.count();
        server().clearRecords();
        currentJob()->jobname = QStringLiteral("Current work");
        // Taken after the renaming, this is the text that the recovery file or the server must
        // hold in the branches below.
        const QByteArray current = JobWriter::toBytes(framor->jobToXml());

        if (scenario == QLatin1String("tick-500")) {
            server().setFailure(lockPath, Failure::ServerError);
            tick(framor.get());
            // Losing the lock must not cost the user any work: the same tick still writes the
            // recovery file.
            QCOMPARE(readFile(framor->crashFilePath()), current);
        } else if (scenario == QLatin1String("drop-once")) {
            server().setFailure(putJobPath, Failure::DropMidReply);
            QVERIFY(framor->saveJob());
            QCOMPARE(server().requestCount(putJobPath), 1);
            QCOMPARE(gunzip(server().storedJob(reference)), current);
            // The job did arrive, so the save counts as done and the recovery file is removed,
            // although the reply was lost.
            QVERIFY(!QFile::exists(framor->crashFilePath()));
        } else if (scenario == QLatin1String("drop-twice")) {
            server().setFailure(putJobPath, Failure::DropUnserved, 2);
            QVERIFY(!framor->saveJob());
            QCOMPARE(server().requestCount(putJobPath), 2);
            // The check before, and after each upload the server's copy, which is not ours.
            QCOMPARE(server().requestCount(getJobPath), 3);
            QCOMPARE(readFile(framor->crashFilePath()), current);
        } else if (scenario == QLatin1String("wrong-host-upload")) {
            QString basePath;
            QVERIFY(m_server->makeWrongHostIdentity(&basePath));
            QVERIFY(server().setIdentity(basePath));
            QVERIFY(!framor->saveJob());
            // The default certificate comes back straight after the save, since the close at the
            // end of the test has to reach the server to release the lock.
            QVERIFY(server().useDefaultIdentity());
            QCOMPARE(server().requestCount(putJobPath), 0);
            QCOMPARE(readFile(framor->crashFilePath()), current);
        } else if (scenario == QLatin1String("verify")) {
            // The check before the upload reads the job as it is; the verification does not.
            server().setFailure(getJobPath, Failure::WrongVerifyBytes, 1, 1);
            QVERIFY(!framor->saveJob());
            // The upload went through, but with the verification failed the recovery file is kept.
            QCOMPARE(readFile(framor->crashFilePath()), current);
        } else if (scenario == QLatin1String("download-500")) {
            // A job that never loaded must not be saved over the good one on the server: the save
            // is refused before any upload, and the stored bytes are the same as before the start.
            QVERIFY(!framor->loadCounts());
            QVERIFY(!framor->saveJob());
            QCOMPARE(server().requestCount(putJobPath), 0);
            QCOMPARE(server().storedJob(reference), storedBefore);
            QVERIFY(!QFile::exists(framor->crashFilePath()));
            // A tick must not write a recovery file for such a job either, or the next start would
            // offer an empty one.
            tick(framor.get());
            QVERIFY(!QFile::exists(framor->crashFilePath()));
        } else if (scenario == QLatin1String("slow-download")) {
            // With a timer of 20 ms, five runs mean that events were handled for about 100 ms
            // while the program waited for the reply.
            QVERIFY(timerRuns >= 5);
        } else if (scenario == QLatin1String("during-save")) {
            server().setFailure(putJobPath, Failure::SlowReply);
            // Both begin as true although false is expected, so the test fails if the probe never
            // fires.
            bool secondSave = true;
            bool closed = true;
            // Once the upload is in and its reply is awaited.
            QTimer probe;
            connect(&probe, &QTimer::timeout, this, [&] {
                if (server().requestCount(putJobPath) == 1 && framor->isWaiting()) {
                    // Stopped first, because the two calls below run inside the wait of the first
                    // save, and the timer could otherwise fire again during them.
                    probe.stop();
                    secondSave = framor->saveJob();
                    closed = framor->close();
                }
            });
            probe.start(10);
            // Queued before the save because the close that was put off asks its question later,
            // when no code here is in control.
            recorder.queueAnswers({QMessageBox::No});
            QVERIFY(framor->saveJob());
            QVERIFY(!secondSave);
            QVERIFY(!closed);
            QCOMPARE(server().requestCount(putJobPath), 1);
            // The close asked for meanwhile comes now.
            QVERIFY(waitFor([&] { return !framor->isVisible(); }, 20000));
            QVERIFY(server().lockHolder(reference).isEmpty());
        } else if (scenario.startsWith(QLatin1String("import-"))) {
            // The windows and the job are compared by address, so a refused import must leave the
            // very same objects in place, not equal copies.
            const QList<Window *> windowsBefore = framor->windowList();
            const Job *jobBefore = currentJob();
            const QString path = m_dir->filePath(QStringLiteral("import.xml"));
            if (scenario == QLatin1String("import-other"))
                QVERIFY(
                    writeFile(path, "<?xml version=\"1.0\"?>\n<inventory><stock/></inventory>"));
            if (scenario == QLatin1String("import-version"))
                QVERIFY(writeFile(path, "<Framor version=\"3.00\"><Job/></Framor>"));
            // For the missing file nothing was written to this path. The other version is refused
            // although 3.00 and 3.0 are the same number.
            framor->importJob(path);
            QCOMPARE(framor->windowList(), windowsBefore);
            QCOMPARE(currentJob(), jobBefore);
            QCOMPARE(currentJob()->jobname, QStringLiteral("Current work"));
            QVERIFY(!QGuiApplication::overrideCursor());
        }
        // The failed download showed its first two boxes during the start. They are taken off here
        // and compared on their own just below.
        QCOMPARE(boxesAfter(recorder, startBoxes),
                 scenario == QLatin1String("download-500") ? boxes.mid(2) : boxes);
        if (scenario == QLatin1String("download-500"))
            QCOMPARE(recorder.summary().mid(0, startBoxes), boxes.mid(0, 2));
        // The scenario that closes during the save has already hidden the window, so it skips this
        // part.
        if (framor->isVisible()) {
            recorder.clear();
            recorder.queueAnswers({QMessageBox::No});
            framor->close();
            QVERIFY(!framor->isVisible());
            QVERIFY(server().lockHolder(reference).isEmpty());
            // A job that never loaded has nothing to save: no question.
            QCOMPARE(recorder.summary(), loads ? QStringList{closeAndSave} : QStringList());
        }
    }

    // An imported file replaces the contents of the job but not its identity. The file names job
    // 77, yet the job and its windows keep 6001, so the save still goes to the job that was
    // opened.
    void importReplacesTheJob()
    {
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        QByteArray other = m_jobText;
        other.replace("<jobname>Fixture job</jobname>", "<jobname>Imported</jobname>");
        other.replace("<jobid>6001</jobid>", "<jobid>77</jobid>");
        other.replace("WindowID=\"W2\"", "WindowID=\"Other\"");
        const QString path = m_dir->filePath(QStringLiteral("import.xml"));
        QVERIFY(writeFile(path, other));
        framor->importJob(path);
        QVERIFY(recorder.isEmpty());
        QCOMPARE(currentJob()->jobname, QStringLiteral("Imported"));
        QCOMPARE(currentJob()->jobId, 6001);
        QCOMPARE(tabTitles(framor.get()), (QStringList{"W1", "Other"}));
        // After the import the first of the new windows is the current one.
        QCOMPARE(framor->currentWindow(), framor->windowList().first());
        QCOMPARE(framor->windowList().last()->jobId(), 6001);
        QVERIFY(framor->saveJob());
        QVERIFY(gunzip(server().storedJob(reference)).contains("<jobname>Imported</jobname>"));
        closeWithoutSaving(framor.get(), &recorder);
    }

    // The three ways a job file gets into the program; each must turn down the same text.
    void deepJobFile_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("download") << "download";
        QTest::newRow("recovery file") << "recovery";
        QTest::newRow("import") << "import";
    }

    // The file is nested 100000 elements deep, far past the limit of 256. It must end in an
    // ordinary parse error, with nothing loaded and, for the import, the open job left as it was.
    void deepJobFile()
    {
        QFETCH(QString, source);
        const QByteArray deep = "<Framor version=\"3.0\"><Job><Windows><Window WindowID=\"D\">" +
                                FramorTest::nestedElements(100000) +
                                "</Window></Windows></Job></Framor>";
        // Put together by hand because the file must exist before there is a window to ask for its
        // path. The number is the id of the fixture job.
        const QString crashFile =
            QDir(privateDirectory()).filePath(QStringLiteral("frm-6001.tmp"));
        if (source == QLatin1String("download"))
            QVERIFY(server().storeJob(reference, gzipCompress(deep)));
        MessageRecorder recorder;
        if (source == QLatin1String("recovery")) {
            QVERIFY(writeFile(crashFile, deep));
            // The Yes accepts the recovery file, so it is this file that gets parsed.
            recorder.queueAnswers({QMessageBox::Yes});
        }
        std::unique_ptr<Framor> framor = start();
        QVERIFY(framor);
        const bool imported = source == QLatin1String("import");
        // For the import a good job is loaded first and its two windows must be there. In the
        // other cases the load itself fails and leaves none.
        QVERIFY(waitLoaded(framor.get(), imported ? 2 : 0));
        int before = recorder.count();
        if (source == QLatin1String("recovery"))
            QCOMPARE(recorder.summary().value(0), foundTempFile);
        if (imported) {
            const QString path = m_dir->filePath(QStringLiteral("import.xml"));
            QVERIFY(writeFile(path, deep));
            framor->importJob(path);
            QCOMPARE(tabTitles(framor.get()), (QStringList{"W1", "W2"}));
            QCOMPARE(currentJob()->jobname, QStringLiteral("Fixture job"));
        } else {
            // Here the refusal came during the load and is already counted. Taking one off lets
            // both cases share the check below.
            --before;
            QVERIFY(!framor->loadCounts());
        }
        QCOMPARE(recorder.count(), before + 1);
        QCOMPARE(recorder.last().title, QStringLiteral("Framor Job Import"));
        // The column is left open, while the line is fixed because the text has no line breaks.
        // The anchors make the pattern cover the whole message.
        static const QRegularExpression refused(QStringLiteral(
            "^Parse error at line 1, column \\d+:\nElements are nested more than 256 deep\\.$"));
        QVERIFY2(refused.match(recorder.last().text).hasMatch(), qPrintable(recorder.last().text));
        // A recovery file that does not read stays for whoever can read it.
        if (source == QLatin1String("recovery"))
            QCOMPARE(readFile(crashFile), deep);
        recorder.clear();
        closeWithoutSaving(framor.get(), &recorder);
    }

    // A close asked for while the download waits returns false at first, and the window goes once
    // the wait has ended. The job is then treated as never loaded.
    void closeDuringTheLoadEndsIt()
    {
        server().setFailure(getJobPath, Failure::SlowReply);
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(framor);
        // Closed while the job download waits.
        bool closedAtOnce = true;
        // Set only by the probe, so it proves that the close really came during the download and
        // not after it.
        bool waiting = false;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            if (server().requestCount(getJobPath) == 1 && framor->isWaiting()) {
                // Stopped before the close so that the probe cannot ask for a second one.
                probe.stop();
                waiting = true;
                closedAtOnce = framor->close();
            }
        });
        probe.start(20);
        QVERIFY(waitFor([&] { return !framor->isVisible(); }, 20000));
        QVERIFY(waiting);
        QVERIFY(!closedAtOnce);
        // The download came whole, but the read stopped at its first step (the parse or the
        // first window): nothing of the job counts, nothing is asked, no recovery file is
        // written.
        QVERIFY(tabTitles(framor.get()).size() < 2);
        QCOMPARE(recorder.summary(), QStringList());
        QVERIFY(!framor->loadCounts());
        QVERIFY(!QFile::exists(framor->crashFilePath()));
        QVERIFY(server().lockHolder(reference).isEmpty());
    }

    // The last three columns are the outcome. The recovery file goes only when the close ends in
    // good order; Cancel, a refused release and a failed upload all keep it. A failed upload does
    // not hold the window open.
    void closeQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("releaseFails");
        QTest::addColumn<bool>("uploadFails");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("crashFileKept");
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false << false << false << false
                                << true;
        QTest::newRow("No") << int(QMessageBox::No) << false << false << true << false << false;
        QTest::newRow("Yes") << int(QMessageBox::Yes) << false << false << true << true << false;
        QTest::newRow("No, release refused")
            << int(QMessageBox::No) << true << false << true << false << true;
        QTest::newRow("Yes, the server fails the upload")
            << int(QMessageBox::Yes) << false << true << true << false << true;
    }

    // One close for each row, with the user's answer and the server's failure set beforehand. The
    // boxes, requests, lock and recovery file are then compared with the row.
    void closeQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, releaseFails);
        QFETCH(bool, uploadFails);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        QFETCH(bool, crashFileKept);
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        currentJob()->jobname = QStringLiteral("Closing");
        server().clearRecords();
        if (releaseFails)
            server().setFailure(lockPath, Failure::RefuseLock);
        if (uploadFails)
            server().setFailure(putJobPath, Failure::ServerError);
        // The data column holds a plain int, so the answer is turned back into a button here.
        recorder.queueAnswers({static_cast<QMessageBox::StandardButton>(answer)});
        QCOMPARE(framor->close(), closed);
        QCOMPARE(framor->isVisible(), !closed);
        // Built in the order the boxes appear: the question first, then the failed save, then the
        // failed release.
        QStringList expected{closeAndSave};
        // The upload's error status is why the verification failed.
        if (uploadFails)
            expected << QStringLiteral("information: Saving / Verification Failed\nHolding Temp "
                                       "File!!!") +
                            answered500;
        if (releaseFails)
            expected << QStringLiteral("warning:  / Could not Release Lock\n0 ") + lockedByOther;
        QCOMPARE(recorder.summary(), expected);
        // An upload answered with an error status is not sent again, unlike one whose connection
        // drops before it is served, which is tried twice.
        QCOMPARE(server().requestCount(putJobPath), saved ? 1 : uploadFails ? 1 : 0);
        // A save takes the lock again before it sends; the close releases it.
        QCOMPARE(server().requestCount(lockPath),
                 (closed ? 1 : 0) + (answer == QMessageBox::Yes ? 1 : 0));
        // Left out when the release was refused, since the server then reports the lock as held by
        // another.
        if (closed && !releaseFails)
            QVERIFY(server().lockHolder(reference).isEmpty());
        QCOMPARE(QFile::exists(framor->crashFilePath()), crashFileKept);
        if (saved)
            QVERIFY(gunzip(server().storedJob(reference)).contains("Closing"));
        // Only Cancel leads here. The window is still open and is closed now, with the recorder
        // cleared so that the first question does not count again.
        if (!closed) {
            recorder.clear();
            closeWithoutSaving(framor.get(), &recorder);
        }
    }
};

FRAMOR_TEST_MAIN(SaveAndCloseTest)
#include "tst_saveandclose.moc"
