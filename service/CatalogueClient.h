#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QTimer>

class PostHeader;
class QSslSocket;
struct HttpReply;

// An asynchronous GET client for the catalogue chain, one request at a time, over TLS to a
// host (with an optional port). The request goes out exactly as the header writes it, its
// lines in their order and nothing added, so a request naming its accepted encodings gets the
// body exactly as the server sent it. A reply whose status is not 200 counts as an error.
// Signals: requestFinished, then done, always from the event loop.
class CatalogueClient : public QObject
{
    Q_OBJECT
public:
    explicit CatalogueClient(const QString &host, QObject *parent = nullptr);
    ~CatalogueClient() override;

    // Sends the request the header describes (its method must be GET); returns its number.
    // A reply that brings no data for idleLimitMs (by default the sender's standard idle
    // limit) ends as an error.
    int request(const PostHeader &header, int idleLimitMs = -1);

    // The body of the finished request.
    QByteArray readAll() const { return m_body; }
    QString errorString() const { return m_error; }
    int statusCode() const { return m_status; }

Q_SIGNALS:
    void requestFinished(int id, bool error);
    void done(bool error);
    // Only reported: the certificate is never accepted, so the request then fails.
    void sslErrors(const QList<QSslError> &errors);

private:
    void readReply();
    void connectionEnded();
    void socketError();
    void finish(const HttpReply &reply);
    void fail(const QString &error);
    void dropSocket();

    QSslSocket *m_socket = nullptr;
    QTimer m_idle;
    QByteArray m_requestBytes;
    QByteArray m_received;
    QString m_host;
    quint16 m_port = 443;
    bool m_hostValid = false;
    int m_id = 0;
    int m_status = 0;
    int m_idleLimitMs = 0;
    QByteArray m_body;
    QString m_error;
};
