#include "app/Framor.h"
#include "service/CatalogueClient.h"
#include "service/Gzip.h"
#include "service/HttpsSender.h"
#include "service/Job.h"
#include "service/JobWriter.h"
#include "service/PostHeader.h"
#include "service/Session.h"
#include "core/PrivateFiles.h"
#include "core/WaitProgress.h"
#include "scene/Estimate.h"
#include "server/JobServer.h"
#include "tests/support/JobServiceFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QSettings>
#include <QSignalSpy>
#include <QSslError>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimerEvent>

#include <functional>
#include <memory>

using FramorTest::MessageRecorder;
using FramorTest::readFixture;
using FramorTest::tick;
using Failure = JobServer::Failure;

namespace {

const QString lockNetworkError =
    QStringLiteral("warning: Network Error / Experienced network problems issue lock");
const QString jobNetworkError =
    QStringLiteral("warning: Network Error / Experienced network problems issue loadJob");
const QString saveFailed =
    QStringLiteral("warning: ERROR / An error occured Saving the job\nHolding Temp file!!");
const QString lockLost =
    QStringLiteral("warning:  / Something has gone wrong we no longer have a lock on this "
                   "job.\n  Please check internet connectivity");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The boxes seen, each one that begins with an expected text ending in "*" (and goes on past
// it) shown as that text.
QStringList prefixesMatched(QStringList seen, const QStringList &expected)
{
    for (int i = 0; i < seen.size() && i < expected.size(); ++i) {
        const QString prefix = expected.at(i).chopped(1);
        if (expected.at(i).endsWith(u'*') && seen.at(i).startsWith(prefix) &&
            seen.at(i).size() > prefix.size())
            seen[i] = expected.at(i);
    }
    return seen;
}

// Counts the paint events and mouse presses that reach a widget or its children while `when`
// holds.
class EventCounter : public QObject
{
public:
    EventCounter(QWidget *root, std::function<bool()> when)
        : m_root(root)
        , m_when(std::move(when))
    {
        qApp->installEventFilter(this);
    }
    ~EventCounter() override { qApp->removeEventFilter(this); }

    int paints = 0;
    int presses = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || (widget != m_root && !m_root->isAncestorOf(widget)) || !m_when())
            return false;
        if (event->type() == QEvent::Paint)
            ++paints;
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }

private:
    QWidget *m_root;
    std::function<bool()> m_when;
};

// A plain HTTP server on loopback: whatever comes is kept and answered 400, in the clear.
class PlainHttpServer : public QTcpServer
{
public:
    PlainHttpServer()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    received += socket->readAll();
                    socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n"
                                  "Connection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
    }

    QString hostText() const { return QStringLiteral("localhost:%1").arg(serverPort()); }

    QByteArray received;
};

} // namespace

// The main window against a server that holds its requests or refuses the connection.
class NetworkWaitsTest : public QObject, protected FramorTest::JobServiceFixture
{
    Q_OBJECT

private:
    // The waits end after this long without data.
    static void shortWaits(int idleMs)
    {
        SendLimits limits;
        limits.idleMs = idleMs;
        SendLimits::setStandard(limits);
    }

private Q_SLOTS:
    void initTestCase() { startServer(); }

    void init() { beginTest(); }

    void cleanup()
    {
        SendLimits::setStandard(SendLimits());
        QCOMPARE(setSession(m_server->cookie(), server().hostText()), SessionProblem::None);
        endTest();
    }

    void heldRequest_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("spare"); // requests of the path that go through first
        QTest::addColumn<int>("held");
        QTest::addColumn<QStringList>("labels"); // first lines of the dialog; %1: the host
        QTest::addColumn<QStringList>("boxes");
        const QString noReply = QStringLiteral("\nNo reply from the server within 0.7 s");
        QTest::newRow("upload")
            << "save" << putJobPath << 0 << 2
            << QStringList{QStringLiteral("Saving job 6001 to %1\u2026 (attempt 1 of 2)"),
                           QStringLiteral("Saving job 6001 to %1\u2026 (attempt 2 of 2)")}
            << QStringList{saveFailed + noReply};
        // The save's check of the server's copy goes through; its verification is held.
        QTest::newRow("verification")
            << "save" << getJobPath << 1 << 1
            << QStringList{QStringLiteral("Verifying job 6001 on %1\u2026")}
            << QStringList{jobNetworkError + noReply,
                           "information: Saving / Verification Failed\nHolding Temp File!!!" +
                               noReply};
        QTest::newRow("check before the upload")
            << "save" << getJobPath << 0 << 1
            << QStringList{QStringLiteral("Checking job 6001 on %1\u2026")}
            << QStringList{saveFailed +
                           "\nThe job on the server could not be read to check it, so nothing "
                           "was sent." +
                           noReply};
        QTest::newRow("lock renewal")
            << "tick" << lockPath << 0 << 1
            << QStringList{QStringLiteral("Locking job 6001 on %1\u2026")}
            << QStringList{lockNetworkError + noReply, lockLost};
    }

    // A server that takes the request and never answers: the window repaints and names the
    // wait, takes no clicks, and the save or renewal ends as a failed one.
    void heldRequest()
    {
        QFETCH(QString, action);
        QFETCH(QString, path);
        QFETCH(int, spare);
        QFETCH(int, held);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, boxes);
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        Framor *window = framor.get();
        MessageRecorder recorder;
        currentJob()->jobname = QStringLiteral("Held up");
        const QByteArray current = JobWriter::toBytes(window->jobToXml());
        shortWaits(700);
        server().clearRecords();
        server().setFailure(path, Failure::NoReply, held, spare);

        EventCounter seen(window, [window] { return window->isWaiting(); });
        QStringList seenLabels;
        bool clicked = false;
        int ticks = 0;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            if (!window->isWaiting())
                return;
            ++ticks;
            // As an expose would.
            window->update();
            QProgressDialog *dialog = WaitProgress::dialog();
            if (!dialog || !dialog->isVisible())
                return;
            // The first line names the wait; an upload adds how much of it has gone.
            const QString first = dialog->labelText().section(u'\n', 0, 0);
            if (!seenLabels.contains(first))
                seenLabels << first;
            if (!clicked) {
                clicked = true;
                QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                                  window->rect().center());
            }
        });
        probe.start(50);
        QElapsedTimer waited;
        waited.start();
        if (action == QLatin1String("save"))
            QVERIFY(!window->saveJob());
        else
            tick(window);
        const qint64 waitedMs = waited.elapsed();
        probe.stop();

        QCOMPARE(recorder.summary(), boxes);
        // Alive the whole time, not only between the steps: at a third of the probe's pace at
        // least.
        QVERIFY2(ticks >= waitedMs / 150, qPrintable(QString::number(ticks)));
        QVERIFY2(seen.paints >= waitedMs / 150, qPrintable(QString::number(seen.paints)));
        for (const QString &label : std::as_const(labels))
            QVERIFY2(seenLabels.contains(label.arg(server().hostText())),
                     qPrintable(seenLabels.join(u'|')));
        QVERIFY(clicked);
        QCOMPARE(seen.presses, 0);
        QVERIFY(!WaitProgress::dialog());
        QVERIFY(!QGuiApplication::overrideCursor());
        // The recovery file holds the work: kept by the failed save, or written by the tick.
        QCOMPARE(readFile(window->crashFilePath()), current);
        QCOMPARE(server().requestCount(path), spare + held);
        // The check, and after each upload that had no reply the server's copy, still not ours.
        if (path == putJobPath)
            QCOMPARE(server().requestCount(getJobPath), 1 + held);
        if (spare == 0 && path == getJobPath)
            QCOMPARE(server().requestCount(putJobPath), 0);
        // We gave up on each; the server never answered.
        QTRY_VERIFY(server().records(path).last().closedBy != JobServer::ClosedBy::StillOpen);
        for (const JobServer::Record &record : server().records(path).mid(spare)) {
            QCOMPARE(record.status, 0);
            QVERIFY(record.closedBy == JobServer::ClosedBy::Client);
        }

        // Once the wait is over, the same click gets through.
        EventCounter after(window, [] { return true; });
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, window->rect().center());
        QVERIFY(after.presses > 0);
        closeWithoutSaving(window);
    }

    void refusedConnection_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("reason"); // "*": any, not empty
        QTest::newRow("wrong host certificate")
            << "wrong-host" << QSslError(QSslError::HostNameMismatch).errorString();
        QTest::newRow("untrusted certificate")
            << "untrusted"
            << QSslError(QSslError::UnableToGetLocalIssuerCertificate).errorString();
        QTest::newRow("plain HTTP") << "plain" << QStringLiteral("*");
    }

    // Refused every time, nothing of the job or the session sent, and the boxes say why.
    void refusedConnection()
    {
        QFETCH(QString, cause);
        QFETCH(QString, reason);
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        MessageRecorder recorder;
        currentJob()->jobname = QStringLiteral("Not sent");
        server().clearRecords();
        PlainHttpServer plain;
        if (cause == QLatin1String("plain")) {
            QCOMPARE(setSession(m_server->cookie(), plain.hostText()), SessionProblem::None);
        } else {
            QString basePath;
            QVERIFY(cause == QLatin1String("wrong-host")
                        ? m_server->makeWrongHostIdentity(&basePath)
                        : m_server->makeUntrustedIdentity(&basePath));
            QVERIFY(server().setIdentity(basePath));
        }

        QVERIFY(!framor->saveJob());
        tick(framor.get());
        QCOMPARE(setSession(m_server->cookie(), server().hostText()), SessionProblem::None);
        QVERIFY(server().useDefaultIdentity());

        // The save stops at the lock it takes first, and says why; then the tick's renewal.
        const QString why = reason == QLatin1String("*") ? QString() : reason;
        const QString any = reason == QLatin1String("*") ? reason : QString();
        const QString handshake = "\nSSL handshake failed: " + why + any;
        const QStringList expected{saveFailed +
                                       "\nExperienced network problems issue lock, so nothing "
                                       "was sent." +
                                       handshake,
                                   lockNetworkError + handshake, lockLost};
        const QStringList boxes = recorder.summary();
        QCOMPARE(prefixesMatched(boxes, expected), expected);
        // The same reason both times.
        QCOMPARE(boxes.at(0).section(u'\n', -1), boxes.at(1).section(u'\n', -1));
        QCOMPARE(server().requestCount(putJobPath), 0);
        QCOMPARE(server().requestCount(lockPath), 0);
        QVERIFY(!plain.received.contains("PHPSESSID"));
        QVERIFY(!plain.received.contains("upload_file"));
        QVERIFY(!plain.received.contains("Not sent"));
        // Kept, as the job is now: nothing was verified.
        QCOMPARE(readFile(framor->crashFilePath()), JobWriter::toBytes(framor->jobToXml()));
        closeWithoutSaving(framor.get());
    }

    // The catalogue chain's client: a held download ends in the standard idle limit, and says
    // so.
    void heldCatalogue()
    {
        QCOMPARE(setSession(m_server->cookie(), server().hostText()), SessionProblem::None);
        shortWaits(300);
        server().setFailure(cataloguePath, Failure::NoReply);
        CatalogueClient client(sessionHost());
        QSignalSpy done(&client, &CatalogueClient::done);
        PostHeader header(QStringLiteral("/getCatalog.php?filename=S100"));
        header.setRequest(QStringLiteral("GET"), QStringLiteral("/getCatalog.php?filename=S100"));
        header.addValue(QStringLiteral("Cookie"), sessionCookie());
        client.request(header);
        QVERIFY(done.wait(5000));
        QCOMPARE(done.first().first().toBool(), true);
        QCOMPARE(client.errorString(), QStringLiteral("No reply from the server within 0.3 s"));
    }
};

FRAMOR_TEST_MAIN(NetworkWaitsTest)
#include "tst_networkwaits.moc"
