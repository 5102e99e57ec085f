#include "app/Framor.h"
#include "app/Program.h"
#include "app/SessionEnd.h"
#include "service/Gzip.h"
#include "service/Job.h"
#include "core/ProgramEnd.h"
#include "scene/Material.h"
#include "server/JobServer.h"
#include "tests/app/JobServiceCase.h"
#include "tests/support/JobServiceFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SignalInBox.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <csignal>
#include <memory>

#include <unistd.h>

using FramorTest::MessageRecorder;
using Failure = JobServer::Failure;
using JobServiceTests::foundTempFile;
using JobServiceTests::readFile;

namespace {

// The program's event loop, as main runs it, until it ends; 99 when it is still running after
// `limitMs`.
int runProgram(int limitMs = 60000)
{
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    stuck.start(limitMs);
    return QApplication::exec();
}

} // namespace

// The program ended by the desktop or by kill rather than closed: the edits since the last tick
// are in the recovery file, and nothing is saved to the server. A question open at that moment
// is no answer: nothing is removed, replaced or sent, and the next start offers the edits.
class SessionEndTest : public QObject, protected FramorTest::JobServiceFixture
{
    Q_OBJECT

private:
    // Started again after the end: the recovery file is offered and holds `jobname`.
    void verifyOfferedAgain(const QString &jobname)
    {
        ProgramEnd::resetForTests();
        Material::close();
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = startRecovered(&recorder, jobname, {});
        QVERIFY2(framor, qPrintable(recorder.summary().join(u'\n')));
        QCOMPARE(recorder.summary(), QStringList{foundTempFile});
        closeWithoutSaving(framor.get());
    }

private Q_SLOTS:
    void initTestCase() { startServer(); }
    void init() { beginTest(); }
    void cleanup() { endTest(); }

    void signalKeepsTheEdits_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void signalKeepsTheEdits()
    {
        QFETCH(int, signal);
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        MessageRecorder recorder;
        const SessionEnd sessionEnd(framor.get());
        currentJob()->jobname = QStringLiteral("Edited since the tick");
        server().clearRecords();

        // A real signal to this process while its event loop runs; the loop ends.
        QTimer::singleShot(0, [signal] { ::kill(::getpid(), signal); });
        QCOMPARE(runProgram(10000), 0);

        QFile recovery(framor->crashFilePath());
        QVERIFY(recovery.open(QIODevice::ReadOnly));
        QVERIFY(recovery.readAll().contains("<jobname>Edited since the tick</jobname>"));
        QCOMPARE(server().requestCount(putJobPath), 0);
        QVERIFY(recorder.isEmpty());
        framor.reset();
        verifyOfferedAgain(QStringLiteral("Edited since the tick"));
    }

    // The desktop's session end keeps the edits the same way; the program goes on until it is
    // told to end.
    void sessionEndKeepsTheEdits()
    {
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        MessageRecorder recorder;
        const SessionEnd sessionEnd(framor.get());
        currentJob()->jobname = QStringLiteral("Edited before the logout");
        QMetaObject::invokeMethod(qApp, "aboutToQuit");
        QFile recovery(framor->crashFilePath());
        QVERIFY(recovery.open(QIODevice::ReadOnly));
        QVERIFY(recovery.readAll().contains("<jobname>Edited before the logout</jobname>"));
        QVERIFY(recorder.isEmpty());
        closeWithoutSaving(framor.get());
        // Closed, the recovery file is gone, and a quit after it writes none.
        QVERIFY(!QFile::exists(framor->crashFilePath()));
        QMetaObject::invokeMethod(qApp, "aboutToQuit");
        QVERIFY(!QFile::exists(framor->crashFilePath()));
    }

    void signalWhileAQuestionIsOpen_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("signal");
        for (const char *box : {"Close and Save", "Found Temp File", "ERROR"}) {
            QTest::addRow("%s, SIGTERM", box) << box << SIGTERM;
            QTest::addRow("%s, SIGHUP", box) << box << SIGHUP;
        }
    }

    // The real box, as the user sees it, and a real signal while it is open: the recovery file
    // holds the job as it stands ("Close and Save") or as it was before the question (the
    // start-up's boxes), no request goes out after the signal, and the next start offers it.
    void signalWhileAQuestionIsOpen()
    {
        QFETCH(QString, box);
        QFETCH(int, signal);
        const QString edited = QStringLiteral("Edited before the question");
        std::unique_ptr<Framor> framor;
        QByteArray recoveryBefore;
        QByteArray baseBefore;
        if (box == QLatin1String("Close and Save")) {
            framor = startLoaded();
            QVERIFY(framor);
            currentJob()->jobname = edited;
            QTimer::singleShot(0, framor.get(), &QWidget::close);
        } else {
            QVERIFY(editAndCrash(edited));
            recoveryBefore = readFile(crashFilePath());
            baseBefore = readFile(baseFilePath());
            QVERIFY(!recoveryBefore.isEmpty() && !baseBefore.isEmpty());
            server().clearRecords();
            if (box == QLatin1String("ERROR")) {
                // A newer catalogue, with a statement that fails: its box opens at start-up.
                QVERIFY(
                    server().storeCatalogueList("Version 4.12 build 7\r\nS100\t2010-11-06\r\n"));
                QVERIFY(server().storeCatalogue(
                    QStringLiteral("S100"),
                    gzipCompress(FramorTest::readFixture(QStringLiteral("members.sql")) +
                                 "INSERT INTO nowhere VALUES (1);\n")));
            }
            int code = -99;
            framor = startProgram(&code);
            QVERIFY(framor);
        }
        const SessionEnd sessionEnd(framor.get());
        int requestsAtSignal = -1;
        {
            const FramorTest::SignalInBox signalled(
                box, signal, [&] { requestsAtSignal = int(server().records().size()); });
            QCOMPARE(runProgram(), 0);
            QVERIFY2(signalled.sent(), qPrintable(signalled.shown().join(u'\n')));
        }
        if (box == QLatin1String("Close and Save")) {
            QVERIFY(
                readFile(crashFilePath()).contains("<jobname>" + edited.toUtf8() + "</jobname>"));
        } else {
            QCOMPARE(readFile(crashFilePath()), recoveryBefore);
            QCOMPARE(readFile(baseFilePath()), baseBefore);
            QCOMPARE(server().requestCount(getJobPath), 0);
        }
        // Nothing sent, nothing released, nothing fetched after the question.
        QCOMPARE(int(server().records().size()), requestsAtSignal);
        QCOMPARE(server().requestCount(putJobPath), 0);
        QCOMPARE(server().lockHolder(reference), m_server->sessionCode());
        framor.reset();
        if (box == QLatin1String("ERROR")) {
            // Mended on the server, and newer than the copy the program keeps.
            QVERIFY(server().storeCatalogueList("Version 4.12 build 7\r\nS100\t2010-11-07\r\n"));
            QVERIFY(server().storeCatalogue(
                QStringLiteral("S100"),
                gzipCompress(FramorTest::readFixture(QStringLiteral("members.sql")))));
        }
        verifyOfferedAgain(edited);
    }

    void signalDuringASave_data()
    {
        QTest::addColumn<QString>("stall");
        QTest::newRow("upload held open by the server") << "upload";
        QTest::newRow("verification download trickling") << "verification";
    }

    // A logout while a save waits on the server: the program ends within seconds, whatever the
    // reply is doing, sends nothing more, and the next start offers the edits; a copy it had
    // already sent is its own then, so that save asks nothing.
    void signalDuringASave()
    {
        QFETCH(QString, stall);
        const bool upload = stall == QLatin1String("upload");
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        MessageRecorder recorder;
        const SessionEnd sessionEnd(framor.get());
        const QString edited = QStringLiteral("Edited, then saved");
        currentJob()->jobname = edited;
        server().clearRecords();
        if (upload) {
            server().setFailure(putJobPath, Failure::NoReply);
        } else {
            // Some bytes now and then, so that no idle limit ever ends it: a minute here.
            server().setTrickle(16, 400);
            server().setFailure(getJobPath, Failure::Trickle, 1, 1);
        }
        QTimer::singleShot(0, framor.get(), [&] { framor->saveJob(); });
        QElapsedTimer sinceSignal;
        int requestsAtSignal = -1;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            const bool waiting = upload ? server().requestCount(putJobPath) == 1
                                        : server().requestCount(getJobPath) == 2;
            if (!waiting || !framor->isWaiting())
                return;
            watch.stop();
            requestsAtSignal = int(server().records().size());
            sinceSignal.start();
            ::kill(::getpid(), SIGTERM);
        });
        watch.start(10);
        QCOMPARE(runProgram(120000), 0);
        QVERIFY(requestsAtSignal > 0);
        const qint64 endedAfter = sinceSignal.elapsed();
        QVERIFY2(endedAfter < 5000,
                 qPrintable(QStringLiteral("ended %1 ms after the signal").arg(endedAfter)));
        QCOMPARE(int(server().records().size()), requestsAtSignal);
        QVERIFY(readFile(crashFilePath()).contains("<jobname>" + edited.toUtf8() + "</jobname>"));
        QVERIFY2(recorder.isEmpty(), qPrintable(recorder.summary().join(u'\n')));
        server().clearFailures();
        framor.reset();
        Material::close();
        ProgramEnd::resetForTests();

        // Offered again, and saved over the server's copy without a question: that copy is the
        // one this session sent (verification) or the one it started from (upload).
        recorder.clear();
        framor = startRecovered(&recorder, edited, {});
        QVERIFY(framor);
        QVERIFY(framor->saveJob());
        QCOMPARE(recorder.summary(), QStringList{foundTempFile});
        closeWithoutSaving(framor.get());
    }
};

FRAMOR_TEST_MAIN(SessionEndTest)
#include "tst_sessionend.moc"
