#include "service/HttpsSender.h"

#include "service/HttpReply.h"
#include "service/NetworkFailure.h"
#include "service/PostHeader.h"
#include "service/Session.h"
#include "core/ProgramEnd.h"
#include "service/SharedTlsContext.h"
#include "core/WaitProgress.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLocale>
#include <QSslSocket>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

namespace {

SendLimits &standardLimits()
{
    static SendLimits limits;
    return limits;
}

bool connectEncrypted(QSslSocket &socket, const QString &host, quint16 port, int waitMs,
                      QString *why)
{
    SharedTlsContext::prepare(socket);
    socket.connectToHostEncrypted(host, port, QIODevice::ReadWrite);
    WaitProgress::processEvents();
    const bool settled = WaitProgress::runUntil(
        [&] {
            return socket.isEncrypted() || socket.state() == QAbstractSocket::UnconnectedState;
        },
        QDeadlineTimer(waitMs));
    SharedTlsContext::keep(socket);
    if (socket.isEncrypted())
        return true;
    *why = settled ? socket.errorString() : NetworkFailure::noConnectionWithin(waitMs);
    return false;
}

// Two attempts before the exchange is given up.
bool connectTwice(QSslSocket &socket, const QString &host, quint16 port, int waitMs, QString *why)
{
    for (int attempt = 0; attempt < 2 && !ProgramEnd::begun(); ++attempt) {
        if (connectEncrypted(socket, host, port, waitMs, why))
            return true;
        socket.abort();
    }
    if (ProgramEnd::begun())
        *why = NetworkFailure::programEnding();
    return false;
}

bool connected(const QSslSocket &socket)
{
    return socket.state() == QAbstractSocket::ConnectedState;
}

// What the request still has to send: in the socket, waiting for encryption or written out, and
// in the system's queue, where TCP counts it until the other end has taken it.
qint64 unsentBytes(const QSslSocket &socket)
{
    qint64 unsent = socket.bytesToWrite() + socket.encryptedBytesToWrite();
#ifdef Q_OS_LINUX
    int queued = 0;
    if (::ioctl(int(socket.socketDescriptor()), SIOCOUTQ, &queued) == 0 && queued > 0)
        unsent += queued;
#endif
    return unsent;
}

QString sizeText(qint64 bytes)
{
    return QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

// The head at once, then the body in small pieces; false with the reason when the socket
// takes no more.
bool writeRequest(QSslSocket &socket, const QByteArray &head, const QByteArray &body, QString *why)
{
    // The body goes out in small pieces: without this each piece after the first could wait
    // for the server's delayed acknowledgement (40 ms on Linux).
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    WaitProgress::processEvents();
    if (socket.write(head) <= 0) {
        *why = socket.errorString();
        return false;
    }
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
        if (ProgramEnd::begun()) {
            *why = NetworkFailure::programEnding();
            return false;
        }
    }
    return true;
}

// The wait's bar and a line under its text: how much of the request has gone.
void showProgress(qint64 requestBytes, qint64 unsent, QString *shown)
{
    // The system's count holds a little of TLS's own framing: never more than all of it.
    const qint64 gone = qBound(qint64(0), requestBytes - unsent, requestBytes);
    const QString detail =
        unsent > 0
            ? QStringLiteral("%1 of %2 sent").arg(sizeText(gone), sizeText(requestBytes))
            : QStringLiteral("All %1 sent, waiting for the reply").arg(sizeText(requestBytes));
    if (detail == *shown)
        return;
    WaitProgress::setProgress(gone, requestBytes, detail);
    *shown = detail;
}

enum class Stall { None, Sending, Replying, Ending };

// Sends what is written and reads the reply until it is whole by its own framing or the server
// closes. Only a stall ends it early: no byte of the request leaving for the drain limit, or,
// once all of it has left, no byte of the reply coming for the idle limit. A slow link that
// keeps moving is waited for however long it takes, unless the program begins to end.
HttpReply exchange(QSslSocket &socket, qint64 requestBytes, bool hasBody, const SendLimits &limits,
                   QByteArray *received, Stall *stall)
{
    HttpReply parts;
    *stall = Stall::None;
    // Counted as it goes, since a connection that has closed tells no more.
    const auto taken = [&](HttpReply reply, qint64 unsentNow) {
        reply.requestSent = unsentNow <= 0;
        return reply;
    };
    qint64 unsent = unsentBytes(socket);
    qint64 receivedBytes = 0;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    QString shownDetail;
    for (;;) {
        *received += socket.readAll();
        parts = splitReply(*received);
        // A reply is under way: the server has read the request.
        if (parts.headerFound && (!parts.valid || parts.complete))
            return taken(parts, 0);
        if (!connected(socket))
            return taken(parts, parts.headerFound ? 0 : unsent);
        const qint64 nowUnsent = unsentBytes(socket);
        if (nowUnsent < unsent || received->size() > receivedBytes)
            sinceProgress.restart();
        unsent = qMin(unsent, nowUnsent);
        receivedBytes = received->size();

        // Only an upload has enough to go for this to tell the user anything.
        if (hasBody)
            showProgress(requestBytes, unsent, &shownDetail);

        const int limitMs = unsent > 0 ? limits.drainMs : limits.idleMs;
        const qint64 leftMs = limitMs - sinceProgress.elapsed();
        if (leftMs <= 0 || ProgramEnd::begun()) {
            *stall = ProgramEnd::begun() ? Stall::Ending
                     : unsent > 0        ? Stall::Sending
                                         : Stall::Replying;
            *received += socket.readAll();
            return taken(splitReply(*received), unsent);
        }
        // Bytes leaving the system's queue raise no event: the wait's slices look in on them.
        WaitProgress::runUntil(
            [&] {
                return socket.bytesAvailable() > 0 || !connected(socket) ||
                       (unsent > 0 && unsentBytes(socket) < unsent);
            },
            QDeadlineTimer(leftMs));
    }
}

void closeConnection(QSslSocket &socket)
{
    socket.disconnectFromHost();
    WaitProgress::runUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; },
                           QDeadlineTimer(1000));
    WaitProgress::processEvents();
}

// Why an exchange that ended this way gave no usable reply.
QString readFailure(const QByteArray &received, const HttpReply &parts, Stall stall,
                    const SendLimits &limits)
{
    if (stall == Stall::Ending)
        return NetworkFailure::programEnding();
    if (stall == Stall::Sending)
        return NetworkFailure::notSentWithin(limits.drainMs);
    const bool timedOut = stall == Stall::Replying;
    if (received.isEmpty())
        return timedOut ? NetworkFailure::noReplyWithin(limits.idleMs)
                        : NetworkFailure::closedWithoutReply();
    if (parts.headerFound && !parts.valid)
        return NetworkFailure::notHttp();
    return timedOut ? NetworkFailure::stalledWithin(limits.idleMs) : NetworkFailure::cutOff();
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
    if (ProgramEnd::begun())
        return fail(NetworkFailure::programEnding());

    QSslSocket socket;
    QString why;
    if (!connectTwice(socket, host, port, limits.connectMs, &why)) {
        parts.notConnected = true;
        return fail(why);
    }
    const QByteArray head = request.toBytes();
    const QByteArray body = request.body();
    if (!writeRequest(socket, head, body, &why))
        return fail(why);
    QByteArray received;
    Stall stall = Stall::None;
    parts =
        exchange(socket, head.size() + body.size(), !body.isEmpty(), limits, &received, &stall);
    closeConnection(socket);

    result = parts.valid && (parts.complete || parts.endsAtClose);
    if (!result)
        return fail(readFailure(received, parts, stall, limits));
    if (reply)
        *reply = parts;
    return parts.body;
}
