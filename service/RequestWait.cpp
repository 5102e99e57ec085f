/*
 * Sends one GET at a time and turns its signals into flags that a waiting loop can read. start
 * sends the request and connects the reply to an idle timer, finish runs events until the reply
 * ends, is deleted or the program ends, and get does both in turn. m_busy spans the two halves, so
 * each start that sent something needs its finish before the next. The static functions build the
 * session's URLs and requests and touch none of this state.
 */
#include "service/RequestWait.h"

#include "service/HttpsSender.h"
#include "service/NetworkFailure.h"
#include "service/PostHeader.h"
#include "service/Session.h"
#include "core/ProgramEnd.h"
#include "core/WaitProgress.h"

#include <QCoreApplication>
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

RequestWait::~RequestWait()
{
    // Started and never waited for: nobody will read it.
    if (m_pending) {
        // abort can emit finished at once; the timer and the flag its handler sets still exist in
        // the destructor body.
        m_pending->abort();
        m_pending->deleteLater();
    }
}

RequestWait::Outcome RequestWait::get(const QNetworkRequest &request, QNetworkReply **reply,
                                      int idleLimitMs)
{
    *reply = nullptr;
    // Finished from start only means that the request went out; the waiting is done in finish.
    const Outcome started = start(request, idleLimitMs);
    if (started != Outcome::Finished)
        return started;
    finish(reply);
    return Outcome::Finished;
}

RequestWait::Outcome RequestWait::start(const QNetworkRequest &request, int idleLimitMs)
{
    // Events run during the wait, so a second wait can be asked for from inside the first.
    if (m_busy)
        return Outcome::Busy;
    if (ProgramEnd::begun())
        return Outcome::Ended;
    m_busy = true;

    m_failure.clear();
    // Only a negative limit stands for the standard one; 0 is taken as given.
    m_idleLimitMs = idleLimitMs < 0 ? SendLimits::standard().idleMs : idleLimitMs;
    QNetworkReply *pending = m_manager->get(request);
    m_pending = pending;
    // A reply that is finished already is noted here, so that finish need not wait for its signal.
    m_finished = pending->isFinished();
    m_timedOut = false;
    m_idle = std::make_unique<QTimer>();
    QTimer *idle = m_idle.get();
    idle->setSingleShot(true);
    idle->setInterval(m_idleLimitMs);
    // A server that never answers must not hold start-up or closing for ever.
    QObject::connect(idle, &QTimer::timeout, pending, [this, pending] {
        m_timedOut = true;
        pending->abort();
    });
    // Each progress signal restarts the timer, so the limit is on silence and not on the whole
    // transfer: with 30000 ms, a reply that brings data every 20 seconds is never cut off.
    QObject::connect(pending, &QNetworkReply::downloadProgress, idle, qOverload<>(&QTimer::start));
    QObject::connect(pending, &QNetworkReply::uploadProgress, idle, qOverload<>(&QTimer::start));
    QObject::connect(pending, &QNetworkReply::finished, idle, [this] { m_finished = true; });
    return Outcome::Finished;
}

void RequestWait::finish(QNetworkReply **reply)
{
    *reply = nullptr;
    if (!m_busy)
        return;
    // The idle time counts from here: whatever came before the wait is still queued.
    bool givenUp = false;
    if (!m_finished && m_pending) {
        m_idle->start();
        WaitProgress::runUntil([this] { return m_finished || !m_pending; });
        // Only the end of the program ends the wait before the reply: it goes unread.
        givenUp = !m_finished && m_pending;
        if (givenUp)
            m_pending->abort();
    }
    // Deleting the timer also drops the connections made in start, so later signals of the reply,
    // now the caller's, no longer reach this object.
    m_idle.reset();
    m_busy = false;
    *reply = m_pending.data();
    if (givenUp)
        m_failure = NetworkFailure::programEnding();
    else if (m_timedOut)
        m_failure = NetworkFailure::noReplyWithin(m_idleLimitMs);
    else if (m_pending)
        m_failure = NetworkFailure::ofReply(*m_pending);
    m_pending = nullptr;
}

bool RequestWait::hasAnswer()
{
    if (!m_busy)
        return false;
    // Calls queued from the network thread wait as MetaCall events on the reply; delivering them
    // can emit finished, which sets m_finished directly.
    if (!m_finished && m_pending)
        QCoreApplication::sendPostedEvents(m_pending, QEvent::MetaCall);
    return m_finished || !m_pending;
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
    // The pieces are encoded already, so strict mode keeps the parser from correcting them.
    // Without pairs no "?" is added.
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
    // setRawHeader replaces a header of the same name, so a caller's own Cookie header takes the
    // place of the session's.
    for (const QPair<QByteArray, QByteArray> &header : rawHeaders)
        request.setRawHeader(header.first, header.second);
    return request;
}
