/*
 * Puts into words why an exchange with the server failed. Two functions judge an outcome, one from
 * a QNetworkReply and one from an HttpReply, and both give an empty string for success. The others
 * supply the sentences, or join a reason to a longer text.
 */
#include "service/NetworkFailure.h"

#include "service/HttpReply.h"
#include "core/Messages.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

QString seconds(int ms)
{
    // Dividing by 1000.0 keeps the fraction: 1500 gives "1.5", 30000 gives "30".
    return QString::number(ms / 1000.0);
}

} // namespace

namespace NetworkFailure {

QString noConnectionWithin(int ms)
{
    return QStringLiteral("No secure connection to the server within %1 s").arg(seconds(ms));
}

QString noReplyWithin(int ms)
{
    return QStringLiteral("No reply from the server within %1 s").arg(seconds(ms));
}

QString notSentWithin(int ms)
{
    return QStringLiteral("No more of the request went out for %1 s before it was all sent")
        .arg(seconds(ms));
}

QString stalledWithin(int ms)
{
    return QStringLiteral("The server's reply stopped for %1 s before it was whole")
        .arg(seconds(ms));
}

QString closedWithoutReply()
{
    return QStringLiteral("The server closed the connection without a reply");
}

QString cutOff()
{
    return QStringLiteral("The server closed the connection before its reply was whole");
}

QString notHttp()
{
    return QStringLiteral("The server's reply is not valid HTTP");
}

QString programEnding()
{
    return QStringLiteral("Framor is ending, so the exchange with the server was given up");
}

QString status(int code, const QString &reason)
{
    // The reason goes in last, so a "%1" in the server's words is not taken for a placeholder.
    // Without a reason, trimming drops the space left after the code.
    return QStringLiteral("The server answered %1 %2")
        .arg(code)
        .arg(Messages::excerpt(reason))
        .trimmed();
}

QString ofReply(const QNetworkReply &reply)
{
    if (reply.error() == QNetworkReply::NoError)
        return QString();
    // Invalid while no status has come, which tells a connection closed without a reply from one
    // cut off midway. The closed case is tested first, so a 500 cut short reads as cut off.
    const QVariant code = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply.error() == QNetworkReply::RemoteHostClosedError)
        return code.isValid() ? cutOff() : closedWithoutReply();
    // An error status: the status says more than the manager's text with the whole URL.
    if (code.isValid() && code.toInt() >= 400)
        return status(code.toInt(),
                      reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    // It names the request, and the server's words where it has them.
    return Messages::excerpt(reply.errorString());
}

QString ofSent(bool ok, const HttpReply &reply)
{
    if (!ok)
        return reply.failure;
    // Only 200 passes: even a 204 is reported as a failure.
    if (reply.status != 200)
        return status(reply.status, QString::fromLatin1(reply.reason));
    return QString();
}

QString withReason(const QString &text, const QString &reason)
{
    // An empty reason adds no stray line break.
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

} // namespace NetworkFailure
