#include "tests/support/TestMain.h"

#include "server/JobServer.h"
#include "service/JobSession.h"
#include "service/Session.h"
#include "tests/support/JobServiceFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TlsContextCount.h"

#include <QSslError>

// The TLS contexts the session's lock and job requests build: one certificate store for them
// all, with each connection's certificate verified as before.
class SessionTlsTest : public QObject, public FramorTest::JobServiceFixture
{
    Q_OBJECT

    static int contexts() { return FramorTest::clientTlsContextsBuilt(); }

    static QString summary(const JobSession::Result &result)
    {
        QStringList lines;
        for (const Messages::Box &box : result.boxes)
            lines << Messages::kindName(box.kind) + QStringLiteral(": ") + box.title +
                         QStringLiteral(" / ") + box.text;
        return lines.join(QLatin1Char('\n'));
    }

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
        FramorTest::MessageRecorder recorder;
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
        QTest::addColumn<bool>("wrongHost");
        // The error the failure names: the first the certificate is told for.
        QTest::addColumn<int>("error");
        QTest::newRow("wrong host") << true << int(QSslError::HostNameMismatch);
        QTest::newRow("untrusted CA")
            << false << int(QSslError::UnableToGetLocalIssuerCertificate);
    }

    void refusedCertificate()
    {
        QFETCH(bool, wrongHost);
        QFETCH(int, error);
        const QString reason = QStringLiteral("SSL handshake failed: ") +
                               QSslError(static_cast<QSslError::SslError>(error)).errorString();
        FramorTest::MessageRecorder recorder;
        JobSession session;
        session.setJobId(reference);
        QVERIFY(session.takeLock().ok);
        const int before = contexts();

        // Refused through the store the first request built; the right one is trusted again.
        QString basePath;
        QString why;
        QVERIFY2(wrongHost ? m_server->makeWrongHostIdentity(&basePath, &why)
                           : m_server->makeUntrustedIdentity(&basePath, &why),
                 qPrintable(why));
        QVERIFY2(server().setIdentity(basePath, &why), qPrintable(why));
        const JobSession::Result lock = session.takeLock();
        QVERIFY(!lock.ok);
        QCOMPARE(summary(lock), QStringLiteral("warning: Network Error / Experienced network "
                                               "problems issue lock\n") +
                                    reason);
        QByteArray text;
        QVERIFY(!session.fetchJob(&text).ok);
        QCOMPARE(recorder.summary(),
                 QStringList{QStringLiteral("warning: Network Error / Experienced network "
                                            "problems issue loadJob\n") +
                             reason});

        QVERIFY(server().useDefaultIdentity());
        QVERIFY(session.takeLock().ok);
        QVERIFY(session.fetchJob(&text).ok);
        QCOMPARE(contexts(), before);
        QCOMPARE(server().requestCount(lockPath), 2);
        QCOMPARE(server().requestCount(getJobPath), 1);
    }
};

FRAMOR_TEST_MAIN(SessionTlsTest)
#include "tst_sessiontls.moc"
