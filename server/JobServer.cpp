/*
 * Runs a TLS job server on a thread of its own and lets its owner plan failures for chosen paths
 * and look up what was received. A request may first be kept back by holdBack; process then has
 * JobService answer it, bends the answer as the plans say, records it and returns a Reply with the
 * bytes and their timing. One mutex guards the plans, records, held connections and timing
 * settings. start, stop, applyIdentity and releaseHeld wait for work done on the server thread, so
 * they must not be called from that thread and do not hold the mutex while waiting.
 */
#include "server/JobServer.h"

#include "service/Gzip.h"
#include "server/Certificates.h"
#include "server/JobService.h"
#include "server/ServerConnection.h"
#include "server/ServerWorker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QThread>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 500:
        return "Internal Server Error";
    }
    // A status outside the list still needs some text here; clients go by the number.
    return "Status";
}

// Damaged past the gzip header, so that inflating it fails.
QByteArray corruptGzip(const QByteArray &data)
{
    QByteArray damaged = data;
    // The first 10 bytes, the size of a gzip header without optional fields, stay as they are and
    // each later byte is inverted. Of 12 bytes, numbers 10 and 11 change.
    for (int i = qMin(10, int(damaged.size())); i < damaged.size(); ++i)
        damaged[i] = char(~damaged[i]);
    // Nothing was inverted in data this short, so stray bytes are added to make it differ from the
    // input.
    if (damaged.size() <= 10)
        damaged += "\x01\x02\x03";
    return damaged;
}

// The same job with one byte of its content changed, still valid gzip.
QByteArray changeOneByte(const QByteArray &data)
{
    QByteArray content;
    QString error;
    // Packing the changed content again gives a checksum that fits it, so unpacking succeeds and
    // only a comparison of the content shows the difference.
    if (gzipDecompress(data, &content, &error) && !content.isEmpty()) {
        const int middle = int(content.size() / 2);
        // An 'x' in the middle becomes 'y', so the byte changes whatever it was: "axb" turns into
        // "ayb".
        content[middle] = content[middle] == 'x' ? 'y' : 'x';
        return gzipCompress(content);
    }
    // Data that is not gzip, or whose content is empty, has the lowest bit of its last byte
    // flipped instead.
    QByteArray changed = data;
    if (changed.isEmpty())
        return QByteArray("x");
    changed[changed.size() - 1] = char(changed.back() ^ 0x01);
    return changed;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves the old file whole and a reader does not meet half a file.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

// found, which may be null, tells a file that cannot be opened from an empty one, as both give
// empty bytes.
QByteArray readFile(const QString &path, bool *found)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (found)
        *found = opened;
    return opened ? file.readAll() : QByteArray();
}

} // namespace

JobServer::JobServer(const QString &dataDir, QObject *parent)
    : QObject(parent)
    , m_service(std::make_unique<JobService>(QDir(dataDir).absolutePath()))
{
    // A constructor has no return value, so a failure is kept in m_setupError, and start refuses
    // to run and reports it.
    QString error;
    if (!Certificates::ensureServerFiles(m_service->dataDir(), &error) ||
        !Certificates::load(Certificates::serverBasePath(m_service->dataDir()), &m_certificate,
                            &m_key, &error))
        m_setupError = error;
}

JobServer::~JobServer()
{
    // The worker was given a pointer to this object, so its thread has to end before the members
    // go.
    stop();
}

QString JobServer::dataDir() const
{
    return m_service->dataDir();
}

QString JobServer::caCertificatePath() const
{
    return Certificates::caBasePath(dataDir()) + QStringLiteral(".pem");
}

bool JobServer::start(quint16 port, QString *error, const QHostAddress &address)
{
    QString problem;
    // A running server is left as it is: the call fails, and the thread, worker and port stay.
    if (m_thread) {
        problem = QStringLiteral("the server is already running");
    } else if (!m_setupError.isEmpty()) {
        problem = m_setupError;
    } else {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        {
            // The mutex covers only the copying of the identity and is free again before the
            // blocking call below.
            QMutexLocker locker(&m_mutex);
            config.setLocalCertificate(m_certificate);
            config.setPrivateKey(m_key);
        }
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("jobserver"));
        m_worker = new ServerWorker(this);
        // Moved before any call is invoked on it, so that those calls run on the server thread.
        m_worker->moveToThread(m_thread);
        m_thread->start();
        bool listening = false;
        // The blocking connection waits until the lambda has run, which keeps its references to
        // locals valid and settles problem and m_port before they are read.
        QMetaObject::invokeMethod(
            m_worker,
            [&] {
                listening = m_worker->listen(address, port, config, &problem);
                m_port = m_worker->port();
            },
            Qt::BlockingQueuedConnection);
        // Takes the thread and worker down again, so that start can be tried once more, perhaps
        // with another port.
        if (!listening)
            stop();
    }
    if (error)
        *error = problem;
    // Success is judged by the text alone, so a failed listen has to leave one in problem.
    return problem.isEmpty();
}

// Does nothing when no thread runs, so it may be called repeatedly; a failed start and the
// destructor use it too.
void JobServer::stop()
{
    if (!m_thread)
        return;
    // Closing happens on the server thread, where the worker lives, and so needs its event loop
    // still running; quit comes after it.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_worker->close(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    // Only after wait has returned can nothing on that thread be using the worker, which makes it
    // possible to delete it from here.
    m_thread->wait();
    delete m_worker;
    m_worker = nullptr;
    delete m_thread;
    m_thread = nullptr;
    m_port = 0;
}

bool JobServer::isRunning() const
{
    return m_thread != nullptr;
}

quint16 JobServer::port() const
{
    return m_port;
}

QString JobServer::hostText() const
{
    return QStringLiteral("localhost:%1").arg(m_port);
}

// Lets error be null, which applyIdentity and Certificates::load do not allow.
bool JobServer::setIdentity(const QString &basePath, QString *error)
{
    QString problem;
    const bool ok = applyIdentity(basePath, &problem);
    if (error)
        *error = problem;
    return ok;
}

bool JobServer::useDefaultIdentity(QString *error)
{
    return setIdentity(Certificates::serverBasePath(dataDir()), error);
}

bool JobServer::applyIdentity(const QString &basePath, QString *error)
{
    QSslCertificate certificate;
    QSslKey key;
    // Loading comes first, so a pair that cannot be read leaves the present identity in use.
    if (!Certificates::load(basePath, &certificate, &key, error))
        return false;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate);
    config.setPrivateKey(key);
    {
        // The stored pair serves the next start, while the call below hands it to a worker that
        // already runs. The mutex is released in between: a server thread waiting for it could not
        // carry out that call.
        QMutexLocker locker(&m_mutex);
        m_certificate = certificate;
        m_key = key;
    }
    if (m_thread) {
        QMetaObject::invokeMethod(
            m_worker, [&] { m_worker->setConfiguration(config); }, Qt::BlockingQueuedConnection);
    }
    return true;
}

void JobServer::addSession(const QString &code)
{
    // The service is also used by process, so even a plain call passed on to it takes the mutex.
    QMutexLocker locker(&m_mutex);
    m_service->addSession(code);
}

void JobServer::setLockTimeout(qint64 ms)
{
    QMutexLocker locker(&m_mutex);
    m_service->setLockTimeout(ms);
}

void JobServer::advanceClock(qint64 ms)
{
    QMutexLocker locker(&m_mutex);
    m_service->advanceClock(ms);
}

QString JobServer::lockHolder(const QString &reference) const
{
    QMutexLocker locker(&m_mutex);
    return m_service->lockHolder(reference);
}

void JobServer::setFailure(const QString &path, Failure failure, int count, int spare)
{
    // spare is the number of matching requests let through first, count the number hit after that.
    // With spare 1 and count 2 the first passes, the second and third are hit and the fourth
    // passes. A count of 0 or less plans nothing, and a negative spare is taken as 0.
    QMutexLocker locker(&m_mutex);
    if (count > 0)
        m_failures.append(PlannedFailure{path, failure, count, qMax(0, spare), QByteArray()});
}

void JobServer::setAnswer(const QString &path, const QByteArray &body, int count, int spare)
{
    // Goes into the same list as the other failures, so it is counted down alike and can combine
    // with them on one request.
    QMutexLocker locker(&m_mutex);
    if (count > 0)
        m_failures.append(PlannedFailure{path, Failure::GivenAnswer, count, qMax(0, spare), body});
}

void JobServer::clearFailures()
{
    QMutexLocker locker(&m_mutex);
    m_failures.clear();
}

void JobServer::setSlowReplyDelay(int ms)
{
    QMutexLocker locker(&m_mutex);
    m_slowDelayMs = ms;
}

int JobServer::slowReplyDelay() const
{
    QMutexLocker locker(&m_mutex);
    return m_slowDelayMs;
}

void JobServer::setKeepOpenTime(int ms)
{
    QMutexLocker locker(&m_mutex);
    m_keepOpenMs = ms;
}

void JobServer::setTrickle(int bytes, int everyMs)
{
    QMutexLocker locker(&m_mutex);
    // process steps through a reply by this number, and a step of 0 would not end.
    m_trickleBytes = qMax(1, bytes);
    m_trickleMs = qMax(1, everyMs);
}

int JobServer::heldCount() const
{
    QMutexLocker locker(&m_mutex);
    int held = 0;
    // A QPointer turns null when its connection is deleted, so connections that have gone are not
    // counted although their entries remain.
    for (const QPointer<ServerConnection> &connection : m_held)
        held += connection ? 1 : 0;
    return held;
}

void JobServer::releaseHeld()
{
    QList<QPointer<ServerConnection>> held;
    {
        QMutexLocker locker(&m_mutex);
        // The swap empties the list under the mutex and leaves the connections to a local copy, so
        // they can be handled without holding it; process needs the same mutex, which is not
        // recursive.
        held.swap(m_held);
    }
    if (!m_worker)
        return;
    QMetaObject::invokeMethod(
        m_worker,
        [&held] {
            for (const QPointer<ServerConnection> &connection : held) {
                // Tested on the server thread right before use, since a connection may have been
                // deleted after it was held.
                if (connection)
                    connection->handleHeld();
            }
        },
        Qt::BlockingQueuedConnection);
}

// True means the request is to wait until releaseHeld. Only HoldUntilReleased entries are looked
// at; process counts down the others and skips these, so no entry is counted twice.
bool JobServer::holdBack(const HttpRequest &request, ServerConnection *connection)
{
    QMutexLocker locker(&m_mutex);
    for (int i = 0; i < m_failures.size(); ++i) {
        PlannedFailure &entry = m_failures[i];
        if (entry.path != request.path || entry.failure != Failure::HoldUntilReleased)
            continue;
        if (entry.spare > 0) {
            --entry.spare;
            // A spared entry does not end the search: a later one for the same path may still hold
            // the request.
            continue;
        }
        // entry is a reference into the list and is void after removeAt; the method returns
        // without using it again.
        if (--entry.count == 0)
            m_failures.removeAt(i);
        m_held.append(connection);
        return true;
    }
    return false;
}

int JobServer::keepOpenTime() const
{
    QMutexLocker locker(&m_mutex);
    return m_keepOpenMs;
}

QList<JobServer::Record> JobServer::records() const
{
    QMutexLocker locker(&m_mutex);
    // A copy, so the caller can go through it while the server thread adds more.
    return m_records;
}

QList<JobServer::Record> JobServer::records(const QString &path) const
{
    QMutexLocker locker(&m_mutex);
    QList<Record> matching;
    for (const Record &record : m_records) {
        if (record.request.path == path)
            matching.append(record);
    }
    return matching;
}

int JobServer::requestCount(const QString &path) const
{
    // Takes no lock of its own: records does, and locking the mutex twice on one thread would
    // block for good.
    return int(records(path).size());
}

void JobServer::clearRecords()
{
    QMutexLocker locker(&m_mutex);
    // Record numbers run on over a clear, so one handed out earlier cannot hit a new record. After
    // 3 records are cleared the next is number 3, and a late connectionEnded(1) works out -2 and
    // is ignored.
    m_recordBase += int(m_records.size());
    m_records.clear();
}

QByteArray JobServer::storedJob(const QString &reference, bool *found) const
{
    return readFile(m_service->jobPath(reference), found);
}

bool JobServer::storeJob(const QString &reference, const QByteArray &data)
{
    return writeFile(m_service->jobPath(reference), data);
}

bool JobServer::storeCatalogueList(const QByteArray &list)
{
    return writeFile(m_service->catalogueListPath(), list);
}

bool JobServer::storeCatalogue(const QString &name, const QByteArray &gzipData)
{
    return writeFile(m_service->cataloguePath(name), gzipData);
}

bool JobServer::storeInventory(const QByteArray &xml)
{
    return writeFile(m_service->inventoryPath(), xml);
}

QByteArray JobServer::storedReport(const QString &reportId, const QString &type,
                                   const QString &filename, bool *found) const
{
    return readFile(m_service->reportPath(reportId, type, filename), found);
}

JobServer::Reply JobServer::process(const HttpRequest &request)
{
    // Held to the end, so requests are served one at a time and a record's number stays right
    // until it is appended.
    QMutexLocker locker(&m_mutex);
    Record record;
    record.request = request;
    record.session = m_service->sessionOf(request);

    HttpResponse response;
    // When admit refuses, its response goes out as it is and no planned failure is used up.
    if (m_service->admit(request, &response)) {
        QByteArray givenAnswer;
        // Each entry for the path is counted on each admitted request, so several can strike at
        // once, such as SlowReply with Chunked.
        for (int i = 0; i < m_failures.size();) {
            PlannedFailure &entry = m_failures[i];
            // Counted down by holdBack, before the request comes here.
            if (entry.path == request.path && entry.failure != Failure::HoldUntilReleased) {
                if (entry.spare > 0) {
                    --entry.spare;
                } else {
                    record.failures.append(entry.failure);
                    // Copied now, because removeAt below may drop the entry. If several given
                    // answers strike, the last one counts.
                    if (entry.failure == Failure::GivenAnswer)
                        givenAnswer = entry.answer;
                    if (--entry.count == 0) {
                        m_failures.removeAt(i);
                        // The next entry has moved to index i, so i must not grow.
                        continue;
                    }
                }
            }
            ++i;
        }
        const QList<Failure> &modes = record.failures;
        const bool isJob = request.path == QLatin1String("/getJob.php");
        // Comes before the other modes: the service does not handle the request, and no reply
        // bytes are made.
        if (modes.contains(Failure::NoReply)) {
            Reply held;
            held.hold = true;
            held.record = m_recordBase + int(m_records.size());
            m_records.append(record);
            return held;
        }
        // The first branch that fits wins. This one and the ones down to GivenAnswer replace the
        // service's handling; the last two still call it.
        if (modes.contains(Failure::ServerError) || modes.contains(Failure::DropUnserved)) {
            response = HttpResponse();
            response.status = 500;
            // With a given answer too: an error page that reads like an answer.
            response.body =
                modes.contains(Failure::GivenAnswer) ? givenAnswer : "Internal Server Error\n";
        } else if (modes.contains(Failure::RefuseLock) &&
                   request.path == QLatin1String("/addon/setLockStatus.php")) {
            response = JobService::lockRefusal(request.queryValue(QStringLiteral("lock")) !=
                                               QLatin1String("0"));
        } else if (modes.contains(Failure::NoReportId) &&
                   request.path == QLatin1String("/getReportID.php")) {
            response = HttpResponse();
            response.body = "-1";
        } else if (modes.contains(Failure::GivenAnswer)) {
            response = HttpResponse();
            response.body = givenAnswer;
            // The service did not give out this id itself, so it is told about it.
            if (request.path == QLatin1String("/getReportID.php"))
                m_service->registerReportId(givenAnswer);
        } else if ((modes.contains(Failure::CorruptGzip) ||
                    modes.contains(Failure::WrongVerifyBytes)) &&
                   request.path == QLatin1String("/putgzJob.php")) {
            // The upload is damaged in a copy before the service gets it, so the record keeps the
            // request as it was sent.
            HttpRequest damaged = request;
            for (FormPart &part : damaged.parts) {
                if (part.isFile)
                    part.data = modes.contains(Failure::CorruptGzip) ? corruptGzip(part.data)
                                                                     : changeOneByte(part.data);
            }
            response = m_service->handle(damaged);
        } else {
            response = m_service->handle(request);
        }
        // The same two modes also damage what is sent back, after the service has done its work
        // and only on status 200, so error pages keep their text.
        if (response.status == 200 && modes.contains(Failure::CorruptGzip) &&
            (isJob || request.path == QLatin1String("/getCatalog.php")))
            response.body = corruptGzip(response.body);
        if (response.status == 200 && modes.contains(Failure::WrongVerifyBytes) && isJob)
            response.body = changeOneByte(response.body);
    }
    record.status = response.status;

    Reply reply;
    reply.keepOpen = record.failures.contains(Failure::KeepOpen);
    reply.drop = record.failures.contains(Failure::DropMidReply) ||
                 record.failures.contains(Failure::DropUnserved);
    reply.delayMs = record.failures.contains(Failure::SlowReply) ? m_slowDelayMs : 0;
    // A reply to be dropped is built in one piece with Content-Length, so the client has the full
    // size to compare with what arrived.
    const bool chunked = record.failures.contains(Failure::Chunked) && !reply.drop;

    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reasonPhrase(response.status) + "\r\nContent-Type: " + response.contentType +
                      "\r\n";
    // Only one of the two headers may be sent, since each defines where the body ends.
    if (chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += reply.keepOpen ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    // Chunked replies go out one piece at a time, so the client reads them in several steps.
    constexpr int chunkSpacingMs = 20;
    if (chunked) {
        reply.spacingMs = chunkSpacingMs;
        reply.bytes = head;
        // A quarter of the body, rounded up, so there are at most four pieces: 10 bytes go out as
        // 3, 3, 3 and 1.
        const int piece = qMax(1, int((response.body.size() + 3) / 4));
        for (int at = 0; at < response.body.size(); at += piece) {
            const QByteArray part = response.body.mid(at, piece);
            // One chunk carries an extension, which the client must skip.
            const QByteArray extension = at == 0 ? ";piece=first" : "";
            // The size is in hexadecimal and counts the data alone, not the extension or the line
            // breaks: 26 bytes are written as 1a.
            reply.chunks.append(QByteArray::number(part.size(), 16) + extension + "\r\n" + part +
                                "\r\n");
        }
        // A chunk of size zero marks the end of the body; without it the client would go on
        // waiting.
        reply.chunks.append("0\r\n\r\n");
    } else if (record.failures.contains(Failure::Trickle) && !reply.drop) {
        // Head and body are cut as one run, so even the head can arrive in parts. With 10 bytes a
        // step, 25 bytes become 10 in reply.bytes and chunks of 10 and 5. Chunked takes precedence
        // when both are planned.
        const QByteArray all = head + response.body;
        reply.spacingMs = m_trickleMs;
        reply.bytes = all.left(m_trickleBytes);
        for (qsizetype at = m_trickleBytes; at < all.size(); at += m_trickleBytes)
            reply.chunks.append(all.mid(at, m_trickleBytes));
    } else {
        reply.bytes = head + response.body;
    }

    // Taken before the append, so the size is the index the new record gets. connectionEnded
    // expects this number.
    reply.record = m_recordBase + int(m_records.size());
    m_records.append(record);
    return reply;
}

// Keeps a request of which only the raw head is known. Its path stays empty, so a lookup by a real
// path does not find it.
int JobServer::recordBadRequest(const QByteArray &head, int status)
{
    QMutexLocker locker(&m_mutex);
    Record record;
    record.request.head = head;
    record.status = status;
    m_records.append(record);
    // Less 1, because here the record has already been appended.
    return m_recordBase + int(m_records.size()) - 1;
}

void JobServer::connectionEnded(int record, ClosedBy closedBy)
{
    QMutexLocker locker(&m_mutex);
    // Turns the running number into an index; it falls outside the list if the record has been
    // cleared meanwhile.
    const int at = record - m_recordBase;
    if (at >= 0 && at < m_records.size())
        m_records[at].closedBy = closedBy;
}

void JobServer::countHandshake()
{
    QMutexLocker locker(&m_mutex);
    // Runs on over clearRecords and stop, which do not reset it.
    ++m_handshakes;
}

int JobServer::handshakeCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_handshakes;
}
