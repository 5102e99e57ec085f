#include "app/service/HttpsSender.h"

#include "app/service/HttpReply.h"
#include "app/service/NetworkFailure.h"
#include "app/service/PostHeader.h"
#include "app/service/Session.h"
#include "core/Messages.h"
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

bool connected(const QSslSocket &socket)
{
    return socket.state() == QAbstractSocket::ConnectedState;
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
    if (!connectEncrypted(socket, host, port, limits.connectMs, &why)) {
        socket.abort();
        if (!connectEncrypted(socket, host, port, limits.connectMs, &why)) {
            socket.abort();
            Messages::warning(nullptr, QString(), why);
            return fail(why);
        }
    }

    // The body goes out in small pieces: without this each piece after the first could wait
    // for the server's delayed acknowledgement (40 ms on Linux).
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    WaitProgress::processEvents();
    if (socket.write(request.toBytes()) <= 0)
        return fail(socket.errorString());
    const QByteArray body = request.body();
    qint64 sent = 0;
    while (sent < body.size()) {
        const qint64 accepted =
            socket.write(body.constData() + sent, qMin<qint64>(1024, body.size() - sent));
        // A socket that takes nothing or fails would hold us here for ever.
        if (accepted <= 0)
            return fail(socket.errorString());
        sent += accepted;
        WaitProgress::processEvents();
    }

    // The outcome is not examined: the reply decides.
    WaitProgress::runUntil([&] { return socket.bytesToWrite() == 0 || !connected(socket); },
                           QDeadlineTimer(limits.drainMs));

    // Read until the reply is whole by its own framing, the server closes, or data stops
    // coming for the idle limit.
    QByteArray received;
    bool timedOut = false;
    for (;;) {
        received += socket.readAll();
        parts = splitReply(received);
        if (parts.headerFound && (!parts.valid || parts.complete))
            break;
        if (!connected(socket))
            break;
        if (!WaitProgress::runUntil(
                [&] { return socket.bytesAvailable() > 0 || !connected(socket); },
                QDeadlineTimer(limits.idleMs))) {
            timedOut = true;
            received += socket.readAll();
            parts = splitReply(received);
            break;
        }
    }

    socket.disconnectFromHost();
    WaitProgress::runUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; },
                           QDeadlineTimer(1000));
    WaitProgress::processEvents();

    result = parts.valid && (parts.complete || parts.endsAtClose);
    if (!result)
        return fail(readFailure(received, parts, timedOut, limits.idleMs));
    if (reply)
        *reply = parts;
    return parts.body;
}
