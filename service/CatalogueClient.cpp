#include "service/CatalogueClient.h"

#include "service/HttpReply.h"
#include "service/HttpsSender.h"
#include "service/NetworkFailure.h"
#include "service/PostHeader.h"
#include "service/Session.h"
#include "service/SharedTlsContext.h"

#include <QSslSocket>

CatalogueClient::CatalogueClient(const QString &host, QObject *parent)
    : QObject(parent)
{
    m_hostValid = splitHostPort(host, &m_host, &m_port);
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this,
            [this] { fail(NetworkFailure::noReplyWithin(m_idle.interval())); });
}

CatalogueClient::~CatalogueClient()
{
    // Torn down here, while we still are a CatalogueClient: a closing socket signals.
    if (m_socket) {
        m_socket->disconnect(this);
        delete m_socket;
    }
}

int CatalogueClient::request(const PostHeader &header, int idleLimitMs)
{
    const int id = ++m_id;
    dropSocket();
    m_status = 0;
    m_body.clear();
    m_error.clear();
    m_received.clear();
    m_idleLimitMs = idleLimitMs < 0 ? SendLimits::standard().idleMs : idleLimitMs;
    if (!m_hostValid || !header.isValid() || header.method() != QLatin1String("GET")) {
        // Reported from the event loop, as a network failure would be.
        const QString why = !header.isValid() ? header.errorString()
                                              : QStringLiteral("The server host is not valid.");
        QTimer::singleShot(0, this, [this, why] { fail(why); });
        return id;
    }

    // Our own socket rather than a network manager: a manager puts its own Host line first,
    // adds lines of its own and may speak HTTP/2, where the connection lines do not exist.
    m_requestBytes = header.toBytes();
    m_socket = new QSslSocket(this);
    connect(m_socket, &QSslSocket::encrypted, this, [this] {
        SharedTlsContext::keep(*m_socket);
        m_idle.start();
        m_socket->write(m_requestBytes);
    });
    connect(m_socket, &QSslSocket::sslErrors, this,
            [this](const QList<QSslError> &errors) { Q_EMIT sslErrors(errors); });
    connect(m_socket, &QIODevice::readyRead, this, &CatalogueClient::readReply);
    connect(m_socket, &QAbstractSocket::disconnected, this, &CatalogueClient::connectionEnded);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &CatalogueClient::socketError);
    m_idle.setInterval(m_idleLimitMs);
    m_idle.start();
    // The certificate store the other requests built, rather than one more of our own.
    SharedTlsContext::prepare(*m_socket);
    m_socket->connectToHostEncrypted(m_host, m_port);
    return id;
}

void CatalogueClient::readReply()
{
    if (!m_socket)
        return;
    m_idle.start();
    m_received += m_socket->readAll();
    const HttpReply reply = splitReply(m_received);
    if (!reply.headerFound)
        return;
    if (!reply.valid)
        fail(NetworkFailure::notHttp());
    else if (reply.complete)
        finish(reply);
}

void CatalogueClient::connectionEnded()
{
    if (!m_socket)
        return;
    m_received += m_socket->readAll();
    const HttpReply reply = splitReply(m_received);
    if (reply.valid && (reply.complete || reply.endsAtClose))
        finish(reply);
    else if (m_received.isEmpty())
        fail(NetworkFailure::closedWithoutReply());
    else
        fail(NetworkFailure::cutOff());
}

void CatalogueClient::socketError()
{
    if (!m_socket)
        return;
    // The server closes after each reply: whether that was too early, the reply tells.
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        connectionEnded();
    else if (m_socket->error() == QAbstractSocket::SslHandshakeFailedError)
        // In the words the job requests' boxes use for the same certificate.
        fail(QStringLiteral("SSL handshake failed: ") + m_socket->errorString());
    else
        fail(m_socket->errorString());
}

void CatalogueClient::finish(const HttpReply &reply)
{
    dropSocket();
    m_status = reply.status;
    m_body = reply.body;
    if (m_status != 200) {
        // A redirect too: it would carry the cookie elsewhere.
        fail(NetworkFailure::status(m_status, QString::fromLatin1(reply.reason)));
        return;
    }
    Q_EMIT requestFinished(m_id, false);
    Q_EMIT done(false);
}

void CatalogueClient::fail(const QString &error)
{
    dropSocket();
    m_error = error;
    Q_EMIT requestFinished(m_id, true);
    Q_EMIT done(true);
}

void CatalogueClient::dropSocket()
{
    m_idle.stop();
    if (!m_socket)
        return;
    // Often called from the socket's own signals: it goes once they have returned.
    m_socket->disconnect(this);
    m_socket->deleteLater();
    m_socket = nullptr;
}
