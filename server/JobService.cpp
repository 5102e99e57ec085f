/*
 * Answers the job server's requests from files in one data directory, with sessions and job locks
 * held in memory. A request is meant to pass admit first, which checks path, method and session
 * cookie, and then handle, which picks the endpoint by path. Locking and saving are tied together:
 * setLockStatus records which session holds a job, and putJob stores an upload only while that
 * session still holds it. Reports work in a similar two steps, since getReportId makes a directory
 * for each id and uploadReport accepts only ids whose directory exists. The class does no thread
 * synchronisation itself, so calls must be serialised by the caller.
 */
#include "server/JobService.h"

#include "server/HttpRequest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace {

// Paths are compared whole and case-sensitively. A new endpoint needs its constant, an entry in
// endpoints(), a branch in handle and, if it takes POST, a place in admit's method test.
const QString lockPath = QStringLiteral("/addon/setLockStatus.php");
const QString catalogsPath = QStringLiteral("/getCatalogs.php");
const QString catalogueEndpoint = QStringLiteral("/getCatalog.php");
const QString getJobPath = QStringLiteral("/getJob.php");
const QString putJobPath = QStringLiteral("/putgzJob.php");
const QString inventoryEndpoint = QStringLiteral("/getInventory.php");
const QString reportIdPath = QStringLiteral("/getReportID.php");
const QString uploaderPath = QStringLiteral("/uploader.php");

const QByteArray octetStream = "application/octet-stream";
const QByteArray xmlType = "text/xml; charset=utf-8";

// An empty type leaves the plain text default of HttpResponse in place.
HttpResponse answer(int status, const QByteArray &body, const QByteArray &type = QByteArray())
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    if (!type.isEmpty())
        response.contentType = type;
    return response;
}

// A refused lock is still status 200; the client reads the outcome from the value element. The
// message goes into the XML unescaped, so it must not hold markup characters.
HttpResponse lockAnswer(bool granted, const QByteArray &message)
{
    return answer(200,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lockstatus><value>" +
                      QByteArray(granted ? "1" : "0") + "</value><Message>" + message +
                      "</Message></lockstatus>\n",
                  xmlType);
}

// When the file can't be opened, *data keeps what it held. getReportId relies on this: a missing
// counter leaves its array empty.
bool readFile(const QString &path, QByteArray *data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *data = file.readAll();
    return true;
}

// QSaveFile writes to a temporary file and commit puts it in place, so a failed write leaves the
// previous content untouched. The && chain skips commit after a short write, and the temporary
// file is then discarded.
bool writeFile(const QString &path, const QByteArray &data)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

// A report id as the client sends it back: digits, with the line break an answer may carry.
QString reportIdOf(QByteArray text)
{
    if (text.endsWith("\r\n"))
        text.chop(2);
    else if (text.endsWith('\n'))
        text.chop(1);
    // 18 digits is the longest run that fits a qint64 whatever the digits are. Just one line break
    // was removed above, so "42\r\n" gives "42", while "42\n\n" still holds a line feed and fails
    // the digit test.
    if (text.isEmpty() || text.size() > 18)
        return QString();
    for (const char c : text) {
        if (c < '0' || c > '9')
            return QString();
    }
    return QString::fromLatin1(text);
}

// A file name the uploader stores as it is: one path component of printable characters.
bool isStorableName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') ||
            c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace

JobService::JobService(const QString &dataDir)
    : m_dataDir(dataDir)
{
    m_clock.start();
}

void JobService::addSession(const QString &code)
{
    // An empty code is kept out because sessionOf returns an empty string to mean that no session
    // was found.
    if (!code.isEmpty())
        m_sessions.insert(code);
}

bool JobService::hasSession(const QString &code) const
{
    return m_sessions.contains(code);
}

// For "a=1; PHPSESSID=abc" the split gives "a=1" and " PHPSESSID=abc"; after trimming, the 10
// characters of the name and equals sign are cut off, leaving "abc". An unknown code doesn't end
// the search, so a later cookie can still match.
QString JobService::sessionOf(const HttpRequest &request) const
{
    for (const QPair<QByteArray, QByteArray> &line : request.headers) {
        if (line.first.compare("Cookie", Qt::CaseInsensitive) != 0)
            continue;
        const QList<QByteArray> cookies = line.second.split(';');
        for (const QByteArray &cookie : cookies) {
            const QByteArray c = cookie.trimmed();
            if (!c.startsWith("PHPSESSID="))
                continue;
            const QString code = QString::fromUtf8(c.mid(10));
            if (m_sessions.contains(code))
                return code;
        }
    }
    return QString();
}

// *refusal is written only when the result is false. The order decides the status: an unknown path
// gives 404 even without a session, and a wrong method gives 405 before the cookie is looked at.
bool JobService::admit(const HttpRequest &request, HttpResponse *refusal) const
{
    const bool posts = request.path == putJobPath || request.path == uploaderPath;
    if (!endpoints().contains(request.path)) {
        *refusal = answer(404, "Not Found\n");
        return false;
    }
    if (request.method != (posts ? "POST" : "GET")) {
        *refusal = answer(405, "Method Not Allowed\n");
        return false;
    }
    if (sessionOf(request).isEmpty()) {
        *refusal = answer(403, "Forbidden\n");
        return false;
    }
    return true;
}

// Expects a request that admit let through. With an empty session, setLockStatus would store a
// lock whose holder is empty, which lockHolder reports as free.
HttpResponse JobService::handle(const HttpRequest &request)
{
    const QString session = sessionOf(request);
    if (request.path == lockPath)
        return setLockStatus(request, session);
    if (request.path == catalogsPath)
        return getCatalogs();
    if (request.path == catalogueEndpoint)
        return getCatalog(request);
    if (request.path == getJobPath)
        return getJob(request);
    if (request.path == putJobPath)
        return putJob(request, session);
    if (request.path == inventoryEndpoint)
        return getInventory();
    if (request.path == reportIdPath)
        return getReportId(request);
    if (request.path == uploaderPath)
        return uploadReport(request);
    return answer(404, "Not Found\n");
}

HttpResponse JobService::lockRefusal(bool lockWanted)
{
    // The client tells the two refusals apart by the digit in the message; the words are for
    // the user.
    return lockAnswer(false,
                      lockWanted ? "1 Locked by another session" : "0 Locked by another session");
}

// A lapsed lock stays in the table and is merely treated as free, until a new lock replaces it or
// a release removes it. With the default timeout, a lock set at 1000 ms expires at 301000 and is
// already free at that very millisecond.
QString JobService::lockHolder(const QString &reference) const
{
    const auto it = m_locks.constFind(reference);
    if (it == m_locks.constEnd() || it->expiresAt <= now())
        return QString();
    return it->session;
}

HttpResponse JobService::setLockStatus(const HttpRequest &request, const QString &session)
{
    bool hasLock = false;
    bool hasJob = false;
    const QString flag = request.queryValue(QStringLiteral("lock"), &hasLock);
    const QString reference = request.queryValue(QStringLiteral("jid"), &hasJob);
    if (!hasLock || !hasJob || reference.isEmpty() ||
        (flag != QLatin1String("1") && flag != QLatin1String("0")))
        return answer(400, "lock must be 1 or 0 and jid must name a job\n");

    const bool wanted = flag == QLatin1String("1");
    const QString holder = lockHolder(reference);
    // Past this test the job is free or held by this session, so releasing a free job also
    // succeeds.
    if (!holder.isEmpty() && holder != session)
        return lockRefusal(wanted);
    if (wanted) {
        // Extending replaces the entry and counts the full timeout from now; it doesn't add to the
        // time left. A later setLockTimeout leaves this expiry as it is.
        m_locks.insert(reference, Lock{session, now() + m_lockTimeoutMs});
        return lockAnswer(true, holder.isEmpty() ? "Lock set" : "Lock extended");
    }
    m_locks.remove(reference);
    return lockAnswer(true, "Lock released");
}

HttpResponse JobService::getCatalogs()
{
    QByteArray list;
    if (!readFile(catalogueListPath(), &list))
        return answer(404, "no catalogue list\n");
    // The list is CR LF separated; a file edited with plain LF is served the same way.
    list.replace("\r\n", "\n");
    // Going through plain LF first matters: replacing LF directly would turn an existing CR LF
    // into CR CR LF.
    list.replace("\n", "\r\n");
    return answer(200, list);
}

HttpResponse JobService::getCatalog(const HttpRequest &request)
{
    bool present = false;
    const QString name = request.queryValue(QStringLiteral("filename"), &present);
    if (!present || name.isEmpty())
        return answer(400, "filename must name a catalogue\n");
    QByteArray data;
    if (!readFile(cataloguePath(name), &data))
        return answer(404, "no such catalogue\n");
    return answer(200, data, octetStream);
}

HttpResponse JobService::getJob(const HttpRequest &request)
{
    bool present = false;
    const QString reference = request.queryValue(QStringLiteral("jid"), &present);
    if (!present || reference.isEmpty())
        return answer(400, "jid must name a job\n");
    QByteArray data;
    if (!readFile(jobPath(reference), &data))
        return answer(404, "no such job\n");
    // Byte for byte as uploaded; no Content-Encoding, so no client unpacks it on the way.
    return answer(200, data, octetStream);
}

HttpResponse JobService::putJob(const HttpRequest &request, const QString &session)
{
    const FormPart *jid = request.part(QStringLiteral("jid"));
    const FormPart *file = request.part(QStringLiteral("upload_file"));
    if (!jid || !file || !file->isFile || jid->data.isEmpty())
        return answer(400, "the form needs jid and upload_file\n");
    const QString reference = QString::fromUtf8(jid->data);
    // Only the session that holds the lock now: a lock that lapsed while the upload came in
    // may have let another session save meanwhile.
    const QString holder = lockHolder(reference);
    // An upload neither extends nor releases the lock; the client does that through the lock
    // endpoint.
    if (holder.isEmpty())
        return answer(409, "the job is not locked by this session\n");
    if (holder != session)
        return answer(409, "the job is locked by another session\n");
    if (!writeFile(jobPath(reference), file->data))
        return answer(500, "the job could not be stored\n");
    return answer(200, "1");
}

HttpResponse JobService::getInventory()
{
    QByteArray data;
    // A missing inventory is answered as an empty stock list, not as an error.
    if (!readFile(inventoryPath(), &data))
        data = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<inventory><stock/></inventory>\n";
    return answer(200, data, xmlType);
}

HttpResponse JobService::getReportId(const HttpRequest &request)
{
    bool present = false;
    const QString job = request.queryValue(QStringLiteral("jid"), &present);
    bool isNumber = false;
    job.toLongLong(&isNumber);
    // The job number only has to parse as an integer; it isn't stored or looked up. Failures here
    // use status 200 with "-1" as the id.
    if (!present || !isNumber)
        return answer(200, "-1");

    const QString counterPath = QDir(m_dataDir).filePath(QStringLiteral("reports/last-id"));
    QByteArray last;
    readFile(counterPath, &last);
    // With no counter file the text is empty and converts to 0, so the first id is 1.
    const qint64 next = last.trimmed().toLongLong() + 1;
    const QByteArray id = QByteArray::number(next);
    // The counter is saved before the directory is made. If the directory fails, that number is
    // skipped and not handed out twice.
    if (!writeFile(counterPath, id) ||
        !QDir().mkpath(QDir(m_dataDir).filePath(QStringLiteral("reports/") +
                                                storageName(QString::fromLatin1(id)))))
        return answer(200, "-1");
    // The id is the whole body: no line end after it.
    return answer(200, id);
}

HttpResponse JobService::uploadReport(const HttpRequest &request)
{
    const FormPart *rid = request.part(QStringLiteral("rid"));
    const FormPart *type = request.part(QStringLiteral("rtype"));
    const FormPart *file = request.part(QStringLiteral("upload_file"));
    if (!rid || !type || !file || !file->isFile)
        return answer(400, "0");
    const QString id = reportIdOf(rid->data);
    const QString kind = QString::fromUtf8(type->data);
    if (kind != QLatin1String("Reports") && kind != QLatin1String("Drawings"))
        return answer(400, "0");
    if (!isStorableName(file->filename))
        return answer(400, "0");
    // The empty test must come first: without an id the path would be the reports directory
    // itself, which exists. The id is digits only here, so it can be joined to the path unencoded.
    if (id.isEmpty() ||
        !QFileInfo(QDir(m_dataDir).filePath(QStringLiteral("reports/") + id)).isDir())
        return answer(400, "0"); // not an id this server gave out
    if (!writeFile(reportPath(id, kind, file->filename), file->data))
        return answer(500, "0");
    return answer(200, "1");
}

// Makes the same directory getReportId would, which is what uploadReport looks for.
void JobService::registerReportId(const QByteArray &answer)
{
    const QString id = reportIdOf(answer);
    if (!id.isEmpty())
        QDir().mkpath(QDir(m_dataDir).filePath(QStringLiteral("reports/") + id));
}

QString JobService::jobPath(const QString &reference) const
{
    return QDir(m_dataDir).filePath(QStringLiteral("jobs/") + storageName(reference) +
                                    QStringLiteral(".gz"));
}

QString JobService::cataloguePath(const QString &name) const
{
    return QDir(m_dataDir).filePath(QStringLiteral("catalogs/") + storageName(name) +
                                    QStringLiteral(".sql.gz"));
}

QString JobService::catalogueListPath() const
{
    return QDir(m_dataDir).filePath(QStringLiteral("catalogs/list.txt"));
}

QString JobService::inventoryPath() const
{
    return QDir(m_dataDir).filePath(QStringLiteral("inventory.xml"));
}

QString JobService::reportPath(const QString &reportId, const QString &type,
                               const QString &filename) const
{
    // Uploads only store names that pass isStorableName, which stay as they are.
    const QString name = isStorableName(filename) ? filename : storageName(filename);
    // The three names are filled in by one arg call on purpose. Encoded names can contain text
    // such as "%2F", and chained calls could take its "%2" for a place marker.
    return QDir(m_dataDir).filePath(QStringLiteral("reports/%1/%2/%3.pdf")
                                        .arg(storageName(reportId), storageName(type), name));
}

// Slashes are encoded as well: "A/7.1" becomes "A%2F7%2E1", a single path component.
QString JobService::storageName(const QString &text)
{
    // Dots are encoded too, so that ".." cannot name a parent directory.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArray(), "."));
}

QStringList JobService::endpoints()
{
    return {lockPath,   catalogsPath,      catalogueEndpoint, getJobPath,
            putJobPath, inventoryEndpoint, reportIdPath,      uploaderPath};
}
