#include "tests/support/TestMain.h"

#include "server/JobServer.h"
#include "service/JobSession.h"
#include "service/Session.h"
#include "tests/support/JobServiceFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TlsContextCount.h"

#include <QSignalSpy>

// The lock renewal comes every 150 s, later than Qt lets an idle connection go by default (two
// minutes): the session's requests must keep their connection, and its certificate store, from
// one renewal to the next. This test waits for the session's own renewal.
class SessionTlsRenewalTest : public QObject, public FramorTest::JobServiceFixture
{
    Q_OBJECT

    static int contexts() { return FramorTest::clientTlsContextsBuilt(); }

private Q_SLOTS:
    void initTestCase()
    {
        contexts(); // counts from here
        startServer();
    }

    void init()
    {
        beginTest();
        QCOMPARE(setSession(m_server->cookie(), server().hostText()), SessionProblem::None);
    }

    void cleanup() { endTest(); }

    void renewalKeepsTheStore()
    {
        FramorTest::MessageRecorder recorder;
        JobSession session;
        session.setJobId(reference);
        QVERIFY(session.takeLock().ok);
        QByteArray text;
        QVERIFY(session.fetchJob(&text).ok);
        const int before = contexts();

        QSignalSpy due(&session, &JobSession::tickDue);
        QVERIFY(due.wait(200000));
        const JobSession::Result renewed = session.tick();
        QVERIFY(renewed.ok);
        QCOMPARE(renewed.boxes.size(), 0);
        // And the job's check that a save makes after it.
        QVERIFY(session.fetchJob(&text).ok);
        QCOMPARE(contexts(), before);
        QCOMPARE(server().requestCount(lockPath), 2);
        QCOMPARE(server().requestCount(getJobPath), 2);
        QCOMPARE(recorder.summary(), QStringList());
    }
};

FRAMOR_TEST_MAIN(SessionTlsRenewalTest)
#include "tst_sessiontlsrenewal.moc"
