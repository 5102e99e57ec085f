#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

struct HttpRequest;

// What the server answers; always sent with Content-Length.
struct HttpResponse
{
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray body;
};

// The endpoints of the job server over its data directory, without any networking:
//   catalogs/list.txt            the catalogue list (version line, then "name<TAB>date" lines)
//   catalogs/<name>.sql.gz       one catalogue, gzip SQL
//   jobs/<reference>.gz          a job as uploaded
//   inventory.xml                the inventory
//   reports/<id>/<type>/<name>.pdf  uploaded report files; reports/last-id the last id given
// Names taken from requests are percent-encoded for the file system (storageName), so an
// ordinary name keeps its form and none can leave its directory.
class JobService
{
public:
    explicit JobService(const QString &dataDir);

    QString dataDir() const { return m_dataDir; }

    void addSession(const QString &code);
    bool hasSession(const QString &code) const;
    // A lock not renewed within this time is free again.
    void setLockTimeout(qint64 ms) { m_lockTimeoutMs = ms; }
    // Moves the service's clock on, as if that much time had passed (tests: a lock lapses).
    void advanceClock(qint64 ms) { m_clockOffset += ms; }

    // The session code the request's cookie names, empty when none is known.
    QString sessionOf(const HttpRequest &request) const;

    // Refusals that come before any endpoint work: unknown path (404), wrong method (405),
    // no or wrong session cookie (403). True when the request may go on.
    bool admit(const HttpRequest &request, HttpResponse *refusal) const;

    // The endpoint's answer for an admitted request.
    HttpResponse handle(const HttpRequest &request);

    // The lock refusal answer for a lock request, as the server gives it when it says no.
    static HttpResponse lockRefusal(bool lockWanted);

    // The session holding the job's lock, empty when it is free or expired.
    QString lockHolder(const QString &reference) const;

    QString jobPath(const QString &reference) const;
    QString cataloguePath(const QString &name) const;
    QString catalogueListPath() const;
    QString inventoryPath() const;
    QString reportPath(const QString &reportId, const QString &type,
                       const QString &filename) const;

    // Takes a report id that an answer hands out (digits, then at most one line break) as one
    // given out, so that uploads under it are stored; other text is ignored.
    void registerReportId(const QByteArray &answer);

    static QString storageName(const QString &text);
    static QStringList endpoints();

private:
    struct Lock
    {
        QString session;
        qint64 expiresAt = 0;
    };

    HttpResponse setLockStatus(const HttpRequest &request, const QString &session);
    HttpResponse getCatalogs();
    HttpResponse getCatalog(const HttpRequest &request);
    HttpResponse getJob(const HttpRequest &request);
    HttpResponse putJob(const HttpRequest &request, const QString &session);
    HttpResponse getInventory();
    HttpResponse getReportId(const HttpRequest &request);
    HttpResponse uploadReport(const HttpRequest &request);

    qint64 now() const { return m_clock.elapsed() + m_clockOffset; }

    QString m_dataDir;
    QSet<QString> m_sessions;
    QHash<QString, Lock> m_locks;
    qint64 m_lockTimeoutMs = 300000;
    QElapsedTimer m_clock;
    qint64 m_clockOffset = 0;
};
