/*
 * Turns accepted TLS sockets into ServerConnection objects and takes them all down on close.
 * m_listener is null before a successful listen() and after close(), and the other methods test
 * it, so port() then gives 0 and setConfiguration() does nothing. The connections are children of
 * this worker, which is how close() finds them without a list of its own.
 */
#include "server/ServerWorker.h"

#include "server/JobServer.h"
#include "server/ServerConnection.h"

#include <QSslServer>
#include <QSslSocket>

ServerWorker::ServerWorker(JobServer *server)
    : m_server(server)
{
}

bool ServerWorker::listen(const QHostAddress &address, quint16 port,
                          const QSslConfiguration &config, QString *error)
{
    m_listener = new QSslServer(this);
    m_listener->setSslConfiguration(config);
    connect(m_listener, &QSslServer::pendingConnectionAvailable, this,
            &ServerWorker::takeConnections);
    connect(m_listener, &QSslServer::startedEncryptionHandshake, this,
            [this] { m_server->countHandshake(); });
    if (!m_listener->listen(address, port)) {
        *error = m_listener->errorString();
        delete m_listener;
        m_listener = nullptr;
        return false;
    }
    return true;
}

void ServerWorker::setConfiguration(const QSslConfiguration &config)
{
    if (m_listener)
        m_listener->setSslConfiguration(config);
}

quint16 ServerWorker::port() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

void ServerWorker::close()
{
    if (m_listener)
        m_listener->close();
    const QList<ServerConnection *> connections = findChildren<ServerConnection *>();
    for (ServerConnection *connection : connections)
        connection->dropNow();
    // dropNow() leaves a deferred deletion pending; deleting now removes that event, so nothing is
    // freed twice.
    qDeleteAll(connections);
    delete m_listener;
    m_listener = nullptr;
}

void ServerWorker::takeConnections()
{
    // One signal may stand for several waiting sockets.
    while (m_listener && m_listener->hasPendingConnections()) {
        auto *socket = qobject_cast<QSslSocket *>(m_listener->nextPendingConnection());
        if (socket)
            new ServerConnection(socket, m_server, this);
    }
}
