#include "app/Framor.h"
#include "app/SessionEnd.h"
#include "service/Job.h"
#include "scene/Material.h"
#include "server/JobServer.h"
#include "tests/support/JobServiceFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <csignal>
#include <memory>

#include <unistd.h>

using FramorTest::MessageRecorder;

// The program ended by the desktop or by kill rather than closed: the edits since the last tick
// are in the recovery file, and nothing is saved to the server.
class SessionEndTest : public QObject, protected FramorTest::JobServiceFixture
{
    Q_OBJECT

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
        QTimer stuck;
        stuck.setSingleShot(true);
        connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        stuck.start(10000);
        QCOMPARE(QApplication::exec(), 0);
        stuck.stop();

        QFile recovery(framor->crashFilePath());
        QVERIFY(recovery.open(QIODevice::ReadOnly));
        QVERIFY(recovery.readAll().contains("<jobname>Edited since the tick</jobname>"));
        QCOMPARE(server().requestCount(putJobPath), 0);
        QVERIFY(recorder.isEmpty());
        closeWithoutSaving(framor.get());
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
};

FRAMOR_TEST_MAIN(SessionEndTest)
#include "tst_sessionend.moc"
