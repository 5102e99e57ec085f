#pragma once

#include <QString>

class QNetworkReply;
struct HttpReply;

// Why an exchange with the job server failed, in the words the boxes add as their last line.
namespace NetworkFailure {

QString noConnectionWithin(int ms);
QString noReplyWithin(int ms);
QString notSentWithin(int ms);
QString stalledWithin(int ms);
QString closedWithoutReply();
QString cutOff();
QString notHttp();
// The program began to end (a signal) while it waited, or before it would have sent.
QString programEnding();
// "The server answered 500 Internal Server Error".
QString status(int code, const QString &reason);

// The reason a finished reply of a network manager failed; empty when it did not.
QString ofReply(const QNetworkReply &reply);

// The reason a call of the sender failed or did not get status 200; empty when it did.
QString ofSent(bool ok, const HttpReply &reply);

// The box text: the text, then the reason on a line of its own when there is one.
QString withReason(const QString &text, const QString &reason);

} // namespace NetworkFailure
