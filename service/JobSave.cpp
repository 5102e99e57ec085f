#include "service/JobSave.h"

#include "service/Gzip.h"
#include "service/HttpReply.h"
#include "service/HttpsSender.h"
#include "service/JobEncoder.h"
#include "service/NetworkFailure.h"
#include "service/PostHeader.h"
#include "service/RecoveryFiles.h"
#include "service/RequestWait.h"
#include "service/Session.h"
#include "core/WaitProgress.h"

#include <future>

namespace {

constexpr int uploadAttempts = 2;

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
    s.m_ownCopies.insert(sentHash);
    // The recovery file holds what is being sent until the server is known to have it. It is
    // written, and the compression finished, while the lock and the server's copy are checked.
    std::future<bool> crashFileWritten =
        std::async(std::launch::async, RecoveryFiles::write, s.crashFilePath(), sent,
                   s.baseFilePath(), s.ownCopiesText());
    const auto recoveryWritten = [&crashFileWritten] {
        const bool written = crashFileWritten.get();
        if (!written)
            Messages::warning(nullptr, QStringLiteral("Warning"), JobSession::noCrashProtection);
        return written;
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
        s.m_ownCopies.insert(gzipHash);
        HttpReply uploadReply;
        bool uploaded = false;
        for (int attempt = 1; attempt <= uploadAttempts && !uploaded; ++attempt)
            uploaded = upload(gzip, &uploadReply, attempt);
        const bool written = recoveryWritten();
        if (!uploaded) {
            result =
                JobSession::failed(failedBox(SaveFailure::Upload, uploadReply.failure, written));
        } else {
            Q_EMIT s.saveStep(QStringLiteral("Please Wait Verifing Job...."));
            result = verify(sent, gzip, uploadReply, written);
            if (result.ok)
                s.m_ownCopies = {sentHash, gzipHash};
        }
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
    if (!m_lockSent) {
        m_lock.busy = true;
    } else if (!m_lockRead) {
        m_lock = s.lockReply(true, s.m_jobId);
        m_lockRead = true;
    }
    const JobSession::LockReplyOutcome &lock = m_lock;
    if (lock.busy) {
        *refusal = QStringLiteral("Another request for the job's lock was still waiting, so "
                                  "nothing was sent.");
        return Sending::Refused;
    }
    if (lock.networkFailed) {
        *refusal = NetworkFailure::withReason(
            QStringLiteral("Experienced network problems issue lock, so nothing was sent."),
            lock.failure);
        return Sending::Refused;
    }
    if (lock.answer != LockAnswer::Granted) {
        *refusal = NetworkFailure::withReason(
            QStringLiteral("Another session holds the job, so nothing was sent."),
            lock.message.isEmpty() ? QString()
                                   : QStringLiteral("The server says: ") + lock.message);
        return Sending::Refused;
    }
    s.m_lockGranted = true;
    QString why;
    const QString step = QStringLiteral("Checking job %1 on %2\u2026");
    const QByteArray stored = m_copyRequested ? s.finishJobDownload(step, &why, false)
                                              : s.downloadJob(step, &why, false);
    if (stored.isEmpty()) {
        *refusal = NetworkFailure::withReason(
            QStringLiteral("The job on the server could not be read to check it, so nothing was "
                           "sent."),
            why);
        return Sending::Refused;
    }
    // Ours, or what we are about to send: no other session's work is lost. The bytes as
    // stored tell it at once as a rule; their text, unpacked, when another program packed them.
    if (s.m_ownCopies.contains(JobSession::jobHash(stored)))
        return Sending::Send;
    QByteArray storedText;
    QString gzipError;
    if (gzipDecompress(stored, &storedText, &gzipError) &&
        (storedText == sent || s.m_ownCopies.contains(JobSession::jobHash(storedText))))
        return Sending::Send;
    const int answer = Messages::choose(
        Messages::Kind::Question, nullptr, QStringLiteral("Job Changed on the Server"),
        QStringLiteral("The job on the server was changed by another session since it was "
                       "opened here.\n\nKeep the server's copy: nothing is sent; your changes "
                       "stay in this window and in the recovery file.\nReplace it with yours: "
                       "the other session's changes on the server are lost."),
        {QStringLiteral("Keep the Server's Copy"), QStringLiteral("Replace It with Mine")}, 0);
    return answer == 1 ? Sending::Send : Sending::KeepServerCopy;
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

JobSession::Result JobSave::verify(const QByteArray &sent, const QByteArray &gzip,
                                   const HttpReply &uploadReply, bool recoveryWritten)
{
    QString why;
    const QByteArray stored =
        m_session.downloadJob(QStringLiteral("Verifying job %1 on %2\u2026"), &why);
    // The very bytes sent unpack to the text sent: only other bytes need unpacking to compare.
    QByteArray storedText;
    QString gzipError;
    const bool same = !stored.isEmpty() && stored == gzip;
    const bool whole =
        same || (!stored.isEmpty() && gzipDecompress(stored, &storedText, &gzipError));
    if (same || (whole && storedText == sent)) {
        m_session.removeCrashFile();
        return {};
    }
    // The upload's status is not what decides it, but an error status is the likely cause.
    if (uploadReply.status != 200)
        why = NetworkFailure::ofSent(true, uploadReply);
    else if (why.isEmpty())
        why = whole ? QStringLiteral("The job on the server differs from the job sent")
                    : QStringLiteral("The job on the server is not valid gzip data");
    return JobSession::failed(failedBox(SaveFailure::Verification, why, recoveryWritten));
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
