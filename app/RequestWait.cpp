/*
 * Turns an asynchronous GET into a call that returns when the reply has finished, and builds the
 * session's URLs and requests. A nested event loop does the waiting, so the rest of the program
 * keeps running, and a busy flag refuses a second wait on the same object.
 */
#include "app/RequestWait.h"

#include "app/PostHeader.h"
#include "app/Session.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

RequestWait::RequestWait(QNetworkAccessManager *manager)
    : m_manager(manager)
{
}

RequestWait::~RequestWait() = default;

RequestWait::Outcome RequestWait::get(const QNetworkRequest &request, QNetworkReply **reply,
                                      int idleLimitMs)
{
    *reply = nullptr;
    // Events run during the wait, so a second wait can be asked for from inside the first.
    if (m_busy)
        return Outcome::Busy;
    m_busy = true;

    QNetworkReply *pending = m_manager->get(request);
    // Code run by the loop may delete the reply; the guard then hands the caller null instead of a
    // dangling pointer.
    QPointer<QNetworkReply> guard(pending);
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(idleLimitMs);
    // A server that never answers must not hold start-up or closing for ever.
    QObject::connect(&idle, &QTimer::timeout, pending, &QNetworkReply::abort);
    // Progress restarts the timer, so the limit is on silence, not on the whole transfer. An abort
    // also emits finished, so the outcome is still Finished and the caller has to look at the
    // reply's error.
    QObject::connect(pending, &QNetworkReply::downloadProgress, &idle,
                     qOverload<>(&QTimer::start));
    QObject::connect(pending, &QNetworkReply::uploadProgress, &idle, qOverload<>(&QTimer::start));
    QObject::connect(pending, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished would not emit the signal again, and the loop would never
    // quit.
    if (!pending->isFinished()) {
        idle.start();
        loop.exec();
    }
    idle.stop();
    m_busy = false;
    *reply = guard.data();
    return Outcome::Finished;
}

QUrl RequestWait::sessionUrl(const QString &path, const QList<QPair<QString, QString>> &query)
{
    QString host;
    quint16 port = 443;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    // A host text that cannot be split leaves the URL without a host.
    if (splitHostPort(sessionHost(), &host, &port)) {
        url.setHost(host);
        if (port != 443)
            url.setPort(port);
    }
    url.setPath(path);
    QStringList pieces;
    for (const QPair<QString, QString> &pair : query)
        pieces << PostHeader::encodeQueryValue(pair.first) + QLatin1Char('=') +
                      PostHeader::encodeQueryValue(pair.second);
    if (!pieces.isEmpty())
        url.setQuery(pieces.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

QNetworkRequest RequestWait::sessionRequest(const QString &path,
                                            const QList<QPair<QString, QString>> &query,
                                            const QList<QPair<QByteArray, QByteArray>> &rawHeaders)
{
    QNetworkRequest request(sessionUrl(path, query));
    request.setRawHeader("Cookie", sessionCookie().toUtf8());
    // Runs after the cookie is set, so a "Cookie" entry among these headers replaces the
    // session's.
    for (const QPair<QByteArray, QByteArray> &header : rawHeaders)
        request.setRawHeader(header.first, header.second);
    return request;
}
