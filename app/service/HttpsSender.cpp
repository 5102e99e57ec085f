#include "app/service/HttpsSender.h"

#include "app/service/HttpReply.h"
#include "app/service/NetworkFailure.h"
#include "app/service/PostHeader.h"
#include "app/service/Session.h"
#include "core/WaitProgress.h"

#include <QDeadlineTimer>
#include <QSslSocket>

namespace {

SendLimits &standardLimits()
{
    static SendLimits limits;
    return limits;
}

bool connectEncrypted(QSslSocket &socket, const QString &host, quint16 port, int waitMs,
                      QString *why)
{
    socket.connectToHostEncrypted(host, port, QIODevice::ReadWrite);
    WaitProgress::processEvents();
    const bool settled = WaitProgress::runUntil(
        [&] {
            return socket.isEncrypted() || socket.state() == QAbstractSocket::UnconnectedState;
        },
        QDeadlineTimer(waitMs));
    if (socket.isEncrypted())
        return true;
    *why = settled ? socket.errorString() : NetworkFailure::noConnectionWithin(waitMs);
    return false;
}

// Two attempts before the exchange is given up.
bool connectTwice(QSslSocket &socket, const QString &host, quint16 port, int waitMs, QString *why)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (connectEncrypted(socket, host, port, waitMs, why))
            return true;
        socket.abort();
    }
    return false;
}

bool connected(const QSslSocket &socket)
{
    return socket.state() == QAbstractSocket::ConnectedState;
}

// The head at once, then the body in small pieces; false with the reason when the socket
// takes no more.
bool writeRequest(QSslSocket &socket, const PostHeader &request, int drainMs, QString *why)
{
    // The body goes out in small pieces: without this each piece after the first could wait
    // for the server's delayed acknowledgement (40 ms on Linux).
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    WaitProgress::processEvents();
    if (socket.write(request.toBytes()) <= 0) {
        *why = socket.errorString();
        return false;
    }
    const QByteArray body = request.body();
    qint64 sent = 0;
    while (sent < body.size()) {
        const qint64 accepted =
            socket.write(body.constData() + sent, qMin<qint64>(1024, body.size() - sent));
        // A socket that takes nothing or fails would hold us here for ever.
        if (accepted <= 0) {
            *why = socket.errorString();
            return false;
        }
        sent += accepted;
        WaitProgress::processEvents();
    }
    // The outcome is not examined: the reply decides.
    WaitProgress::runUntil([&] { return socket.bytesToWrite() == 0 || !connected(socket); },
                           QDeadlineTimer(drainMs));
    return true;
}

// Reads until the reply is whole by its own framing, the server closes, or data stops coming
// for the idle limit.
HttpReply readReply(QSslSocket &socket, int idleMs, QByteArray *received, bool *timedOut)
{
    HttpReply parts;
    *timedOut = false;
    for (;;) {
        *received += socket.readAll();
        parts = splitReply(*received);
        if (parts.headerFound && (!parts.valid || parts.complete))
            return parts;
        if (!connected(socket))
            return parts;
        if (!WaitProgress::runUntil(
                [&] { return socket.bytesAvailable() > 0 || !connected(socket); },
                QDeadlineTimer(idleMs))) {
            *timedOut = true;
            *received += socket.readAll();
            return splitReply(*received);
        }
    }
}

void closeConnection(QSslSocket &socket)
{
    socket.disconnectFromHost();
    WaitProgress::runUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; },
                           QDeadlineTimer(1000));
    WaitProgress::processEvents();
}

// Why a read that ended this way gave no usable reply.
QString readFailure(const QByteArray &received, const HttpReply &parts, bool timedOut, int idleMs)
{
    if (received.isEmpty())
        return timedOut ? NetworkFailure::noReplyWithin(idleMs)
                        : NetworkFailure::closedWithoutReply();
    if (parts.headerFound && !parts.valid)
        return NetworkFailure::notHttp();
    return timedOut ? NetworkFailure::stalledWithin(idleMs) : NetworkFailure::cutOff();
}

} // namespace

SendLimits SendLimits::standard()
{
    return standardLimits();
}

void SendLimits::setStandard(const SendLimits &limits)
{
    standardLimits() = limits;
}

QByteArray sendHttpsRequest(const PostHeader &request, bool *ok, HttpReply *reply)
{
    return sendHttpsRequest(request, ok, reply, SendLimits::standard());
}

QByteArray sendHttpsRequest(const PostHeader &request, bool *ok, HttpReply *reply,
                            const SendLimits &limits)
{
    bool dummy = false;
    bool &result = ok ? *ok : dummy;
    result = false;
    HttpReply parts;
    const auto fail = [&](const QString &why) {
        parts.failure = why;
        if (reply)
            *reply = parts;
        return QByteArray();
    };
    if (reply)
        *reply = HttpReply();

    QString host;
    quint16 port = 443;
    if (!request.isValid())
        return fail(request.errorString());
    if (!splitHostPort(sessionHost(), &host, &port))
        return fail(QStringLiteral("The server host is not valid"));

    QSslSocket socket;
    QString why;
    if (!connectTwice(socket, host, port, limits.connectMs, &why)) {
        parts.notConnected = true;
        return fail(why);
    }
    if (!writeRequest(socket, request, limits.drainMs, &why))
        return fail(why);
    QByteArray received;
    bool timedOut = false;
    parts = readReply(socket, limits.idleMs, &received, &timedOut);
    closeConnection(socket);

    result = parts.valid && (parts.complete || parts.endsAtClose);
    if (!result)
        return fail(readFailure(received, parts, timedOut, limits.idleMs));
    if (reply)
        *reply = parts;
    return parts.body;
}
