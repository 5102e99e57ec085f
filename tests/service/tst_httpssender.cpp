/*
 * Sends requests with sendHttpsRequest() to a local job server, or to a listener of the test's
 * own, and checks what arrives, when a reply counts as whole, which certificates are accepted and
 * what the caller learns of a failure. ok says that a whole HTTP reply came, whatever its status;
 * reply.notConnected marks failures before a secure connection stood, and reply.failure gives the
 * reason in words. One server serves the whole class: init() points the session at it before each
 * row, and cleanup() puts back the limits, failure modes, records and certificate that a test may
 * have changed.
 */
#include "tests/support/TestMain.h"

#include "service/Gzip.h"
#include "service/HttpReply.h"
#include "service/HttpsSender.h"
#include "service/PostHeader.h"
#include "service/Session.h"
#include "service/SharedTlsContext.h"
#include "service/TrustedCertificates.h"
#include "core/WaitProgress.h"
#include "server/Certificates.h"
#include "server/JobServer.h"
#include "tests/support/JobServiceFixture.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QSslError>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <tuple>

namespace {

using Refused = FramorTest::TestServer::Refused;

const QString inventoryPath = QStringLiteral("/getInventory.php");

// Takes host and cookie from the session when called, so a test that moves the session to another
// port has to do so before building its request.
PostHeader inventoryRequest()
{
    PostHeader header(inventoryPath);
    header.setRequest(QStringLiteral("GET"), inventoryPath);
    header.addValue(QStringLiteral("Host"), sessionHost());
    header.addValue(QStringLiteral("Cookie"), sessionCookie());
    return header;
}

// Large enough to need several TLS records and several 1024-byte slices.
QByteArray inventoryXml()
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<inventory><stock>";
    // A piece takes 79 to 81 bytes, so 400 of them come to about 32 KB, while one TLS record
    // carries 16 KB at most. The text is the same on each call, so tests build it again to compare
    // with what was stored.
    for (int i = 0; i < 400; ++i)
        xml += "<piece supplier=\"Alumco\" partnum=\"SF-" + QByteArray::number(i) +
               "\" count=\"2\" color=\"Clear\" length=\"" + QByteArray::number(3000 + i) + "\"/>";
    xml += "</stock></inventory>\n";
    return xml;
}

// On its own thread: holds the first connection without a word, passes later ones through to
// the job server, so the sender's first handshake times out and its second goes through.
class StallingProxy : public QObject
{
public:
    explicit StallingProxy(quint16 target)
        : m_target(target)
    {
        // Moved before the thread starts, so that calls queued to this object run in that thread.
        // The proxy can then go on passing bytes whatever the test thread is doing.
        moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Created inside the queued call because a socket object belongs to the thread
                // that makes it and must share its parent's thread. The call blocks until the
                // lambda is done, so port() is already valid when the constructor returns.
                m_listener = new QTcpServer(this);
                // No port is named, so the system picks a free one, read back on the next line.
                m_listener->listen(QHostAddress::LocalHost);
                m_port = m_listener->serverPort();
                connect(m_listener, &QTcpServer::newConnection, this, &StallingProxy::take);
            },
            Qt::BlockingQueuedConnection);
    }
    ~StallingProxy() override
    {
        QMetaObject::invokeMethod(
            this, [this] { qDeleteAll(children()); }, Qt::BlockingQueuedConnection);
        // Comes after the blocking call, which needs the thread's event loop to run it. wait() is
        // needed because destroying a QThread that is still running aborts the program.
        m_thread.quit();
        m_thread.wait();
    }
    quint16 port() const { return m_port; }
    int connections() const { return m_connections; }

private:
    void take()
    {
        // One newConnection signal may stand for several waiting connections, so the queue is
        // emptied until it gives null.
        while (QTcpSocket *client = m_listener->nextPendingConnection()) {
            client->setParent(this);
            // The old value is tested: the first connection sees 0 and is held, the second sees 1
            // and is passed through. The count includes the held one.
            if (m_connections++ == 0)
                continue; // held open, never answered
            auto *server = new QTcpSocket(this);
            // The other socket is the context object, so the connection goes away with it and the
            // lambda cannot run on a deleted socket.
            connect(client, &QTcpSocket::readyRead, server,
                    [client, server] { server->write(client->readAll()); });
            connect(server, &QTcpSocket::readyRead, client,
                    [client, server] { client->write(server->readAll()); });
            // Closing either side closes the other, so the client and the job server each see the
            // end of the connection as if there were no proxy between them.
            connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
            // The client may have sent its first TLS bytes before readyRead was connected above,
            // and no new signal comes for those. They are picked up here, once there is somewhere
            // to write them.
            connect(server, &QTcpSocket::connected, client,
                    [client, server] { server->write(client->readAll()); });
            server->connectToHost(QHostAddress::LocalHost, m_target);
        }
    }

    QThread m_thread;
    QTcpServer *m_listener = nullptr;
    quint16 m_target;
    // Written in the proxy's thread and read from the test's, hence atomic.
    std::atomic<quint16> m_port{0};
    std::atomic<int> m_connections{0};
};

} // namespace

// Qt Test runs the private slots as tests in the order declared, a _data slot supplying the rows
// for the slot of the same name. The tests share one process and one server, so trust added by an
// earlier test may still hold in a later one.
class TestHttpsSender : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void uploadArrivesWhole();
    void replyFraming_data();
    void replyFraming();
    void keptOpenConnection();
    void errorStatusIsOk();
    void droppedReply();
    void refusedHeaderIsNotSent();
    void refusedCertificate_data();
    void refusedCertificate();
    void trustFromCertificateDirectory();
    void certificateStoreBuiltOnce();
    void silentServerAfterTwoAttempts();
    void secondAttemptGoesThrough();
    void failureReasons_data();
    void failureReasons();
    void heldReplyKeepsEventsGoing();

private:
    std::unique_ptr<FramorTest::TestServer> m_server;
};

void TestHttpsSender::initTestCase()
{
    m_server = std::make_unique<FramorTest::TestServer>();
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    // Stored once; cleanup() leaves it in place, and the tests read it back through
    // inventoryRequest().
    QVERIFY(m_server->server().storeInventory(inventoryXml()));
}

// Needed before each row, since the tests with a silent server or a proxy leave the session
// pointing at a port that is gone afterwards.
void TestHttpsSender::init()
{
    QCOMPARE(setSession(m_server->cookie(), m_server->server().hostText()), SessionProblem::None);
}

void TestHttpsSender::cleanup()
{
    // failureReasons() shortens the standard idle limit to 300 ms; left so, it would cut off the
    // 600 ms slow reply that has to succeed.
    SendLimits::setStandard(SendLimits());
    m_server->server().clearFailures();
    m_server->server().clearRecords();
    QVERIFY(m_server->server().useDefaultIdentity());
}

void TestHttpsSender::uploadArrivesWhole()
{
    QByteArray job = "<?xml version=\"1.0\"?>\n<job>";
    for (int i = 0; i < 3000; ++i)
        job += "<window id=\"W" + QByteArray::number(i) + "\"/>";
    job += "</job>\n";
    const QByteArray gzip = gzipCompress(job);
    // Such repetitive XML shrinks a great deal, so the size is checked after compression: the
    // upload must still be several KB long.
    QVERIFY(gzip.size() > 4 * 1024);

    QVERIFY(FramorTest::takeJobLock(QStringLiteral("1001")));
    const PostHeader request = FramorTest::jobUploadRequest(QStringLiteral("1001"), gzip);
    bool ok = false;
    HttpReply reply;
    const QByteArray body = sendHttpsRequest(request, &ok, &reply);
    QVERIFY(ok);
    QCOMPARE(reply.status, 200);
    QCOMPARE(body, QByteArray("1"));

    bool found = false;
    QCOMPARE(m_server->server().storedJob(QStringLiteral("1001"), &found), gzip);
    QVERIFY(found);
    const QList<JobServer::Record> records =
        m_server->server().records(QStringLiteral("/putgzJob.php"));
    // Exactly one record: the upload was not sent a second time.
    QCOMPARE(records.size(), 1);
    // toBytes() is the head alone, so this and the next line together cover the request as it went
    // over the wire.
    QCOMPARE(records.first().request.head, request.toBytes());
    QCOMPARE(records.first().request.body, request.body());
}

void TestHttpsSender::replyFraming_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<bool>("slow");
    QTest::newRow("with length") << false << false;
    QTest::newRow("chunked") << true << false;
    QTest::newRow("slow") << false << true;
}

void TestHttpsSender::replyFraming()
{
    QFETCH(bool, chunked);
    QFETCH(bool, slow);
    if (chunked)
        m_server->server().setFailure(inventoryPath, JobServer::Failure::Chunked);
    if (slow) {
        // The delay is well inside the idle limit, so a slow reply is still a good one.
        m_server->server().setSlowReplyDelay(600);
        m_server->server().setFailure(inventoryPath, JobServer::Failure::SlowReply);
    }
    bool ok = false;
    HttpReply reply;
    const QByteArray body = sendHttpsRequest(inventoryRequest(), &ok, &reply);
    QVERIFY(ok);
    QCOMPARE(body, inventoryXml());
    // One framing or the other: a chunked reply has Transfer-Encoding and no Content-Length, the
    // other rows the reverse. The body compared above is the same in both cases, so the chunk
    // sizes have been taken out.
    QCOMPARE(reply.header("Transfer-Encoding").isEmpty(), !chunked);
    QCOMPARE(reply.header("Content-Length").isEmpty(), chunked);
}

void TestHttpsSender::keptOpenConnection()
{
    // Held far longer than a framed reply needs, but well inside the 30 s idle limit.
    const int holdMs = 20000;
    m_server->server().setKeepOpenTime(holdMs);
    for (bool chunked : {false, true}) {
        // Record 0 has to be the one of this round, not that of the round before.
        m_server->server().clearRecords();
        m_server->server().setFailure(inventoryPath, JobServer::Failure::KeepOpen);
        // Added to KeepOpen, not in its place: a chunked reply has to be recognised as whole by
        // its last chunk, without a length.
        if (chunked)
            m_server->server().setFailure(inventoryPath, JobServer::Failure::Chunked);
        bool ok = false;
        const QByteArray body = sendHttpsRequest(inventoryRequest(), &ok);
        QVERIFY(ok);
        QCOMPARE(body, inventoryXml());
        // The server still held the connection: the client closed it, the reply whole, rather
        // than waiting for the server to close it after 20 s.
        QTRY_VERIFY(m_server->server().records(inventoryPath).value(0).closedBy !=
                    JobServer::ClosedBy::StillOpen);
        QVERIFY(m_server->server().records(inventoryPath).value(0).closedBy ==
                JobServer::ClosedBy::Client);
    }
}

void TestHttpsSender::errorStatusIsOk()
{
    m_server->server().setFailure(inventoryPath, JobServer::Failure::ServerError);
    bool ok = false;
    HttpReply reply;
    const QByteArray body = sendHttpsRequest(inventoryRequest(), &ok, &reply);
    // The exchange itself worked, so ok is true and the error page is handed over; a caller has to
    // look at reply.status as well.
    QVERIFY(ok);
    QCOMPARE(reply.status, 500);
    QCOMPARE(body, QByteArray("Internal Server Error\n"));
}

void TestHttpsSender::droppedReply()
{
    // Half of the reply: the header is there, the body is short of its Content-Length.
    m_server->server().setFailure(inventoryPath, JobServer::Failure::DropMidReply);
    // Starts as the opposite of what is expected, here and in the other tests, so a call that left
    // ok alone would fail the check.
    bool ok = true;
    HttpReply reply;
    const QByteArray body = sendHttpsRequest(inventoryRequest(), &ok, &reply);
    QVERIFY(!ok);
    QVERIFY(body.isEmpty());
    QVERIFY(reply.valid);
    QVERIFY(!reply.complete);

    // A reply cut inside its header.
    m_server->server().setFailure(QStringLiteral("/putgzJob.php"),
                                  JobServer::Failure::DropMidReply);
    ok = true;
    // Half of this reply ends inside its header because the body is short, whereas half of the 32
    // KB inventory ends in the body. The reply object is used again, so it must not keep the state
    // of the first exchange.
    sendHttpsRequest(FramorTest::jobUploadRequest(QStringLiteral("1002"), gzipCompress("<job/>")),
                     &ok, &reply);
    QVERIFY(!ok);
    QVERIFY(!reply.headerFound);
}

void TestHttpsSender::refusedHeaderIsNotSent()
{
    PostHeader request = inventoryRequest();
    // Sent as it stands, the line break would end this header and start a second Cookie line.
    request.addValue(QStringLiteral("X-Note"), QStringLiteral("a\r\nCookie: PHPSESSID=other"));
    const int handshakes = m_server->server().handshakeCount();
    bool ok = true;
    QVERIFY(sendHttpsRequest(request, &ok).isEmpty());
    QVERIFY(!ok);
    // No handshake was added, so the header was refused before a connection was secured, not
    // after.
    QCOMPARE(m_server->server().handshakeCount(), handshakes);
}

void TestHttpsSender::refusedCertificate_data()
{
    QTest::addColumn<Refused>("identity");
    QTest::addColumn<int>("expectedError");
    QTest::newRow("wrong host") << Refused::WrongHost << int(QSslError::HostNameMismatch);
    QTest::newRow("untrusted CA") << Refused::UntrustedCa
                                  << int(QSslError::UnableToGetLocalIssuerCertificate);
}

void TestHttpsSender::refusedCertificate()
{
    QFETCH(Refused, identity);
    QFETCH(int, expectedError);
    QString error;
    QVERIFY2(m_server->showRefusedCertificate(identity, &error), qPrintable(error));

    const int handshakes = m_server->server().handshakeCount();
    // No box: the caller shows the reason (the guard fails the test on any).
    bool ok = true;
    HttpReply reply;
    QVERIFY(sendHttpsRequest(inventoryRequest(), &ok, &reply).isEmpty());
    QVERIFY(!ok);
    QVERIFY(reply.notConnected);
    // The expected text is made by Qt from the error code, so the test does not depend on Qt's
    // wording.
    QCOMPARE(reply.failure,
             QSslError(static_cast<QSslError::SslError>(expectedError)).errorString());
    // A refused certificate is tried twice, like a silent server. The server may count the second
    // handshake a moment after the client has returned, hence the retrying compare.
    QTRY_COMPARE(m_server->server().handshakeCount(), handshakes + 2);
    // The client gave up before sending its request, so the session cookie never went to a server
    // it could not verify.
    QCOMPARE(m_server->server().requestCount(inventoryPath), 0);
}

void TestHttpsSender::trustFromCertificateDirectory()
{
    // A CA nobody trusts yet, then named by SSL_CERT_DIR and added by the start-up step.
    const QString dir = QDir(m_server->dataDir()).filePath(QStringLiteral("cert-dir"));
    QVERIFY(QDir().mkpath(dir));
    const QString ca = QDir(dir).filePath(QStringLiteral("dir-ca"));
    const QString leaf = QDir(m_server->dataDir()).filePath(QStringLiteral("dir-leaf"));
    QString error;
    QVERIFY2(Certificates::makeCa(ca, QStringLiteral("directory CA"), &error), qPrintable(error));
    QVERIFY2(Certificates::makeLeaf(leaf, ca, QStringLiteral("localhost"),
                                    {QStringLiteral("localhost")}, {}, &error),
             qPrintable(error));
    // Removed after makeLeaf(), which signs with this CA, so that the directory named in
    // SSL_CERT_DIR does not hold the CA's key.
    QFile::remove(ca + QStringLiteral(".key"));
    QVERIFY(m_server->server().setIdentity(leaf));

    bool ok = true;
    HttpReply reply;
    sendHttpsRequest(inventoryRequest(), &ok, &reply);
    QVERIFY(!ok);
    QVERIFY(reply.notConnected);

    const QByteArray oldDir = qgetenv("SSL_CERT_DIR");
    // The missing directory comes first in the colon-separated list, so the test shows that
    // reading goes on after a failure. The old value is put back straight after the call, before a
    // check can end the test early.
    qputenv("SSL_CERT_DIR",
            QFile::encodeName(QDir(m_server->dataDir()).filePath(QStringLiteral("missing-dir"))) +
                ':' + QFile::encodeName(dir));
    const bool added = addEnvironmentCaCertificates(&error);
    qputenv("SSL_CERT_DIR", oldDir);
    // The missing directory is reported; the good one is used all the same.
    QVERIFY(!added);
    QVERIFY(error.contains(QStringLiteral("missing-dir")));

    // The request that failed above went out without this CA trusted, so success here shows that a
    // CA added later still reaches new connections.
    const QByteArray body = sendHttpsRequest(inventoryRequest(), &ok);
    QVERIFY(ok);
    QCOMPARE(body, inventoryXml());
}

void TestHttpsSender::certificateStoreBuiltOnce()
{
    // The store of every trusted certificate is built for the first connection, then shared.
    bool ok = false;
    QCOMPARE(sendHttpsRequest(inventoryRequest(), &ok), inventoryXml());
    QVERIFY(ok);
    const int built = SharedTlsContext::built();
    // Not compared with 1, since other tests may have connected before this one; what counts is
    // that the number stays the same from here on.
    QVERIFY(built > 0);
    QCOMPARE(sendHttpsRequest(inventoryRequest(), &ok), inventoryXml());
    QVERIFY(ok);
    QCOMPARE(SharedTlsContext::built(), built);

    // Through the shared store a wrong certificate still fails, each its own way, and the right
    // one is trusted again afterwards.
    QString error;
    const QList<std::tuple<QString, Refused, QSslError::SslError>> wrong = {
        {QStringLiteral("wrong host"), Refused::WrongHost, QSslError::HostNameMismatch},
        {QStringLiteral("untrusted CA"), Refused::UntrustedCa,
         QSslError::UnableToGetLocalIssuerCertificate}};
    for (const auto &[what, refused, expected] : wrong) {
        QVERIFY2(m_server->showRefusedCertificate(refused, &error), qPrintable(error));
        HttpReply reply;
        QVERIFY2(sendHttpsRequest(inventoryRequest(), &ok, &reply).isEmpty(), qPrintable(what));
        QVERIFY(!ok);
        QVERIFY(reply.notConnected);
        QCOMPARE(reply.failure, QSslError(expected).errorString());
    }
    QVERIFY(m_server->server().useDefaultIdentity());
    QCOMPARE(sendHttpsRequest(inventoryRequest(), &ok), inventoryXml());
    QVERIFY(ok);
    QCOMPARE(SharedTlsContext::built(), built);
    // The first two downloads and the last one. The two refused certificates ended their
    // connections before a request was sent, so they add nothing.
    QCOMPARE(m_server->server().requestCount(inventoryPath), 3);
}

void TestHttpsSender::silentServerAfterTwoAttempts()
{
    // Connections are accepted by the system but nobody answers the TLS handshake.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QCOMPARE(setSession(sessionCookie(), QStringLiteral("localhost:%1").arg(silent.serverPort())),
             SessionProblem::None);

    SendLimits limits;
    // The limit holds for each attempt by itself, and the reason names it in seconds: 300 ms
    // becomes 0.3 s.
    limits.connectMs = 300;
    bool ok = true;
    HttpReply reply;
    QVERIFY(sendHttpsRequest(inventoryRequest(), &ok, &reply, limits).isEmpty());
    QVERIFY(!ok);
    QVERIFY(reply.notConnected);
    QCOMPARE(reply.failure, QStringLiteral("No secure connection to the server within 0.3 s"));
    int attempts = 0;
    // A QTcpServer takes over waiting connections when events are processed, which this macro does
    // while it retries.
    QTRY_VERIFY(silent.hasPendingConnections());
    while (silent.hasPendingConnections()) {
        delete silent.nextPendingConnection();
        ++attempts;
    }
    QCOMPARE(attempts, 2);
}

void TestHttpsSender::secondAttemptGoesThrough()
{
    // The proxy passes the TLS bytes on untouched, so the client still sees the job server's own
    // certificate for localhost.
    StallingProxy proxy(m_server->server().port());
    QCOMPARE(setSession(sessionCookie(), QStringLiteral("localhost:%1").arg(proxy.port())),
             SessionProblem::None);
    SendLimits limits;
    // The first attempt lasts this long on the held connection before the second is made.
    limits.connectMs = 500;
    bool ok = false;
    // No box: the guard fails the test on any.
    const QByteArray body = sendHttpsRequest(inventoryRequest(), &ok, nullptr, limits);
    QVERIFY(ok);
    QCOMPARE(body, inventoryXml());
    // The held connection and the one that went through; a third would mean that a good attempt
    // was repeated.
    QCOMPARE(proxy.connections(), 2);
}

void TestHttpsSender::failureReasons_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("reason");
    QTest::newRow("held") << inventoryPath << int(JobServer::Failure::NoReply)
                          << "No reply from the server within 0.3 s";
    // A cut in the body and one in the header give the caller the same reason; only the fields of
    // HttpReply tell them apart.
    QTest::newRow("cut in the body")
        << inventoryPath << int(JobServer::Failure::DropMidReply)
        << "The server closed the connection before its reply was whole";
    QTest::newRow("cut in the header")
        << QStringLiteral("/putgzJob.php") << int(JobServer::Failure::DropMidReply)
        << "The server closed the connection before its reply was whole";
}

// Why an exchange failed, for the caller's box; no box of the sender's own.
void TestHttpsSender::failureReasons()
{
    QFETCH(QString, path);
    QFETCH(int, failure);
    QFETCH(QString, reason);
    m_server->server().setFailure(path, JobServer::Failure(failure));
    SendLimits limits;
    limits.idleMs = 300;
    // Set as the standard, not passed with the call, to show that a call without limits follows
    // it. It stays in force until cleanup() resets it.
    SendLimits::setStandard(limits);
    const PostHeader request =
        path == inventoryPath
            ? inventoryRequest()
            : FramorTest::jobUploadRequest(QStringLiteral("1003"), gzipCompress("<j/>"));
    bool ok = true;
    HttpReply reply;
    // Without limits of its own: the standard ones.
    QVERIFY(sendHttpsRequest(request, &ok, &reply).isEmpty());
    QVERIFY(!ok);
    QCOMPARE(reply.failure, reason);
    // The connection stood and the exchange failed afterwards, unlike a refused certificate or a
    // handshake that ran out of time.
    QVERIFY(!reply.notConnected);
}

// While the sender waits, timers run and the named wait shows; input is kept from the windows.
void TestHttpsSender::heldReplyKeepsEventsGoing()
{
    m_server->server().setFailure(inventoryPath, JobServer::Failure::NoReply);
    SendLimits limits;
    limits.idleMs = 900;
    QWidget other;
    other.resize(200, 100);
    other.show();
    // The click goes to the native window, which has to be on screen for a press to arrive at all.
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    int presses = 0;
    // Overrides a virtual method and has no signals or slots of its own, so it needs no Q_OBJECT,
    // which a local class could not have.
    struct PressCounter : QObject
    {
        int *count;
        explicit PressCounter(int *c)
            : count(c)
        {
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MouseButtonPress)
                ++*count;
            // Lets the event go on to the widget; the filter just counts.
            return false;
        }
    } counter(&presses);
    other.installEventFilter(&counter);

    int ticks = 0;
    QStringList labels;
    bool clicked = false;
    QTimer probe;
    connect(&probe, &QTimer::timeout, this, [&] {
        // Counted before the early return, so each firing is a sign of the event loop running
        // while sendHttpsRequest() waits.
        ++ticks;
        QProgressDialog *dialog = WaitProgress::dialog();
        if (!dialog || !dialog->isVisible() || clicked)
            return;
        // Set before the nested wait and the click: either may process events and let the timer
        // fire again, and the steps below must run once.
        clicked = true;
        labels << dialog->labelText();
        {
            // A nested wait names itself, then gives the label back.
            const WaitProgress inner(QStringLiteral("Inner step"));
            labels << dialog->labelText();
        }
        labels << dialog->labelText();
        // Sent while the wait is showing; the press must not reach the window, which the count of
        // 0 below confirms.
        QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    });
    probe.start(50);
    QElapsedTimer timer;
    timer.start();
    bool ok = true;
    {
        // The inner block ends the wait right after the request, so that WaitProgress::dialog()
        // can be checked for null below.
        const WaitProgress progress(QStringLiteral("Loading the inventory"));
        sendHttpsRequest(inventoryRequest(), &ok, nullptr, limits);
    }
    const qint64 waited = timer.elapsed();
    probe.stop();
    QVERIFY(!ok);
    QVERIFY(waited >= 900);
    // A 50 ms timer could fire 18 times in 900 ms. Asking for waited / 150, here 6, leaves room
    // for a slow machine yet still fails if events stood still.
    QVERIFY2(ticks >= waited / 150, qPrintable(QString::number(ticks)));
    QCOMPARE(labels,
             (QStringList{"Loading the inventory", "Inner step", "Loading the inventory"}));
    QCOMPARE(presses, 0);
    QVERIFY(!WaitProgress::dialog());
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    // The same click gets through once the wait is over, so the 0 above was not due to a bad
    // position or filter. Exactly 1 also means the earlier press was dropped, not delivered late.
    QCOMPARE(presses, 1);
}

FRAMOR_TEST_MAIN(TestHttpsSender)
#include "tst_httpssender.moc"
