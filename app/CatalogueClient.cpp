/*
 * Sends a GET over HTTPS and reports how it ended through signals. request() clears the previous
 * result and starts the transfer; finished() stores body and status, then either reports success
 * or hands a message to fail(). The number, body, status and error are shared by successive
 * requests, so a result must be read before the next request starts.
 */
#include "app/CatalogueClient.h"

#include "app/HttpsSender.h"
#include "app/NetworkFailure.h"
#include "app/PostHeader.h"
#include "app/Session.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

// The manager makes these itself; the URL names the host.
bool managerOwns(const QString &key)
{
    for (const char *own : {"Host", "Connection", "Keep-Alive", "Content-Length"}) {
        if (key.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

CatalogueClient::CatalogueClient(const QString &host, QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    m_hostValid = splitHostPort(host, &m_host, &m_port);
    connect(m_manager, &QNetworkAccessManager::sslErrors, this,
            [this](QNetworkReply *, const QList<QSslError> &errors) { Q_EMIT sslErrors(errors); });
}

CatalogueClient::~CatalogueClient()
{
    if (m_reply) {
        // abort() emits finished() at once; still connected, it would send signals from an object
        // being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

int CatalogueClient::request(const PostHeader &header, int idleLimitMs)
{
    const int id = ++m_id;
    m_status = 0;
    m_body.clear();
    m_error.clear();
    // Only a negative limit selects the standard one; 0 goes through and switches the transfer
    // timeout off.
    m_idleLimitMs = idleLimitMs < 0 ? SendLimits::standard().idleMs : idleLimitMs;
    if (!m_hostValid || !header.isValid() || header.method() != QLatin1String("GET")) {
        // Reported from the event loop, as a network failure would be.
        const QString why = !header.isValid() ? header.errorString()
                                              : QStringLiteral("The server host is not valid.");
        // The caller thus holds the returned number before requestFinished carries it.
        QTimer::singleShot(0, this, [this, why] { fail(why); });
        return id;
    }

    const QString target = header.path();
    // "/a/b?x=1" is split into path "/a/b" and query "x=1"; left in the path, the question mark
    // would be percent-encoded.
    const qsizetype question = target.indexOf(QLatin1Char('?'));
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(m_host);
    if (m_port != 443)
        url.setPort(m_port);
    url.setPath(target.left(question < 0 ? target.size() : question), QUrl::StrictMode);
    if (question >= 0)
        url.setQuery(target.mid(question + 1), QUrl::StrictMode);

    QNetworkRequest request(url);
    for (const QPair<QString, QString> &line : header.values()) {
        if (!managerOwns(line.first))
            request.setRawHeader(line.first.toUtf8(), line.second.toUtf8());
    }
    // A redirect would carry the cookie elsewhere; it counts as a status other than 200.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // The timeout starts again whenever data moves, so it limits silence and not the length of the
    // whole transfer.
    request.setTransferTimeout(m_idleLimitMs);

    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &CatalogueClient::finished);
    return id;
}

void CatalogueClient::finished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // Cleared before any signal goes out, so a slot on done() can start the next request without
    // its reply being lost. The reply is still emitting finished(), hence deleteLater().
    m_reply = nullptr;
    reply->deleteLater();
    m_body = reply->readAll();
    // Without an HTTP response the attribute is empty and the status becomes 0.
    m_status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only the transfer timeout cancels a request of ours that is still wanted.
    if (reply->error() == QNetworkReply::OperationCanceledError ||
        reply->error() == QNetworkReply::TimeoutError) {
        fail(NetworkFailure::noReplyWithin(m_idleLimitMs));
        return;
    }
    // Qt reports 4xx and 5xx statuses as errors, so they end here; the check below catches others,
    // such as 204 or an unfollowed 302.
    if (reply->error() != QNetworkReply::NoError) {
        fail(NetworkFailure::ofReply(*reply));
        return;
    }
    if (m_status != 200) {
        fail(NetworkFailure::status(
            m_status, reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
        return;
    }
    Q_EMIT requestFinished(m_id, false);
    Q_EMIT done(false);
}

void CatalogueClient::fail(const QString &error)
{
    // Set before the signals, so that their slots can read errorString().
    m_error = error;
    Q_EMIT requestFinished(m_id, true);
    Q_EMIT done(true);
}
