#include "service/JobSession.h"

#include "service/BootstrapFile.h"
#include "service/CatalogueCache.h"
#include "service/CatalogueClient.h"
#include "service/JobEncoder.h"
#include "service/JobFileLock.h"
#include "service/JobReader.h"
#include "service/JobWriter.h"
#include "service/LockReply.h"
#include "service/NetworkFailure.h"
#include "service/PostHeader.h"
#include "service/RecoveryFiles.h"
#include "service/RequestWait.h"
#include "service/Session.h"
#include "core/Logging.h"
#include "core/PrivateFiles.h"
#include "core/ProgramEnd.h"
#include "core/WaitProgress.h"
#include "scene/Estimate.h"
#include "scene/Material.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimerEvent>

#include <algorithm>
#include <future>

namespace {

const QString cannotImport = QStringLiteral("Cannot Import Job");
const QString importTitle = QStringLiteral("Framor Job Import");
const QString networkError = QStringLiteral("Network Error");
const QString lockPath = QStringLiteral("/addon/setLockStatus.php");

constexpr int tickMs = 150000;

// The request wait's own replies are ours to delete, whatever way we leave.
struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};
using ReplyHolder = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// A GET of the catalogue chain, with the fixed request lines every request carries.
PostHeader catalogueRequest(const QString &target, bool gzipBody)
{
    PostHeader header(target);
    header.setRequest(QStringLiteral("GET"), target);
    header.addValue(QStringLiteral("Host"), sessionHost());
    header.addValue(QStringLiteral("Cookie"), sessionCookie());
    // Named by us, so the body stays gzip as the cache keeps it.
    if (gzipBody)
        header.addValue(QStringLiteral("Accept-Encoding"), QStringLiteral("gzip,deflate"));
    return header;
}

// The lock and job requests: no redirect may take the cookie elsewhere.
QNetworkRequest serverRequest(const QString &path, const QList<QPair<QString, QString>> &query,
                              const QList<QPair<QByteArray, QByteArray>> &rawHeaders = {})
{
    QNetworkRequest request = RequestWait::sessionRequest(path, query, rawHeaders);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Qt lets an idle connection go after two minutes, and with it the certificate store it
    // built, sooner than the next lock renewal comes. Kept for two ticks, the connection is
    // renewed with the lock and its store serves the whole session.
    request.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute,
                         2 * tickMs / 1000);
    return request;
}

} // namespace

JobSession::WaitScope::WaitScope(JobSession *session)
    : m_session(session)
{
    ++m_session->m_waits;
}

JobSession::WaitScope::~WaitScope()
{
    --m_session->m_waits;
    m_session->waitEnded();
}

JobSession::JobSession(QObject *parent)
    : QObject(parent)
    , m_versionText(QStringLiteral("Version %1.%2").arg(4).arg(12))
{
    m_lockTimerId = startTimer(tickMs);
    // One manager: each manager builds a certificate store of its own.
    m_manager = new QNetworkAccessManager(this);
    m_jobWait = std::make_unique<RequestWait>(m_manager);
    m_lockWait = std::make_unique<RequestWait>(m_manager);
}

JobSession::~JobSession()
{
    if (m_catalogueClient)
        m_catalogueClient->disconnect(this);
}

bool JobSession::isClosing() const
{
    return m_closing || ProgramEnd::begun();
}

void JobSession::waitEnded()
{
    if (!isBusy())
        Q_EMIT idle();
}

void JobSession::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_lockTimerId)
        Q_EMIT tickDue();
    else
        QObject::timerEvent(event);
}

// --- start-up file and the job's lock file ----------------------------------------------------

JobSession::Result JobSession::readStartFile(const QString &path)
{
    const BootstrapFile bootstrap = BootstrapFile::read(path);
    switch (bootstrap.status()) {
    case BootstrapFile::Status::CannotOpen:
        return failed(makeBox(Messages::Kind::Critical, errorTitle, cannotImport));
    case BootstrapFile::Status::NotXml:
        // Not ours, as far as we can tell: it stays where it is.
        return failed(
            makeBox(Messages::Kind::Critical, errorTitle,
                    cannotImport + QStringLiteral("\n\nThe start-up file is not valid XML "
                                                  "(line %1, column %2).")
                                       .arg(bootstrap.line())
                                       .arg(bootstrap.column())));
    case BootstrapFile::Status::Refused:
        // Too big or too deep to be ours: left alone, and start-up goes on without a session.
        qCWarning(lcShell) << "the start-up file is not read:" << bootstrap.errorString();
        break;
    case BootstrapFile::Status::Read:
        // It holds a credential: gone as soon as it has been read, whatever its values are.
        if (!QFile::remove(path))
            qCWarning(lcShell) << "cannot remove the start-up file" << path;
        break;
    }

    const SessionProblem problem = setSession(bootstrap.cookie(), bootstrap.host());
    if (problem != SessionProblem::None) {
        const QString why =
            problem == SessionProblem::InvalidCookie
                ? QStringLiteral("The start-up file holds an invalid session code.")
                : QStringLiteral("The start-up file names an invalid server host.");
        return failed(makeBox(Messages::Kind::Critical, errorTitle,
                              cannotImport + QStringLiteral("\n\n") + why));
    }
    setJobId(bootstrap.reference());
    return {};
}

QString JobSession::crashFilePath() const
{
    return RecoveryFiles::textPath(m_jobId);
}

QString JobSession::baseFilePath() const
{
    return RecoveryFiles::basePath(m_jobId);
}

QString JobSession::jobLockPath() const
{
    return RecoveryFiles::path(m_jobId, QStringLiteral(".lock"));
}

bool JobSession::takeJobFileLock()
{
    const QString path = jobLockPath();
    if (path.isEmpty())
        return true; // no private directory: no recovery file either
    if (m_jobFileLock && m_jobFileLock->path() == path)
        return true; // this session's own, from an earlier start
    auto lock = std::make_unique<JobFileLock>(path);
    switch (lock->tryLock()) {
    case JobFileLock::Result::Taken:
        m_jobFileLock = std::move(lock);
        return true;
    case JobFileLock::Result::HeldByAnother:
        return false;
    case JobFileLock::Result::Failed:
        // As with a recovery file that cannot be written: the session goes on unguarded.
        qCWarning(lcShell) << "cannot create the job's lock file" << path;
        return true;
    }
    return true;
}

// --- job lock --------------------------------------------------------------------------------

JobSession::LockReplyOutcome JobSession::requestLock(bool lock, const QString &jid)
{
    if (!sendLockRequest(lock, jid)) {
        LockReplyOutcome result;
        result.busy = true;
        return result;
    }
    return lockReply(lock, jid);
}

bool JobSession::sendLockRequest(bool lock, const QString &jid)
{
    const QNetworkRequest request = serverRequest(
        lockPath, {{QStringLiteral("lock"), lock ? QStringLiteral("1") : QStringLiteral("0")},
                   {QStringLiteral("jid"), jid}});
    return m_lockWait->start(request) == RequestWait::Outcome::Finished;
}

JobSession::LockReplyOutcome JobSession::lockReply(bool lock, const QString &jid)
{
    QNetworkReply *raw = nullptr;
    {
        const WaitScope scope(this);
        const WaitProgress progress(
            (lock ? QStringLiteral("Locking job %1 on %2\u2026")
                  : QStringLiteral("Releasing the lock on job %1 on %2\u2026"))
                .arg(jid, sessionHost()));
        m_lockWait->finish(&raw);
    }
    LockReplyOutcome result;
    const ReplyHolder reply(raw);
    if (!reply || reply->error() != QNetworkReply::NoError) {
        result.networkFailed = true;
        result.failure = m_lockWait->failure();
        return result;
    }
    result.answer = readLockReply(reply->readAll(), &result.message);
    return result;
}

JobSession::Result JobSession::updateLock(bool lock, const QString &jid)
{
    const LockReplyOutcome reply = requestLock(lock, jid);
    if (reply.busy)
        return {false, {}};
    if (reply.networkFailed) {
        return failed(
            makeBox(Messages::Kind::Warning, networkError,
                    NetworkFailure::withReason(
                        QStringLiteral("Experienced network problems issue lock"), reply.failure),
                    Qt::PlainText));
    }
    switch (reply.answer) {
    case LockAnswer::Granted:
        return {};
    case LockAnswer::SetRefused:
        return failed(makeBox(
            Messages::Kind::Warning, QString(),
            NetworkFailure::withReason(QStringLiteral("Could not Extend/Set Lock"), reply.message),
            Qt::PlainText));
    case LockAnswer::ReleaseRefused:
        return failed(makeBox(
            Messages::Kind::Warning, QString(),
            NetworkFailure::withReason(QStringLiteral("Could not Release Lock"), reply.message),
            Qt::PlainText));
    case LockAnswer::Refused:
        break;
    }
    return {false, {}};
}

JobSession::Result JobSession::takeLock()
{
    Result result = updateLock(true, m_jobId);
    if (result.ok)
        m_lockGranted = true;
    return result;
}

JobSession::Result JobSession::releaseLock()
{
    if (!m_lockGranted)
        return {false, {}};
    Result result = updateLock(false, m_jobId);
    if (result.ok)
        m_lockGranted = false;
    return result;
}

// --- stores and catalogues -------------------------------------------------------------------

JobSession::Result JobSession::openStores()
{
    Result result;
    QString error;
    if (!Material::open(&error)) {
        qCDebug(lcShell) << "Failed to open Materials database: " << error;
        result.boxes << makeBox(Messages::Kind::Warning, QStringLiteral("Material Memory"),
                                QStringLiteral("THIS DIDNT CREATE A DB"));
    }
    openEstimate();
    return result;
}

void JobSession::openEstimate()
{
    // Costs, cost template and item parameters, kept per user across runs. Without the file
    // the sheets report their own failure when they read it. A second session start keeps the
    // store the open sheets use.
    if (Estimate::isOpen())
        return;
    QString error;
    const QString dir = privateDirectory(&error);
    if (dir.isEmpty() || !Estimate::open(QDir(dir).filePath(estimateFileName()), &error))
        qCDebug(lcShell) << "Cannot open the Estimate store:" << error;
}

void JobSession::requestCatalogueList()
{
    releaseCatalogueClient();
    m_catalogueClient = new CatalogueClient(sessionHost(), this);
    QCoreApplication::processEvents();
    connect(m_catalogueClient, &CatalogueClient::done, this, &JobSession::readCatalogs);
    connect(m_catalogueClient, &CatalogueClient::sslErrors, this, &JobSession::ignoreSslErrors);
    m_catalogueClient->request(catalogueRequest(QStringLiteral("/getCatalogs.php"), false));
}

void JobSession::releaseCatalogueClient()
{
    // Called from the client's own signals: it goes once they have returned.
    if (m_catalogueClient) {
        m_catalogueClient->disconnect(this);
        m_catalogueClient->deleteLater();
    }
    m_catalogueClient = nullptr;
}

void JobSession::stopChain(const Result &result, bool endProgram)
{
    Q_EMIT chainStopped(result, endProgram);
}

void JobSession::readCatalogs(bool error)
{
    QByteArray body;
    QString errorText;
    if (m_catalogueClient) {
        body = m_catalogueClient->readAll();
        errorText = m_catalogueClient->errorString();
    }
    releaseCatalogueClient();
    if (isClosing())
        return;

    const Messages::Box noCatalogues =
        makeBox(Messages::Kind::Warning, QStringLiteral("NO CATALOGS"),
                QStringLiteral("NO CATALOGS REGISTERED TO YOU"));
    // A failed list is never read as one: its body may be anything.
    if (error) {
        stopChain({false, {makeBox(Messages::Kind::Warning, QString(), errorText), noCatalogues}});
        return;
    }
    const CatalogueList list = parseCatalogueList(body);
    Q_EMIT progressed(8);
    if (list.isEmpty())
        return stopChain(failed(noCatalogues));
    if (!list.versionLine.contains(m_versionText)) {
        // The lock this run took goes first: no one else could open the job until it expired.
        Result result = releaseLock();
        result.ok = false;
        result.boxes << makeBox(Messages::Kind::Warning, sessionHost(),
                                QStringLiteral("Using Older Version\n") +
                                    Messages::excerpt(list.versionLine) +
                                    QStringLiteral(" Available\nUsing ") + m_versionText +
                                    QStringLiteral("\n Please update your version to continue "
                                                   "\n(re-install from login page)\n"));
        return stopChain(result, true);
    }
    if (list.catalogues.isEmpty())
        return stopChain(failed(noCatalogues));
    m_catalogueList = list.catalogues;
    // The chain uses its list up; the job dialog offers the names later.
    m_catalogueNames.clear();
    for (const CatalogueEntry &entry : list.catalogues)
        m_catalogueNames.append(entry.name);
    runCatalogueSteps();
}

void JobSession::runCatalogueSteps()
{
    while (!m_catalogueList.isEmpty()) {
        if (isClosing())
            return;
        m_catalogue = m_catalogueList.takeFirst();
        m_catalogueFile = CatalogueCache::filePath(m_catalogue.name);
        if (CatalogueCache::storedDate(m_catalogue.name) == m_catalogue.date &&
            !m_catalogueFile.isEmpty() && QFile::exists(m_catalogueFile)) {
            // Unchanged: no request, and on to the next at once.
            if (readTempSqlFile()) {
                Q_EMIT progressed(3);
                continue;
            }
            // Empty or damaged: not trusted, whatever its date says, and fetched again.
            CatalogueCache::forgetDate(m_catalogue.name);
        }
        m_catalogueClient = new CatalogueClient(sessionHost(), this);
        connect(m_catalogueClient, &CatalogueClient::requestFinished, this, &JobSession::readSQL);
        connect(m_catalogueClient, &CatalogueClient::sslErrors, this,
                &JobSession::ignoreSslErrors);
        connect(m_catalogueClient, &CatalogueClient::done, this, &JobSession::nextCat);
        m_catalogueClient->request(
            catalogueRequest(QStringLiteral("/getCatalog.php?filename=") +
                                 PostHeader::encodeQueryValue(m_catalogue.name),
                             true));
        return;
    }
    Q_EMIT cataloguesLoaded();
}

void JobSession::readSQL(int, bool error)
{
    if (!m_catalogueClient || isClosing())
        return;
    // Whatever goes wrong, the cache and its date stay as they were and the older copy, if
    // there is one, is what runs.
    const auto runOlderCopy = [this] {
        if (!m_catalogueFile.isEmpty() && QFile::exists(m_catalogueFile))
            readTempSqlFile();
    };
    if (error) {
        Messages::warning(nullptr, QStringLiteral("Yikes"), m_catalogueClient->errorString());
        runOlderCopy();
        return;
    }
    const QByteArray body = m_catalogueClient->readAll();
    QByteArray sql;
    QString gzipError;
    if (!CatalogueCache::unpackDownload(m_catalogue.name, body, &sql, &gzipError)) {
        Messages::warning(nullptr, QStringLiteral("Yikes"), gzipError);
        runOlderCopy();
        return;
    }
    QString writeError;
    if (CatalogueCache::write(m_catalogue.name, body, &writeError)) {
        // Only now does the cache stand for this date.
        CatalogueCache::storeDate(m_catalogue.name, m_catalogue.date);
    } else {
        // The download is whole and runs from memory all the same; without its date stored the
        // next start fetches it again.
        qCDebug(lcShell) << "cannot write the catalogue cache" << writeError;
        Messages::warning(nullptr, errorTitle, QStringLiteral("could not write cached db file"));
        if (CatalogueCache::storedDate(m_catalogue.name) == m_catalogue.date)
            CatalogueCache::forgetDate(m_catalogue.name);
    }
    runCatalogue(sql);
}

bool JobSession::readTempSqlFile()
{
    QByteArray sql;
    switch (CatalogueCache::read(m_catalogue.name, &sql)) {
    case CatalogueCache::Copy::Unreadable:
        Messages::warning(nullptr, QStringLiteral("DB Cache file"), QStringLiteral("Not Opened"));
        return true;
    case CatalogueCache::Copy::Broken:
        return false;
    case CatalogueCache::Copy::Whole:
        break;
    }
    runCatalogue(sql);
    return true;
}

void JobSession::runCatalogue(const QByteArray &sql)
{
    Q_EMIT progressed(4);
    // Catalogue text is trusted to fill the database; the authorizer keeps it from files. A
    // statement that runs long lets the window paint and take a close request, which stops it.
    const QList<Material::LineError> errors =
        Material::runScript(CatalogueCache::sqlText(sql), [this] {
            QCoreApplication::processEvents();
            return !isClosing();
        });
    if (isClosing())
        return;
    for (const Material::LineError &e : errors) {
        Messages::warning(nullptr, errorTitle, Messages::excerpt(e.error));
        Messages::warning(nullptr, QStringLiteral("SQL"), Messages::excerpt(e.statement));
    }
}

void JobSession::nextCat(bool)
{
    releaseCatalogueClient();
    Q_EMIT progressed(3);
    if (isClosing())
        return;
    runCatalogueSteps();
}

void JobSession::ignoreSslErrors(const QList<QSslError> &errors)
{
    QString text = QStringLiteral("SSL ERRORS\n");
    for (const QSslError &e : errors)
        text += QLatin1Char('"') + e.errorString() + QStringLiteral("\" ");
    qCDebug(lcShell).noquote() << text;
    // Reported only: the certificate is not accepted and the request fails.
    for (const QSslError &e : errors)
        Messages::warning(nullptr, QString(), e.errorString());
}

// --- job load and crash recovery -------------------------------------------------------------

void JobSession::beginLoad()
{
    m_loading = true;
}

void JobSession::endLoad()
{
    m_loading = false;
    waitEnded();
}

QByteArray JobSession::jobHash(const QByteArray &text)
{
    return JobEncoder::hash(text);
}

QByteArray JobSession::jobBytes() const
{
    QByteArray bytes;
    if (m_jobWriter)
        m_jobWriter([&bytes](const QString &piece) { bytes += JobWriter::toBytes(piece); });
    return bytes;
}

void JobSession::setJobText(const std::function<QString()> &jobText)
{
    setJobWriter([jobText](const TextPieces &take) { take(jobText ? jobText() : QString()); });
}

QByteArray JobSession::downloadJob(const QString &step, QString *failure, bool report)
{
    if (!startJobDownload()) {
        if (failure)
            *failure = QStringLiteral("Another download of the job was still waiting");
        return QByteArray();
    }
    return finishJobDownload(step, failure, report);
}

bool JobSession::startJobDownload()
{
    const QNetworkRequest request =
        serverRequest(QStringLiteral("/getJob.php"), {{QStringLiteral("jid"), m_jobId}},
                      {{QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("gzip,deflate")}});
    return m_jobWait->start(request) == RequestWait::Outcome::Finished;
}

QByteArray JobSession::finishJobDownload(const QString &step, QString *failure, bool report)
{
    QNetworkReply *raw = nullptr;
    {
        const WaitScope scope(this);
        const WaitProgress progress(step.arg(m_jobId, sessionHost()));
        m_jobWait->finish(&raw);
    }
    const ReplyHolder reply(raw);
    if (!reply || reply->error() != QNetworkReply::NoError) {
        const QString why = m_jobWait->failure();
        if (failure)
            *failure = why;
        // The load and the verification go on after it, with nothing read.
        if (report)
            Messages::warning(
                nullptr, networkError,
                NetworkFailure::withReason(
                    QStringLiteral("Experienced network problems issue loadJob"), why));
        return QByteArray();
    }
    // Still gzip: we named the encodings ourselves, so the manager leaves the body alone.
    return reply->readAll();
}

JobSession::Result JobSession::fetchJob(QByteArray *text)
{
    const QByteArray gzip = downloadJob(QStringLiteral("Loading job %1 from %2\u2026"));
    m_fetchedHash = gzip.isEmpty() ? QByteArray() : jobHash(gzip);
    if (gzip.isEmpty())
        return {false, {}};
    QString gzipError;
    if (JobReader::unpack(gzip, text, &gzipError))
        return {};
    text->clear();
    return failed(makeBox(Messages::Kind::Information, importTitle, gzipError));
}

JobSession::Result JobSession::jobLoaded(const QByteArray &text, bool counts)
{
    // Only a job that came whole may be saved over the server's or kept as the recovery file.
    m_loadCounts = counts;
    m_copies = KnownCopies();
    if (!m_loadCounts)
        return {};
    m_copies.own.insert(jobHash(text));
    // The server keeps the bytes as they were sent: the same ones tell it without unpacking.
    if (!m_fetchedHash.isEmpty())
        m_copies.own.insert(m_fetchedHash);
    const RecoveryFiles::Written written = writeCrashFile(text);
    if (!written.text)
        qCDebug(lcShell) << "cannot write the crash-recovery file";
    return recoveryWarnings(written, false);
}

JobSession::Result JobSession::readImportFile(const QString &path, QByteArray *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(makeBox(Messages::Kind::Critical, errorTitle, cannotImport));
    *text = file.readAll();
    return {};
}

JobSession::Result JobSession::checkJobFile(const QByteArray &text)
{
    QString error;
    if (!JobReader::check(text, &error))
        return failed(makeBox(Messages::Kind::Information, importTitle, error));
    return {};
}

// --- tick and close --------------------------------------------------------------------------

JobSession::Result JobSession::tick()
{
    Result result;
    // Nothing to renew before start-up holds the lock, or once closing has begun.
    if (!m_lockGranted || isClosing())
        return result;
    // A lock request already waiting is as good as this renewal: skipped.
    if (!m_lockWait->isBusy()) {
        const Result renewed = updateLock(true, m_jobId);
        result.boxes << renewed.boxes;
        if (!renewed.ok) {
            result.ok = false;
            result.boxes << makeBox(Messages::Kind::Warning, QString(),
                                    QStringLiteral("Something has gone wrong we no longer have a "
                                                   "lock on this job.\n  Please check internet "
                                                   "connectivity"));
        }
    }
    const Result written = writeRecoveryNow();
    result.ok = result.ok && written.ok;
    result.boxes << written.boxes;
    return result;
}

JobSession::Result JobSession::writeRecoveryNow()
{
    // Until a job counts, the recovery file may be the only copy of the work: left alone. A
    // save in progress writes it itself.
    if (!m_loadCounts || m_loading || m_saving || m_closing)
        return {};
    return recoveryWarnings(writeCrashFile(jobBytes()));
}

JobSession::Result JobSession::finishClose(bool saveFailed)
{
    m_closing = true;
    killTimer(m_lockTimerId);
    // Ending on a signal: nothing more goes to the server, and the recovery file stays.
    if (ProgramEnd::begun())
        return {false, {}};
    Result result = releaseLock();
    if (result.ok && !saveFailed && m_loadCounts)
        removeCrashFile();
    // The job is closed here: another copy may open it now.
    m_jobFileLock.reset();
    return result;
}
