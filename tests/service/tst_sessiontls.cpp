#include "tests/support/TestMain.h"

#include "server/JobServer.h"
#include "service/JobSession.h"
#include "service/Session.h"
#include "tests/support/JobServiceFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TlsContextCount.h"

#include <QSignalSpy>
#include <QSslError>

// The TLS contexts the session's lock and job requests build: one certificate store for them
// all, with each connection's certificate verified as before.
class SessionTlsTest : public QObject, public FramorTest::JobServiceFixture
{
    Q_OBJECT

    using Refused = FramorTest::TestServer::Refused;
    using Recorder = FramorTest::MessageRecorder;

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

    void lockAndJobShareOneStore()
    {
        Recorder recorder;
        JobSession session;
        session.setJobId(reference);
        const int before = contexts();
        QVERIFY(session.takeLock().ok);
        QCOMPARE(contexts(), before + 1);
        QByteArray text;
        QVERIFY(session.fetchJob(&text).ok);
        QVERIFY(session.takeLock().ok);
        QVERIFY(session.fetchJob(&text).ok);
        QCOMPARE(contexts(), before + 1);
        QCOMPARE(server().requestCount(lockPath), 2);
        QCOMPARE(server().requestCount(getJobPath), 2);
        QCOMPARE(recorder.summary(), QStringList());
    }

    void refusedCertificate_data()
    {
        QTest::addColumn<Refused>("refused");
        // The error the failure names: the first the certificate is told for.
        QTest::addColumn<int>("error");
        QTest::newRow("wrong host") << Refused::WrongHost << int(QSslError::HostNameMismatch);
        QTest::newRow("untrusted CA")
            << Refused::UntrustedCa << int(QSslError::UnableToGetLocalIssuerCertificate);
    }

    void refusedCertificate()
    {
        QFETCH(Refused, refused);
        QFETCH(int, error);
        const QString reason = QStringLiteral("\nSSL handshake failed: ") +
                               QSslError(static_cast<QSslError::SslError>(error)).errorString();
        Recorder recorder;
        JobSession session;
        session.setJobId(reference);
        QVERIFY(session.takeLock().ok);
        const int before = contexts();

        // Refused through the store the first request built; the right one is trusted again.
        QString why;
        QVERIFY2(m_server->showRefusedCertificate(refused, &why), qPrintable(why));
        const JobSession::Result lock = session.takeLock();
        QVERIFY(!lock.ok);
        QCOMPARE(Recorder::summary(lock.boxes),
                 QStringList{QStringLiteral("warning: Network Error / Experienced network "
                                            "problems issue lock") +
                             reason});
        QByteArray text;
        QVERIFY(!session.fetchJob(&text).ok);
        QCOMPARE(recorder.summary(),
                 QStringList{QStringLiteral("warning: Network Error / Experienced network "
                                            "problems issue loadJob") +
                             reason});

        QVERIFY(server().useDefaultIdentity());
        QVERIFY(session.takeLock().ok);
        QVERIFY(session.fetchJob(&text).ok);
        QCOMPARE(contexts(), before);
        QCOMPARE(server().requestCount(lockPath), 2);
        QCOMPARE(server().requestCount(getJobPath), 1);
    }

    // The lock is renewed every 150 s, later than Qt lets an idle connection go by default (two
    // minutes): the connection, and its store, must last from one renewal to the next. This
    // waits for the session's own renewal, so it takes 150 s.
    void renewalKeepsTheStore()
    {
        Recorder recorder;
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
        QCOMPARE(Recorder::summary(renewed.boxes), QStringList());
        // And the check of the server's copy that a save makes after it.
        QVERIFY(session.fetchJob(&text).ok);
        QCOMPARE(contexts(), before);
        QCOMPARE(server().requestCount(lockPath), 2);
        QCOMPARE(server().requestCount(getJobPath), 2);
        QCOMPARE(recorder.summary(), QStringList());
    }
};

FRAMOR_TEST_MAIN(SessionTlsTest)
#include "tst_sessiontls.moc"
