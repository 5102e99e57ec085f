#include "tests/support/ThrottlingProxy.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace FramorTest {
namespace {

// The system's receive buffer of each accepted connection, and the most the proxy holds read
// from it: together they are about all that is on the way past the client's own queue (some
// 40 KB). Smaller system buffers make loopback drop segments and stall for its retransmission
// timer.
constexpr int systemBufferBytes = 32 * 1024;
constexpr int proxyBufferBytes = 1024;
constexpr int pumpMs = 10;

// A loopback listening socket whose connections start with a small receive window; set after
// the handshake it would come too late.
int smallWindowListener()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int size = systemBufferBytes;
    const int one = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

struct ThrottlingProxy::Link
{
    QTcpSocket *client = nullptr;
    QTcpSocket *server = nullptr;
    qint64 forwarded = 0;
    double allowance = 0;
    bool buffering = false;
    // Buffering: what the client sent so far, where its latest burst after a pause began, and
    // how much is passed on at most (-1: all).
    qint64 received = 0;
    qint64 burstStart = 0;
    QElapsedTimer lastArrival;
    qint64 passOn = -1;
};

namespace {

// Bytes a client sends alone, long after its request, as it closes: its TLS closing alert.
constexpr qint64 closingBytes = 64;
constexpr int closingPauseMs = 500;

} // namespace

ThrottlingProxy::ThrottlingProxy(quint16 target)
    : m_target(target)
{
    moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        this, [this] { start(); }, Qt::BlockingQueuedConnection);
}

ThrottlingProxy::~ThrottlingProxy()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The sockets first: closing, they still call on their links.
            qDeleteAll(children());
            qDeleteAll(m_links);
            m_links.clear();
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QString ThrottlingProxy::hostText() const
{
    return QStringLiteral("localhost:%1").arg(m_port);
}

void ThrottlingProxy::holdConnections(int first, int count)
{
    m_holdFirst = first;
    m_holdCount = count;
}

void ThrottlingProxy::start()
{
    m_listener = new QTcpServer(this);
    const int fd = smallWindowListener();
    if (fd < 0 || !m_listener->setSocketDescriptor(fd))
        return;
    m_port = m_listener->serverPort();
    connect(m_listener, &QTcpServer::newConnection, this, &ThrottlingProxy::accept);
    m_pump = new QTimer(this);
    connect(m_pump, &QTimer::timeout, this, &ThrottlingProxy::pump);
    m_pump->start(pumpMs);
}

void ThrottlingProxy::accept()
{
    while (QTcpSocket *client = m_listener->nextPendingConnection()) {
        client->setParent(this);
        const bool buffering = m_buffering;
        // Qt would otherwise read all the system holds into memory at once, which is what a
        // buffer on the way does.
        client->setReadBufferSize(buffering ? 0 : proxyBufferBytes);
        const int number = ++m_connections;
        if (number >= m_holdFirst && number < m_holdFirst + m_holdCount)
            continue; // held open, never answered
        auto *link = new Link;
        link->client = client;
        link->server = new QTcpSocket(this);
        link->buffering = buffering;
        m_links << link;
        QTcpSocket *server = link->server;
        connect(server, &QTcpSocket::readyRead, client,
                [client, server] { client->write(server->readAll()); });
        connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        connect(client, &QTcpSocket::readyRead, server, [link] {
            const qint64 total = link->forwarded + link->client->bytesAvailable();
            if (total <= link->received)
                return;
            if (link->lastArrival.isValid() && link->lastArrival.elapsed() > closingPauseMs)
                link->burstStart = link->received;
            link->received = total;
            link->lastArrival.restart();
        });
        // What a buffer holds still goes on, and the server closes once it has answered. The
        // client's closing alert is not passed on: the in-process server's TLS socket fails on
        // one that comes in while it writes its reply.
        connect(client, &QTcpSocket::disconnected, server, [link] {
            if (!link->buffering)
                link->server->disconnectFromHost();
            else if (link->burstStart > 0 && link->received - link->burstStart <= closingBytes)
                link->passOn = link->burstStart;
        });
        server->connectToHost(QHostAddress::LocalHost, m_target);
    }
}

void ThrottlingProxy::pump()
{
    const double seconds = m_clock.isValid() ? m_clock.restart() / 1000.0 : pumpMs / 1000.0;
    if (!m_clock.isValid())
        m_clock.start();
    if (m_buffering) {
        pumpBuffered(seconds);
        return;
    }
    const int rate = m_rate;
    const qint64 stallAfter = m_stallAfter;
    for (Link *link : std::as_const(m_links)) {
        if (link->server->state() != QAbstractSocket::ConnectedState)
            continue;
        qint64 take = link->client->bytesAvailable();
        if (rate > 0) {
            // No bursts: what a pause saves up is at most a few pumps' worth.
            link->allowance = qMin(link->allowance + rate * seconds, rate * 0.05);
            take = qMin(take, qint64(link->allowance));
        }
        if (stallAfter >= 0)
            take = qMin(take, qMax(qint64(0), stallAfter - link->forwarded));
        if (take <= 0)
            continue;
        forward(link, take);
        link->allowance -= take;
    }
}

void ThrottlingProxy::pumpBuffered(double seconds)
{
    const int rate = m_rate;
    // A loaded machine that pumps late still keeps the rate.
    m_lineAllowance = rate > 0 ? qMin(m_lineAllowance + rate * seconds, rate * 0.25) : 0;
    for (Link *link : std::as_const(m_links)) {
        if (link->server->state() != QAbstractSocket::ConnectedState)
            continue;
        qint64 take = link->client->bytesAvailable();
        if (link->passOn >= 0)
            take = qMin(take, link->passOn - link->forwarded);
        if (rate > 0)
            take = qMin(take, qint64(m_lineAllowance));
        if (take > 0) {
            forward(link, take);
            m_lineAllowance -= take;
        }
        // The line is busy with this connection until its bytes are through.
        const bool through = link->passOn >= 0 && link->forwarded >= link->passOn;
        if (rate > 0 && !through && link->client->bytesAvailable() > 0)
            return;
    }
}

void ThrottlingProxy::forward(Link *link, qint64 bytes)
{
    const QByteArray data = link->client->read(bytes);
    link->server->write(data);
    link->forwarded += data.size();
    if (link->forwarded > m_mostForwarded)
        m_mostForwarded = link->forwarded;
}

} // namespace FramorTest
