/*
 * Carries one TLS client from its first bytes to its end, driven by socket signals and timers.
 * Bytes gather until the parser calls the request complete or bad; the JobServer then supplies a
 * reply, which may be held, delayed, sent in chunks or cut off halfway. Closing is a separate
 * step: closeWhenWritten() sets m_closing, and finishIfWritten() acts only once the socket has no
 * bytes left to write. The ways out meet in ended(), which reports the record once and schedules
 * the deletion.
 */
#include "server/ServerConnection.h"

#include "server/HttpRequest.h"
#include "server/JobServer.h"

#include <QSslSocket>
#include <QTimer>

#include <sys/socket.h>

namespace {

// A client that sends nothing for this long loses its connection.
const int requestIdleMs = 30000;

} // namespace

ServerConnection::ServerConnection(QSslSocket *socket, JobServer *server, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_server(server)
    , m_idle(new QTimer(this))
{
    socket->setParent(this);
    connect(socket, &QSslSocket::readyRead, this, &ServerConnection::readRequest);
    connect(socket, &QSslSocket::disconnected, this, &ServerConnection::ended);
    connect(socket, &QSslSocket::bytesWritten, this, &ServerConnection::finishIfWritten);
    connect(socket, &QSslSocket::encryptedBytesWritten, this, &ServerConnection::finishIfWritten);
    m_idle->setSingleShot(true);
    m_idle->setInterval(requestIdleMs);
    connect(m_idle, &QTimer::timeout, this, [this] {
        // Set before the cut, so that ended() reports the close as the server's and not the
        // client's.
        m_closing = true;
        cutConnection();
    });
    m_idle->start();
    // Bytes that arrived before readyRead was connected raise no new signal, so one read is queued
    // for them.
    QTimer::singleShot(0, this, &ServerConnection::readRequest);
}

ServerConnection::~ServerConnection() = default;

void ServerConnection::dropNow()
{
    m_closing = true;
    ended();
}

void ServerConnection::cutConnection()
{
    // Cut below TLS, without a closing alert, as a failing network would. QSslSocket::abort()
    // here left queued work of the socket running on a freed TLS session; this way the socket
    // sees the end of the connection and winds itself down.
    const qintptr descriptor = m_socket->socketDescriptor();
    if (descriptor >= 0)
        ::shutdown(int(descriptor), SHUT_RDWR);
    else
        ended();
}

void ServerConnection::readRequest()
{
    // Read even when a reply is under way: what comes after the first request is drained and
    // dropped.
    const QByteArray data = m_socket->readAll();
    if (m_replied || m_ended)
        return;
    m_received += data;
    HttpRequest request;
    QString problem;
    const HttpRequest::State state = HttpRequest::parse(m_received, &request, &problem);
    if (state == HttpRequest::State::Incomplete) {
        m_idle->start();
        return;
    }
    m_idle->stop();
    m_replied = true;
    if (state == HttpRequest::State::Bad) {
        // Records the head with its blank line: if that starts at 50, 54 bytes; without one, the
        // first 200 at most.
        const int headEnd = m_received.indexOf("\r\n\r\n");
        m_record =
            m_server->recordBadRequest(m_received.left(headEnd < 0 ? 200 : headEnd + 4), 400);
        const QByteArray body = problem.toUtf8() + '\n';
        m_bytes = "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\n"
                  "Content-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        sendReply();
        return;
    }
    if (m_server->holdBack(request, this)) {
        m_heldRequest = request;
        return;
    }
    handle(request);
}

void ServerConnection::handleHeld()
{
    if (!m_ended)
        handle(m_heldRequest);
}

void ServerConnection::handle(const HttpRequest &request)
{
    const JobServer::Reply reply = m_server->process(request);
    // Kept before the hold check, so that ended() can name the record of a held request too.
    m_record = reply.record;
    // Held without a word until the client gives up.
    if (reply.hold)
        return;
    m_bytes = reply.bytes;
    m_chunks = reply.chunks;
    m_spacingMs = reply.spacingMs;
    m_keepOpen = reply.keepOpen;
    m_drop = reply.drop;
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, &ServerConnection::sendReply);
    else
        sendReply();
}

void ServerConnection::sendReply()
{
    if (m_ended)
        return;
    if (m_drop) {
        // Half the reply, rounded down but at least one byte: 101 bytes give 50, 1 gives 1. Chunks
        // and m_keepOpen play no part here.
        m_socket->write(m_bytes.left(qMax(1, int(m_bytes.size() / 2))));
        closeWhenWritten(true);
        return;
    }
    m_socket->write(m_bytes);
    if (!m_chunks.isEmpty()) {
        QTimer::singleShot(m_spacingMs, this, &ServerConnection::sendNextChunk);
        return;
    }
    if (m_keepOpen)
        QTimer::singleShot(m_server->keepOpenTime(), this, [this] { closeWhenWritten(false); });
    else
        closeWhenWritten(false);
}

void ServerConnection::sendNextChunk()
{
    if (m_ended)
        return;
    if (!m_chunks.isEmpty()) {
        m_socket->write(m_chunks.takeFirst());
        // Also set after the last chunk, so closing starts one spacing later: two chunks 10 ms
        // apart go out at 10 and 20, and the empty list is found at 30.
        QTimer::singleShot(m_spacingMs, this, &ServerConnection::sendNextChunk);
        return;
    }
    if (m_keepOpen)
        QTimer::singleShot(m_server->keepOpenTime(), this, [this] { closeWhenWritten(false); });
    else
        closeWhenWritten(false);
}

void ServerConnection::closeWhenWritten(bool abort)
{
    if (m_ended)
        return;
    m_closing = true;
    m_abortWhenWritten = abort;
    // Queued, because bytesWritten may not fire again when all is already written.
    QMetaObject::invokeMethod(this, &ServerConnection::finishIfWritten, Qt::QueuedConnection);
}

void ServerConnection::finishIfWritten()
{
    if (!m_closing || m_ended)
        return;
    if (m_socket->encryptedBytesToWrite() > 0)
        m_sawEncrypted = true;
    if (m_socket->bytesToWrite() > 0 || m_socket->encryptedBytesToWrite() > 0)
        return;
    if (m_abortWhenWritten) {
        // Both counts read 0 while the TLS layer still holds the encrypted bytes: cut once they
        // were seen waiting in the socket and are gone, or after a grace time.
        if (m_sawEncrypted || m_graceOver) {
            cutConnection();
        } else if (!m_graceStarted) {
            // Later calls must not start a second timer; the timer calls back itself, since no
            // further signal may come.
            m_graceStarted = true;
            QTimer::singleShot(100, this, [this] {
                m_graceOver = true;
                finishIfWritten();
            });
        }
    } else {
        m_socket->disconnectFromHost();
        // A socket already unconnected emits no disconnected signal, so ended() is called here; if
        // the signal did run it, m_ended makes the second call do nothing.
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            ended();
    }
}

void ServerConnection::ended()
{
    if (m_ended)
        return;
    m_ended = true;
    m_idle->stop();
    m_server->connectionEnded(m_record, m_closing ? JobServer::ClosedBy::Server
                                                  : JobServer::ClosedBy::Client);
    // Deferred, since this can run inside a signal of the socket, which is a child of this object.
    deleteLater();
}
