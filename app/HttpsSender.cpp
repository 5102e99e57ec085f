#include "app/HttpsSender.h"

#include "app/HttpReply.h"
#include "app/Messages.h"
#include "app/PostHeader.h"
#include "app/Session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSslSocket>

namespace {

bool connectEncrypted(QSslSocket &socket, const QString &host, quint16 port, int waitMs)
{
    socket.connectToHostEncrypted(host, port, QIODevice::ReadWrite);
    QCoreApplication::processEvents();
    return socket.waitForEncrypted(waitMs);
}

} // namespace

QByteArray sendHttpsRequest(const PostHeader &request, bool *ok, HttpReply *reply,
                            const SendLimits &limits)
{
    bool dummy = false;
    bool &result = ok ? *ok : dummy;
    result = false;
    if (reply)
        *reply = HttpReply();

    QString host;
    quint16 port = 443;
    if (!request.isValid() || !splitHostPort(sessionHost(), &host, &port))
        return QByteArray();

    QSslSocket socket;
    if (!connectEncrypted(socket, host, port, limits.connectMs)) {
        socket.abort();
        if (!connectEncrypted(socket, host, port, limits.connectMs)) {
            const QString text = socket.errorString();
            socket.abort();
            Messages::warning(nullptr, QString(), text);
            return QByteArray();
        }
    }

    // The body goes out in small pieces: without this each piece after the first could wait
    // for the server's delayed acknowledgement (40 ms on Linux).
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QCoreApplication::processEvents();
    if (socket.write(request.toBytes()) <= 0)
        return QByteArray();
    const QByteArray body = request.body();
    qint64 sent = 0;
    while (sent < body.size()) {
        const qint64 accepted =
            socket.write(body.constData() + sent, qMin<qint64>(1024, body.size() - sent));
        // A socket that takes nothing or fails would hold us here for ever.
        if (accepted <= 0)
            return QByteArray();
        sent += accepted;
        QCoreApplication::processEvents();
    }

    const QDeadlineTimer drain(limits.drainMs);
    while (socket.bytesToWrite() > 0 && !drain.hasExpired()) {
        if (!socket.waitForBytesWritten(int(qMax<qint64>(1, drain.remainingTime()))))
            break;
    }

    // Read until the reply is whole by its own framing, the server closes, or data stops
    // coming for the idle limit.
    QByteArray received;
    HttpReply parts;
    for (;;) {
        received += socket.readAll();
        parts = splitReply(received);
        if (parts.headerFound && (!parts.valid || parts.complete))
            break;
        if (socket.state() != QAbstractSocket::ConnectedState)
            break;
        if (!socket.waitForReadyRead(limits.idleMs)) {
            received += socket.readAll();
            parts = splitReply(received);
            break;
        }
        QCoreApplication::processEvents();
    }

    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    QCoreApplication::processEvents();

    result = parts.valid && (parts.complete || parts.endsAtClose);
    if (reply)
        *reply = parts;
    return result ? parts.body : QByteArray();
}
