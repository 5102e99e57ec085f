#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>

class PostHeader;
class QNetworkAccessManager;
class QNetworkReply;

// An asynchronous GET client for the catalogue chain, one request at a time, over TLS to a
// host (with an optional port). The request's header lines go out as raw headers, so a
// request naming its accepted encodings gets the body exactly as the server sent it.
// A reply whose status is not 200 counts as an error. Signals: requestFinished, then done.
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
    void finished();
    void fail(const QString &error);

    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QString m_host;
    quint16 m_port = 443;
    bool m_hostValid = false;
    int m_id = 0;
    int m_status = 0;
    int m_idleLimitMs = 0;
    QByteArray m_body;
    QString m_error;
};
