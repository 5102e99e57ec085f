#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QUrl;

// Waits in place for one GET on a network manager until the reply's finished signal, running
// events in short slices (see WaitProgress): timers and repaints go on meanwhile, user input
// does not reach the windows. One wait per manager at a time: a second one asked for while
// the first runs is refused at once.
class RequestWait
{
public:
    enum class Outcome { Finished, Busy };

    // The manager outlives the wait object.
    explicit RequestWait(QNetworkAccessManager *manager);
    ~RequestWait();
    RequestWait(const RequestWait &) = delete;
    RequestWait &operator=(const RequestWait &) = delete;

    bool isBusy() const { return m_busy; }

    // Sends the GET and waits until it finishes. A reply that brings no data for idleLimitMs
    // (by default the sender's standard idle limit) is aborted and so ends with an error. With
    // Busy no request was made and *reply is null; otherwise the caller owns *reply (deleteLater)
    // and checks its error itself.
    Outcome get(const QNetworkRequest &request, QNetworkReply **reply, int idleLimitMs = -1);
    // Why the last finished request failed, in words for a box; empty when it did not.
    QString failure() const { return m_failure; }

    // https://<sessionHost><path>?k=v&..., each value percent-encoded, with the raw header
    // Cookie = sessionCookie and the caller's further raw headers.
    static QNetworkRequest
    sessionRequest(const QString &path, const QList<QPair<QString, QString>> &query,
                   const QList<QPair<QByteArray, QByteArray>> &rawHeaders = {});
    static QUrl sessionUrl(const QString &path, const QList<QPair<QString, QString>> &query);

private:
    QNetworkAccessManager *m_manager;
    bool m_busy = false;
    QString m_failure;
};
