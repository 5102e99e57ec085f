#pragma once

#include "server/HttpRequest.h"

#include <QByteArray>
#include <QObject>

class JobServer;
class QSslSocket;
class QTimer;

// One accepted connection: reads one request, sends its reply, closes.
class ServerConnection : public QObject
{
    Q_OBJECT
public:
    ServerConnection(QSslSocket *socket, JobServer *server, QObject *parent);
    ~ServerConnection() override;

    // Server shutting down: ends the record; the caller deletes the connection at once.
    void dropNow();
    // Handles the request held back until now and sends its reply.
    void handleHeld();

private:
    void readRequest();
    void handle(const HttpRequest &request);
    void sendReply();
    void sendNextChunk();
    void closeWhenWritten(bool abort);
    void finishIfWritten();
    void cutConnection();
    void ended();

    QSslSocket *m_socket;
    JobServer *m_server;
    QTimer *m_idle;
    QByteArray m_received;
    HttpRequest m_heldRequest;
    QByteArray m_bytes;
    QList<QByteArray> m_chunks;
    int m_spacingMs = 0;
    int m_record = -1;
    bool m_replied = false;
    bool m_keepOpen = false;
    bool m_drop = false;
    bool m_closing = false;
    bool m_abortWhenWritten = false;
    bool m_sawEncrypted = false;
    bool m_graceStarted = false;
    bool m_graceOver = false;
    bool m_ended = false;
};
