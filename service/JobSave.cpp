#include "service/JobSave.h"

#include "service/Gzip.h"
#include "service/HttpReply.h"
#include "service/HttpsSender.h"
#include "service/JobEncoder.h"
#include "service/JobReader.h"
#include "service/NetworkFailure.h"
#include "service/PostHeader.h"
#include "service/RecoveryFiles.h"
#include "service/RequestWait.h"
#include "service/Session.h"
#include "core/WaitProgress.h"

#include <future>

namespace {

constexpr int uploadAttempts = 2;

const QString notChecked =
    QStringLiteral("The job on the server could not be read to check it, so nothing was sent.");
const QString keepOrReplace =
    QStringLiteral("\n\nKeep the server's copy: nothing is sent; your changes stay in this window "
                   "and in the recovery file.\nReplace it with yours: ");

// Asks before a copy on the server that may hold work of its own is replaced; keeping it is
// the default.
bool replaceAsked(const QString &title, const QString &text)
{
    return Messages::choose(
               Messages::Kind::Question, nullptr, title, text,
               {QStringLiteral("Keep the Server's Copy"), QStringLiteral("Replace It with Mine")},
               0) == 1;
}

} // namespace

JobSave::JobSave(JobSession *session)
    : m_session(*session)
{
}

JobSession::Result JobSave::run()
{
    JobSession &s = m_session;
    if (s.m_saving || s.m_loading)
        return {false, {}};
    if (!s.m_loadCounts) {
        // Whatever the editor holds now is not the job; the server's copy must stay.
        return JobSession::failed(JobSession::makeBox(
            Messages::Kind::Warning, JobSession::errorTitle,
            QStringLiteral("The job was not loaded, so it was not saved.\nThe job on the server "
                           "is unchanged.")));
    }
    s.m_saving = true;
    const JobSession::WaitScope scope(&s);
    // The lock request travels while the text is written; its answer is read between windows
    // as soon as it is there, and a granted lock sends for the server's copy at once. The text
    // is converted, hashed and compressed meanwhile, a window or two behind.
    m_lockSent = s.sendLockRequest(true, s.m_jobId);
    JobEncoder encoder;
    if (s.m_jobWriter) {
        s.m_jobWriter([this, &encoder](QString piece) {
            encoder.add(std::move(piece));
            advanceCheck();
        });
    }
    Q_EMIT s.saveStep(QStringLiteral("Please Wait Saving Job...."));
    const QByteArray sent = encoder.text();
    // A server copy that is this text holds no one else's work, even after a restore.
    const QByteArray sentHash = encoder.textHash();
    s.m_copies.own.insert(sentHash);
    // The recovery file holds what is being sent until the server is known to have it. It is
    // written, and the compression finished, while the lock and the server's copy are checked.
    std::future<RecoveryFiles::Written> crashFileWritten =
        std::async(std::launch::async, RecoveryFiles::write, s.crashFilePath(), sent,
                   s.baseFilePath(), s.ownCopiesText());
    const auto recoveryWritten = [this, &crashFileWritten] {
        const RecoveryFiles::Written written = crashFileWritten.get();
        for (const Messages::Box &box : m_session.recoveryWarnings(written).boxes)
            Messages::show(box);
        return written.text;
    };

    QString refusal;
    const Sending sending = checkBeforeSending(sent, &refusal);
    const QByteArray gzip = encoder.gzip();
    const QByteArray gzipHash = encoder.gzipHash();
    JobSession::Result result;
    if (sending == Sending::KeepServerCopy) {
        recoveryWritten();
        result = {false, {}};
    } else if (sending == Sending::Refused) {
        const bool written = recoveryWritten();
        result = JobSession::failed(failedBox(SaveFailure::Upload, refusal, written));
    } else {
        s.m_copies.own.insert(gzipHash);
        result = send(sent, gzip, recoveryWritten);
        if (result.ok) {
            // What the server holds now is this text, and this session's own.
            s.m_copies.own = {sentHash, gzipHash};
            s.m_copies.damaged.clear();
            s.m_copies.baseKnown = true;
        } else if (!m_storedInstead.isEmpty()) {
            s.m_copies.damaged.insert(JobSession::jobHash(m_storedInstead));
            // Kept beside the recovery file at once: after a crash the next save knows it too.
            QString error;
            RecoveryFiles::writeBase(s.baseFilePath(), s.ownCopiesText(), &error);
        }
    }
    if (m_replacedDamaged) {
        result.boxes.prepend(JobSession::makeBox(
            Messages::Kind::Information, QStringLiteral("Saving"),
            QStringLiteral("The job on the server was a damaged copy of the job this window "
                           "sent before, so this save sent the job again without asking.")));
    }
    s.m_saving = false;
    return result;
}

void JobSave::advanceCheck()
{
    JobSession &s = m_session;
    if (!m_lockSent || m_lockRead || !s.m_lockWait->hasAnswer())
        return;
    m_lock = s.lockReply(true, s.m_jobId);
    m_lockRead = true;
    if (!m_lock.busy && !m_lock.networkFailed && m_lock.answer == LockAnswer::Granted)
        m_copyRequested = s.startJobDownload();
}

JobSave::Sending JobSave::checkBeforeSending(const QByteArray &sent, QString *refusal)
{
    JobSession &s = m_session;
    // The lock first: while it is ours no other session can store the job, so the copy read
    // next stays the server's until ours replaces it.
    if (!lockGranted(refusal))
        return Sending::Refused;
    QString why;
    const QString step = QStringLiteral("Checking job %1 on %2\u2026");
    const QByteArray stored = m_copyRequested ? s.finishJobDownload(step, &why, false)
                                              : s.downloadJob(step, &why, false);
    if (stored.isEmpty()) {
        *refusal = NetworkFailure::withReason(notChecked, why);
        return Sending::Refused;
    }
    // Ours, or what we are about to send: no other session's work is lost. The bytes as
    // stored tell it at once as a rule; their text, unpacked, when another program packed them.
    const QByteArray storedHash = JobSession::jobHash(stored);
    if (s.m_copies.isOwn(storedHash))
        return Sending::Send;
    // Our own upload, which the server did not keep whole: nobody else's work either.
    if (s.m_copies.isDamagedOwn(storedHash)) {
        m_replacedDamaged = true;
        return Sending::Send;
    }
    QByteArray storedText;
    QString gzipError;
    if (!gzipDecompress(stored, &storedText, &gzipError)) {
        *refusal = NetworkFailure::withReason(
            notChecked,
            QStringLiteral("The job on the server is not valid gzip data: %1").arg(gzipError));
        return Sending::Refused;
    }
    if (storedText == sent || s.m_copies.isOwn(JobSession::jobHash(storedText)))
        return Sending::Send;
    return checkOtherCopy(storedText, refusal);
}

bool JobSave::lockGranted(QString *refusal)
{
    if (!m_lockSent) {
        m_lock.busy = true;
    } else if (!m_lockRead) {
        m_lock = m_session.lockReply(true, m_session.m_jobId);
        m_lockRead = true;
    }
    if (m_lock.busy) {
        *refusal = QStringLiteral("Another request for the job's lock was still waiting, so "
                                  "nothing was sent.");
        return false;
    }
    if (m_lock.networkFailed) {
        *refusal = NetworkFailure::withReason(
            QStringLiteral("Experienced network problems issue lock, so nothing was sent."),
            m_lock.failure);
        return false;
    }
    if (m_lock.answer != LockAnswer::Granted) {
        *refusal = NetworkFailure::withReason(
            QStringLiteral("Another session holds the job, so nothing was sent."),
            m_lock.message.isEmpty() ? QString()
                                     : QStringLiteral("The server says: ") + m_lock.message);
        return false;
    }
    m_session.m_lockGranted = true;
    return true;
}

JobSave::Sending JobSave::checkOtherCopy(const QByteArray &storedText, QString *refusal)
{
    // Only a job can be another session's work; anything else is a fault on the way.
    QString readError;
    if (!JobReader::check(storedText, &readError)) {
        *refusal = NetworkFailure::withReason(
            notChecked,
            QStringLiteral("The job on the server is not a job file: %1").arg(readError));
        return Sending::Refused;
    }
    bool replace = false;
    if (!m_session.m_copies.baseKnown) {
        replace = replaceAsked(
            QStringLiteral("Server Copy Not Confirmed"),
            QStringLiteral("Framor could not confirm which copy of the job on the server the "
                           "recovered changes started from: the file that names it beside the "
                           "recovery file was missing or could not be read.") +
                keepOrReplace +
                QStringLiteral("whatever the server's copy holds that your changes do not is "
                               "lost."));
    } else {
        replace = replaceAsked(
            QStringLiteral("Job Changed on the Server"),
            QStringLiteral("The job on the server was changed by another session since it was "
                           "opened here.") +
                keepOrReplace +
                QStringLiteral("the other session's changes on the server are lost."));
    }
    return replace ? Sending::Send : Sending::KeepServerCopy;
}

JobSession::Result JobSave::send(const QByteArray &sent, const QByteArray &gzip,
                                 const std::function<bool()> &recoveryWritten)
{
    HttpReply uploadReply;
    bool uploaded = false;
    Stored stored = Stored::Unread;
    QString why;
    for (int attempt = 1; attempt <= uploadAttempts && !uploaded; ++attempt) {
        uploaded = upload(gzip, &uploadReply, attempt);
        // All of it left and no reply came: the server may well have stored it all the same,
        // and only its copy can say.
        if (!uploaded && uploadReply.requestSent) {
            Q_EMIT m_session.saveStep(QStringLiteral("Please Wait Verifing Job...."));
            stored = verify(sent, gzip, &why, false);
            if (stored == Stored::Sent)
                break;
        }
    }
    const bool written = recoveryWritten();
    if (!uploaded) {
        if (stored != Stored::Sent) {
            m_storedInstead.clear(); // not known to be our upload
            return JobSession::failed(
                failedBox(SaveFailure::Upload, uploadReply.failure, written));
        }
        m_session.removeCrashFile();
        return {true,
                {JobSession::makeBox(
                    Messages::Kind::Information, QStringLiteral("Saving"),
                    NetworkFailure::withReason(
                        QStringLiteral("The job was saved: the job on the server is the job "
                                       "sent, though the server did not reply to the upload."),
                        uploadReply.failure),
                    Qt::PlainText)}};
    }
    Q_EMIT m_session.saveStep(QStringLiteral("Please Wait Verifing Job...."));
    stored = verify(sent, gzip, &why, true);
    if (stored == Stored::Sent) {
        m_session.removeCrashFile();
        return {};
    }
    // The upload's status is not what decides it, but an error status is the likely cause.
    if (uploadReply.status != 200) {
        why = NetworkFailure::ofSent(true, uploadReply);
        m_storedInstead.clear(); // the server did not say it took our upload
    }
    return JobSession::failed(failedBox(SaveFailure::Verification, why, written));
}

bool JobSave::upload(const QByteArray &gzip, HttpReply *reply, int attempt)
{
    const QString &jobId = m_session.m_jobId;
    PostHeader request(QStringLiteral("/putgzJob.php"));
    request.addValue(QStringLiteral("Cookie"), sessionCookie());
    request.addValue(QStringLiteral("Host"), sessionHost());
    request.setBoundary(PostHeader::standardBoundary());
    request.addField(QStringLiteral("jid"), jobId);
    request.addField(QStringLiteral("submit"), QStringLiteral("submit"));
    request.addFile(QStringLiteral("upload_file"), gzip, jobId + QStringLiteral(".xml"));
    request.finish(true);
    bool ok = false;
    {
        const WaitProgress progress(QStringLiteral("Saving job %1 to %2\u2026 (attempt %3 of %4)")
                                        .arg(jobId, sessionHost())
                                        .arg(attempt)
                                        .arg(uploadAttempts));
        sendHttpsRequest(request, &ok, reply);
    }
    // The sender's own warning, shown as the upload fails, before the save's boxes.
    if (reply->notConnected) {
        QString text = reply->failure;
        if (attempt < uploadAttempts)
            text = NetworkFailure::withReason(
                text, QStringLiteral("Framor tries again once this box is closed (attempt %1 "
                                     "of %2).")
                          .arg(attempt + 1)
                          .arg(uploadAttempts));
        Messages::warning(nullptr, QString(), text);
    }
    return ok;
}

JobSave::Stored JobSave::verify(const QByteArray &sent, const QByteArray &gzip, QString *why,
                                bool report)
{
    why->clear();
    const QByteArray stored =
        m_session.downloadJob(QStringLiteral("Verifying job %1 on %2\u2026"), why, report);
    m_storedInstead.clear();
    if (stored.isEmpty())
        return Stored::Unread;
    // The very bytes sent unpack to the text sent: only other bytes need unpacking to compare.
    if (stored == gzip)
        return Stored::Sent;
    QByteArray storedText;
    QString gzipError;
    const bool whole = gzipDecompress(stored, &storedText, &gzipError);
    if (whole && storedText == sent)
        return Stored::Sent;
    m_storedInstead = stored;
    *why = whole ? QStringLiteral("The job on the server differs from the job sent")
                 : QStringLiteral("The job on the server is not valid gzip data");
    return Stored::Other;
}

Messages::Box JobSave::failedBox(SaveFailure failure, const QString &reason, bool recoveryWritten)
{
    const bool upload = failure == SaveFailure::Upload;
    // Only a recovery file this save wrote holds the latest changes.
    const QString held =
        !recoveryWritten ? QStringLiteral("The latest changes are only in the open window, not "
                                          "on disk: free some disk space and save again to keep "
                                          "them.")
        : upload         ? QStringLiteral("Holding Temp file!!")
                         : QStringLiteral("Holding Temp File!!!");
    const QString first = upload ? QStringLiteral("An error occured Saving the job")
                                 : QStringLiteral("Verification Failed");
    return JobSession::makeBox(
        upload ? Messages::Kind::Warning : Messages::Kind::Information,
        upload ? JobSession::errorTitle : QStringLiteral("Saving"),
        NetworkFailure::withReason(first + QLatin1Char('\n') + held, reason), Qt::PlainText);
}
