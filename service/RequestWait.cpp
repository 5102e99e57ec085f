#include "service/RequestWait.h"

#include "service/HttpsSender.h"
#include "service/NetworkFailure.h"
#include "service/PostHeader.h"
#include "service/Session.h"
#include "core/WaitProgress.h"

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

    m_failure.clear();
    if (idleLimitMs < 0)
        idleLimitMs = SendLimits::standard().idleMs;
    QNetworkReply *pending = m_manager->get(request);
    QPointer<QNetworkReply> guard(pending);
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(idleLimitMs);
    bool finished = pending->isFinished();
    bool timedOut = false;
    // A server that never answers must not hold start-up or closing for ever.
    QObject::connect(&idle, &QTimer::timeout, pending, [pending, &timedOut] {
        timedOut = true;
        pending->abort();
    });
    QObject::connect(pending, &QNetworkReply::downloadProgress, &idle,
                     qOverload<>(&QTimer::start));
    QObject::connect(pending, &QNetworkReply::uploadProgress, &idle, qOverload<>(&QTimer::start));
    QObject::connect(pending, &QNetworkReply::finished, &idle, [&finished] { finished = true; });
    if (!finished) {
        idle.start();
        WaitProgress::runUntil([&] { return finished || !guard; });
    }
    idle.stop();
    m_busy = false;
    *reply = guard.data();
    if (timedOut)
        m_failure = NetworkFailure::noReplyWithin(idleLimitMs);
    else if (guard)
        m_failure = NetworkFailure::ofReply(*guard);
    return Outcome::Finished;
}

QUrl RequestWait::sessionUrl(const QString &path, const QList<QPair<QString, QString>> &query)
{
    QString host;
    quint16 port = 443;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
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
    for (const QPair<QByteArray, QByteArray> &header : rawHeaders)
        request.setRawHeader(header.first, header.second);
    return request;
}
