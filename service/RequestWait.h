#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;
class QUrl;

// Waits in place for one GET on a network manager until the reply's finished signal, running
// events in short slices (see WaitProgress): timers and repaints go on meanwhile, user input
// does not reach the windows. One request per wait at a time: a second one asked for while
// the first runs is refused at once. Waits may share a manager, each with its own request.
class RequestWait
{
public:
    // Ended: the program is ending (ProgramEnd), and nothing was sent.
    enum class Outcome { Finished, Busy, Ended };

    // The manager outlives the wait object.
    explicit RequestWait(QNetworkAccessManager *manager);
    ~RequestWait();
    RequestWait(const RequestWait &) = delete;
    RequestWait &operator=(const RequestWait &) = delete;

    bool isBusy() const { return m_busy; }

    // Sends the GET and waits until it finishes. A reply that brings no data for idleLimitMs
    // (by default the sender's standard idle limit) is aborted and so ends with an error, as is
    // one still under way when the program begins to end. With Busy or Ended no request was
    // made and *reply is null; otherwise the caller owns *reply (deleteLater) and checks its
    // error itself.
    Outcome get(const QNetworkRequest &request, QNetworkReply **reply, int idleLimitMs = -1);
    // get() in two halves, so that other work can go on while the network thread sends the
    // request: start sends it (Busy, Ended: nothing was sent, and no finish follows), finish
    // waits for it as get() does. The wait stays busy from start to finish.
    Outcome start(const QNetworkRequest &request, int idleLimitMs = -1);
    void finish(QNetworkReply **reply);
    // Whether the started request has its whole answer, so that finish would not wait. It takes
    // in what the network thread has brought for the reply, and runs no other event.
    bool hasAnswer();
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
    // The started request.
    QPointer<QNetworkReply> m_pending;
    std::unique_ptr<QTimer> m_idle;
    int m_idleLimitMs = 0;
    bool m_finished = false;
    bool m_timedOut = false;
};
