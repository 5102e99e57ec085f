/*
 * Runs RequestWait::get against a test server and checks the ways a wait can end: with a reply,
 * refused as busy, given up at its time limit, or stopped by the TLS handshake. One server serves
 * all tests; init sets the session before each of them, and cleanup resets the server's failures,
 * records and certificate after it. Each test makes its own network manager and releases the reply
 * it is handed with deleteLater.
 */
#include "tests/support/TestMain.h"

#include "service/RequestWait.h"
#include "service/Session.h"
#include "server/JobServer.h"
#include "tests/support/TestServer.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslError>
#include <QTimer>

namespace {

const QString lockPath = QStringLiteral("/addon/setLockStatus.php");

// Asks for the lock on one job. The session has to be set before this is called, since the request
// carries its cookie.
QNetworkRequest lockRequest(const QString &reference)
{
    return RequestWait::sessionRequest(lockPath, {{QStringLiteral("lock"), QStringLiteral("1")},
                                                  {QStringLiteral("jid"), reference}});
}

} // namespace

class TestRequestWait : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void referenceArrivesIntact();
    void secondWaitIsRefused();
    void silentReplyEnds();
    void refusedCertificate();

private:
    // Created in initTestCase and shared by all tests. If the start fails there, Qt Test runs none
    // of them.
    std::unique_ptr<FramorTest::TestServer> m_server;
};

void TestRequestWait::initTestCase()
{
    m_server = std::make_unique<FramorTest::TestServer>();
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
}

void TestRequestWait::init()
{
    QCOMPARE(setSession(m_server->cookie(), m_server->server().hostText()), SessionProblem::None);
}

// The request counts below are exact, so records must not carry over. The default certificate has
// to return too, or the tests after refusedCertificate would fail their handshake.
void TestRequestWait::cleanup()
{
    m_server->server().clearFailures();
    m_server->server().clearRecords();
    QVERIFY(m_server->server().useDefaultIdentity());
}

void TestRequestWait::referenceArrivesIntact()
{
    QNetworkAccessManager manager;
    RequestWait wait(&manager);
    // Blank, plus, ampersand and equals sign all have a meaning in a query, and the last letter is
    // not ASCII. Unescaped, the reference would be split or changed on its way.
    const QString reference = QString::fromUtf8("A+B & C=\xc3\xa9");
    QNetworkReply *reply = nullptr;
    QCOMPARE(wait.get(lockRequest(reference), &reply), RequestWait::Outcome::Finished);
    QVERIFY(reply);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QVERIFY(wait.failure().isEmpty());
    QVERIFY(reply->readAll().contains("<value>1</value>"));
    reply->deleteLater();
    // The server files the lock under the reference it decoded, so finding the holder by the
    // original string proves the round trip.
    QCOMPARE(m_server->server().lockHolder(reference), m_server->sessionCode());
    const JobServer::Record record = m_server->server().records(lockPath).last();
    QCOMPARE(record.request.queryValue(QStringLiteral("lock")), QStringLiteral("1"));
    QCOMPARE(record.request.header("Cookie"), m_server->cookie().toUtf8());
}

void TestRequestWait::secondWaitIsRefused()
{
    // Must stay well above the 100 ms of the tick below, so that the first wait is still open when
    // the tick comes.
    m_server->server().setSlowReplyDelay(800);
    m_server->server().setFailure(lockPath, JobServer::Failure::SlowReply);
    QNetworkAccessManager manager;
    RequestWait wait(&manager);

    // A timer that falls due during the wait, as the lock renewal tick does.
    int ticks = 0;
    bool busyAtTick = false;
    RequestWait::Outcome inner = RequestWait::Outcome::Finished;
    // A non-null marker that is never dereferenced: the later comparison with nullptr shows that a
    // refused get clears the pointer. The outcome above starts as Finished for the same reason.
    QNetworkReply *innerReply = reinterpret_cast<QNetworkReply *>(1);
    QTimer tick;
    tick.setSingleShot(true);
    connect(&tick, &QTimer::timeout, this, [&] {
        ++ticks;
        busyAtTick = wait.isBusy();
        inner = wait.get(lockRequest(QStringLiteral("6002")), &innerReply);
    });
    // Started ahead of get, which returns only when its wait is over but lets timers fire
    // meanwhile.
    tick.start(100);

    QNetworkReply *reply = nullptr;
    QCOMPARE(wait.get(lockRequest(QStringLiteral("6001")), &reply),
             RequestWait::Outcome::Finished);
    // The tick fell due inside the first wait (its reply comes after 800 ms).
    QCOMPARE(ticks, 1);
    QVERIFY(busyAtTick);
    QCOMPARE(inner, RequestWait::Outcome::Busy);
    QCOMPARE(innerReply, nullptr);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    reply->deleteLater();
    QVERIFY(!wait.isBusy());
    // The refused call sent nothing: only the request for 6001 reached the server.
    QCOMPARE(m_server->server().requestCount(lockPath), 1);
    QVERIFY(m_server->server().lockHolder(QStringLiteral("6002")).isEmpty());
}

void TestRequestWait::silentReplyEnds()
{
    m_server->server().setSlowReplyDelay(5000);
    m_server->server().setFailure(lockPath, JobServer::Failure::SlowReply);
    QNetworkAccessManager manager;
    RequestWait wait(&manager);
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = nullptr;
    // The last argument is the limit in milliseconds. Giving up still counts as Finished; the
    // reply's error and failure() tell what happened, with 300 worded as "0.3 s".
    QCOMPARE(wait.get(lockRequest(QStringLiteral("6003")), &reply, 300),
             RequestWait::Outcome::Finished);
    // The time is the behaviour: given up at its limit (0.3 s), long before the reply (5 s).
    QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    QCOMPARE(wait.failure(), QStringLiteral("No reply from the server within 0.3 s"));
    reply->deleteLater();
}

void TestRequestWait::refusedCertificate()
{
    QString basePath;
    QString error;
    QVERIFY2(m_server->makeWrongHostIdentity(&basePath, &error), qPrintable(error));
    QVERIFY(m_server->server().setIdentity(basePath));
    // Made after the certificate was switched, so there is no kept connection that could skip the
    // new handshake.
    QNetworkAccessManager manager;
    RequestWait wait(&manager);
    QNetworkReply *reply = nullptr;
    wait.get(lockRequest(QStringLiteral("6004")), &reply);
    QCOMPARE(reply->error(), QNetworkReply::SslHandshakeFailedError);
    QCOMPARE(wait.failure(),
             "SSL handshake failed: " + QSslError(QSslError::HostNameMismatch).errorString());
    reply->deleteLater();
    // The handshake fails before any HTTP is sent, so the server has no request on record.
    QCOMPARE(m_server->server().requestCount(lockPath), 0);
}

FRAMOR_TEST_MAIN(TestRequestWait)
#include "tst_requestwait.moc"
