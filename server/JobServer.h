#pragma once

#include "server/HttpRequest.h"

#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <memory>

class JobService;
class QThread;
class ServerConnection;
class ServerWorker;

// The local job server: the endpoints of JobService over HTTPS (QSslServer) on a thread of its
// own. Every reply carries Content-Length and the connection is closed after it. Requests are
// recorded, and each endpoint can be told to fail in a given way for its next N requests.
// All public functions may be called from any thread.
class JobServer : public QObject
{
    Q_OBJECT
public:
    enum class Failure {
        RefuseLock,        // lock endpoint: value 0 with Message "1" (set/extend) or "0" (release)
        ServerError,       // HTTP 500, nothing done
        DropMidReply,      // the request is served, but the connection drops half way through
        SlowReply,         // the reply comes after slowReplyDelay()
        CorruptGzip,       // a catalogue or job is served as damaged gzip; an uploaded job is
                           // stored so, and the upload answered as if it were whole
        WrongVerifyBytes,  // a job is served with one byte of its content changed; an uploaded
                           // job is stored so, and the upload answered as if it were whole
        NoReportId,        // the report id is "-1"
        DropUnserved,      // nothing is done and the connection drops half way through a reply
        GivenAnswer,       // status 200 with the body given to setAnswer, nothing done
        KeepOpen,          // the connection stays open after a whole reply (sender tests only)
        Chunked,           // the reply is sent chunked, without Content-Length (sender tests only)
        NoReply,           // nothing is done and nothing sent; the connection stays open until the
                           // client closes it
        Trickle,           // the reply goes out a few bytes at a time (see setTrickle)
        HoldUntilReleased, // the request is read whole and then held, not yet handled, until
                           // releaseHeld()
    };

    enum class ClosedBy { StillOpen, Client, Server };

    struct Record
    {
        HttpRequest request;
        QString session; // empty when the cookie named no session
        int status = 0;  // 0 when no reply was made (a request that never completed)
        QList<Failure> failures;
        ClosedBy closedBy = ClosedBy::StillOpen;
    };

    // Makes the data directory's CA and localhost certificate when they are missing.
    explicit JobServer(const QString &dataDir, QObject *parent = nullptr);
    ~JobServer() override;

    QString dataDir() const;
    // The PEM file of the CA that signs the server's default certificate.
    QString caCertificatePath() const;

    // Listens on the address (loopback unless told otherwise); port 0 picks a free one.
    bool start(quint16 port = 0, QString *error = nullptr,
               const QHostAddress &address = QHostAddress::LocalHost);
    void stop();
    bool isRunning() const;
    quint16 port() const;
    // "localhost:<port>", what sessionHost is set to for this server.
    QString hostText() const;

    // Another certificate for the connections that follow (tests: a wrong host, another CA).
    bool setIdentity(const QString &basePath, QString *error = nullptr);
    // Back to the data directory's localhost certificate.
    bool useDefaultIdentity(QString *error = nullptr);

    void addSession(const QString &code);
    void setLockTimeout(qint64 ms);
    // Moves the server's clock on by `ms`, as if that much time had passed: locks lapse.
    void advanceClock(qint64 ms);
    QString lockHolder(const QString &reference) const;

    // The next `count` requests to the endpoint path, after the first `spare` of them, fail in
    // that way; modes add up.
    void setFailure(const QString &path, Failure failure, int count = 1, int spare = 0);
    // The same with GivenAnswer: those requests are answered `body` with status 200. A report
    // id answer that reads as an id (digits, then at most a line break) is also given out.
    // Together with ServerError, the error reply carries that body.
    void setAnswer(const QString &path, const QByteArray &body, int count = 1, int spare = 0);
    void clearFailures();
    void setSlowReplyDelay(int ms);
    int slowReplyDelay() const;
    // How long a KeepOpen connection is held unless the client closes it first.
    void setKeepOpenTime(int ms);
    // A Trickle reply: `bytes` bytes every `everyMs`.
    void setTrickle(int bytes, int everyMs);
    // Requests held by HoldUntilReleased, read whole and not yet handled.
    int heldCount() const;
    // Handles the held requests now, in the order they came, and sends their replies.
    void releaseHeld();

    // TLS handshakes begun, failed ones included.
    int handshakeCount() const;

    QList<Record> records() const;
    QList<Record> records(const QString &path) const;
    int requestCount(const QString &path) const;
    void clearRecords();

    // The data directory's stores.
    QByteArray storedJob(const QString &reference, bool *found = nullptr) const;
    bool storeJob(const QString &reference, const QByteArray &data);
    bool storeCatalogueList(const QByteArray &list);
    bool storeCatalogue(const QString &name, const QByteArray &gzipData);
    bool storeInventory(const QByteArray &xml);
    QByteArray storedReport(const QString &reportId, const QString &type, const QString &filename,
                            bool *found = nullptr) const;

private:
    friend class ServerConnection;
    friend class ServerWorker;

    // What a connection sends for one request.
    struct Reply
    {
        QByteArray bytes;         // status line, header and body as they go out
        QList<QByteArray> chunks; // the pieces sent one after another, after `bytes`
        int spacingMs = 0;        // between the pieces
        int delayMs = 0;
        bool keepOpen = false;
        bool drop = false;
        bool hold = false;
        int record = -1;
    };

    Reply process(const HttpRequest &request);
    // True when the request is to be held (HoldUntilReleased): the connection is kept among
    // the held ones until releaseHeld.
    bool holdBack(const HttpRequest &request, ServerConnection *connection);
    int recordBadRequest(const QByteArray &head, int status);
    void connectionEnded(int record, ClosedBy closedBy);
    void countHandshake();
    int keepOpenTime() const;
    bool applyIdentity(const QString &basePath, QString *error);

    mutable QMutex m_mutex;
    std::unique_ptr<JobService> m_service;
    QList<Record> m_records;
    int m_recordBase = 0; // records cleared so far, so that connections find their own
    struct PlannedFailure
    {
        QString path;
        Failure failure;
        int count = 0;
        int spare = 0;
        QByteArray answer;
    };
    QList<PlannedFailure> m_failures;
    QList<QPointer<ServerConnection>> m_held;
    int m_slowDelayMs = 2000;
    int m_keepOpenMs = 60000;
    int m_trickleBytes = 8;
    int m_trickleMs = 200;
    int m_handshakes = 0;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QString m_setupError;

    QThread *m_thread = nullptr;
    ServerWorker *m_worker = nullptr;
    quint16 m_port = 0;
};
