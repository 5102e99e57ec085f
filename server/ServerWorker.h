#pragma once

#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>

class JobServer;
class QSslServer;

// Lives on the server's thread: owns the listening socket and the open connections.
class ServerWorker : public QObject
{
    Q_OBJECT
public:
    explicit ServerWorker(JobServer *server);

    bool listen(const QHostAddress &address, quint16 port, const QSslConfiguration &config,
                QString *error);
    void setConfiguration(const QSslConfiguration &config);
    quint16 port() const;
    // Stops listening and drops every connection at once.
    void close();

private:
    void takeConnections();

    JobServer *m_server;
    QSslServer *m_listener = nullptr;
};
