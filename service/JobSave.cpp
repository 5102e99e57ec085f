#include "service/JobSave.h"

#include "core/ProgramEnd.h"
#include "core/WaitProgress.h"
#include "service/Gzip.h"
#include "service/JobEncoder.h"
#include "service/JobReader.h"
#include "service/NetworkFailure.h"
#include "service/PostHeader.h"
#include "service/Session.h"

#include <utility>

namespace {

using Kind = JobSave::Outcome::Kind;

// The server refused the upload; our server says 409 when this session does not hold the lock.
constexpr int refusedStatus = 409;

const QString errorTitle = QStringLiteral("ERROR");
const QString savingTitle = QStringLiteral("Saving");
const QString verifying = QStringLiteral("Please Wait Verifing Job....");
const QString notChecked =
    QStringLiteral("The job on the server could not be read to check it, so nothing was sent.");
const QString differs = QStringLiteral("The job on the server differs from the job sent");
const QString notConfirmedTitle = QStringLiteral("Server Copy Not Confirmed");
// Where the changes stay when nothing is sent: the recovery file only when this save wrote it.
QString keepOrReplace(bool recovered)
{
    return recovered
               ? QStringLiteral("\n\nKeep the server's copy: nothing is sent; your changes stay "
                                "in this window and in the recovery file.\nReplace it with "
                                "yours: ")
               : QStringLiteral("\n\nKeep the server's copy: nothing is sent; your changes stay "
                                "only in this window (the recovery file could not be "
                                "written).\nReplace it with yours: ");
}
const QString othersLost =
    QStringLiteral("whatever the server's copy holds that your changes do not is lost.");

// Asks before a copy on the server that may hold work of its own is replaced; keeping it is
// the default, and the answer namedButton(1) replaces it.
Messages::Box choice(const QString &title, const QString &text)
{
    return Messages::makeChoice(
        Messages::Kind::Question, title, text,
        {QStringLiteral("Keep the Server's Copy"), QStringLiteral("Replace It with Mine")}, 0);
}

bool replaces(QMessageBox::StandardButton button)
{
    return button == Messages::namedButton(1);
}

} // namespace

JobSave::JobSave(SaveAccess *access)
    : m_access(*access)
{
}

JobSave::~JobSave()
{
    // A recovery file still being written is waited for: it holds what was sent.
    if (m_recovery.valid())
        m_recovery.wait();
    if (m_begun && !m_ended)
        m_access.endSave();
}

PostHeader JobSave::uploadRequest(const QString &jobId, const QByteArray &gzip)
{
    PostHeader request(QStringLiteral("/putgzJob.php"));
    request.addValue(QStringLiteral("Cookie"), sessionCookie());
    request.addValue(QStringLiteral("Host"), sessionHost());
    request.setBoundary(PostHeader::standardBoundary());
    request.addField(QStringLiteral("jid"), jobId);
    request.addField(QStringLiteral("submit"), QStringLiteral("submit"));
    request.addFile(QStringLiteral("upload_file"), gzip, jobId + QStringLiteral(".xml"));
    request.finish(true);
    return request;
}

JobSave::Outcome JobSave::run()
{
    switch (m_access.beginSave()) {
    case SaveAccess::Start::Busy:
        return {Kind::Refused, {}};
    case SaveAccess::Start::NotLoaded:
        // Whatever the editor holds now is not the job; the server's copy must stay.
        return {Kind::Refused,
                {Messages::makeBox(Messages::Kind::Warning, errorTitle,
                                   QStringLiteral("The job was not loaded, so it was not saved."
                                                  "\nThe job on the server is unchanged."))}};
    case SaveAccess::Start::Begun:
        break;
    }
    m_begun = true;
    // The lock request travels while the text is written; its answer is read between windows
    // as soon as it is there, and a granted lock sends for the server's copy at once. The text
    // is converted, hashed and compressed meanwhile, a window or two behind.
    m_lockSent = m_access.askLock();
    JobEncoder encoder;
    m_access.writeJob([this, &encoder](QString piece) {
        encoder.add(std::move(piece));
        advanceCheck();
    });
    m_access.showStep(QStringLiteral("Please Wait Saving Job...."));
    m_sent = encoder.text();
    // A server copy that is this text holds no one else's work, even after a restore.
    m_sentHash = encoder.textHash();
    m_access.copies().own.insert(m_sentHash);
    // The recovery file holds what is being sent until the server is known to have it. It is
    // written, and the compression finished, while the lock and the server's copy are checked.
    m_recovery = m_access.writeRecovery(m_sent);

    QString refusal;
    Messages::Box question;
    const Sending sending = checkBeforeSending(&refusal, &question);
    m_gzip = encoder.gzip();
    m_gzipHash = encoder.gzipHash();
    if (ProgramEnd::begun())
        return ended();
    switch (sending) {
    case Sending::Ask:
        return ask(question, Waiting::ReplaceChecked);
    case Sending::KeepServerCopy:
        return keepServerCopy();
    case Sending::Refused:
        collectRecovery();
        return finish(Kind::Refused, {failedBox(SaveFailure::Upload, refusal)});
    case Sending::Send:
        break;
    }
    return startSending();
}

JobSave::Outcome JobSave::answer(QMessageBox::StandardButton button)
{
    const Waiting waiting = std::exchange(m_waiting, Waiting::Nothing);
    // Only the user's own button sends anything.
    const bool answered = button != QMessageBox::NoButton && !ProgramEnd::begun();
    switch (waiting) {
    case Waiting::ReplaceChecked:
        return answered && replaces(button) ? startSending() : keepServerCopy();
    case Waiting::ReplaceFound:
        return answered && replaces(button) ? sendFrom(m_attempt) : keepServerCopy();
    case Waiting::NextAttempt:
        return answered ? sendFrom(m_attempt) : uploadFailed();
    case Waiting::Nothing:
        break;
    }
    return {Kind::Refused, {}};
}

void JobSave::advanceCheck()
{
    if (!m_lockSent || m_lockRead || !m_access.lockAnswered())
        return;
    m_lock = m_access.lockAnswer();
    m_lockRead = true;
    if (!m_lock.busy && !m_lock.networkFailed && m_lock.answer == LockAnswer::Granted)
        m_copyRequested = m_access.askCopy();
}

SaveAccess::Copy JobSave::download(const QString &step)
{
    if (!m_access.askCopy())
        return {QByteArray(), QStringLiteral("Another download of the job was still waiting")};
    return m_access.receiveCopy(step);
}

JobSave::Sending JobSave::checkBeforeSending(QString *refusal, Messages::Box *question)
{
    // The lock first: while it is ours no other session can store the job, so the copy read
    // next stays the server's until ours replaces it.
    if (!lockGranted(refusal))
        return Sending::Refused;
    const QString step = QStringLiteral("Checking job %1 on %2\u2026");
    const SaveAccess::Copy stored = m_copyRequested ? m_access.receiveCopy(step) : download(step);
    if (stored.bytes.isEmpty()) {
        *refusal = NetworkFailure::withReason(notChecked, stored.failure);
        return Sending::Refused;
    }
    // Ours, or what we are about to send: no other session's work is lost. The bytes as
    // stored tell it at once as a rule; their text, unpacked, when another program packed them.
    const KnownCopies &copies = m_access.copies();
    const QByteArray storedHash = JobEncoder::hash(stored.bytes);
    if (copies.isOwn(storedHash))
        return Sending::Send;
    // Our own upload, which the server did not keep whole: nobody else's work either.
    if (copies.isDamagedOwn(storedHash)) {
        m_replacedDamaged = true;
        return Sending::Send;
    }
    QByteArray storedText;
    QString gzipError;
    if (!gzipDecompress(stored.bytes, &storedText, &gzipError)) {
        *refusal = NetworkFailure::withReason(
            notChecked,
            QStringLiteral("The job on the server is not valid gzip data: %1").arg(gzipError));
        return Sending::Refused;
    }
    if (storedText == m_sent || copies.isOwn(JobEncoder::hash(storedText)))
        return Sending::Send;
    return checkOtherCopy(storedHash, storedText, refusal, question);
}

bool JobSave::lockGranted(QString *refusal)
{
    if (!m_lockSent) {
        m_lock.busy = true;
    } else if (!m_lockRead) {
        m_lock = m_access.lockAnswer();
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
    m_access.lockHeld();
    return true;
}

JobSave::Sending JobSave::checkOtherCopy(const QByteArray &storedHash,
                                         const QByteArray &storedText, QString *refusal,
                                         Messages::Box *question)
{
    // Only a job can be another session's work; anything else is a fault on the way.
    QString readError;
    if (!JobReader::check(storedText, &readError)) {
        *refusal = NetworkFailure::withReason(
            notChecked,
            QStringLiteral("The job on the server is not a job file: %1").arg(readError));
        return Sending::Refused;
    }
    *question = replaceQuestion(storedHash);
    return Sending::Ask;
}

Messages::Box JobSave::replaceQuestion(const QByteArray &storedHash)
{
    // The question says where the changes stay: the recovery write is waited for first (what
    // it tells comes after the answer, as ever).
    waitForRecovery();
    const QString keep = keepOrReplace(recoveryWritten());
    // Another session is named only when no other could have put the copy there.
    const KnownCopies &copies = m_access.copies();
    if (copies.isUncertain(storedHash)) {
        return choice(notConfirmedTitle,
                      QStringLiteral("Framor could not confirm whose copy of the job is on the "
                                     "server: the server did not reply to the upload from this "
                                     "window, and the job it holds now is not the job sent.") +
                          keep + othersLost);
    }
    if (!copies.baseKnown) {
        return choice(notConfirmedTitle,
                      QStringLiteral("Framor could not confirm which copy of the job on the "
                                     "server the recovered changes started from: the file that "
                                     "names it beside the recovery file was missing or could not "
                                     "be read.") +
                          keep + othersLost);
    }
    return choice(QStringLiteral("Job Changed on the Server"),
                  QStringLiteral("The job on the server was changed by another session since it "
                                 "was opened here.") +
                      keep +
                      QStringLiteral("the other session's changes on the server are lost."));
}

JobSave::Outcome JobSave::startSending()
{
    m_access.copies().own.insert(m_gzipHash);
    return sendFrom(1);
}

JobSave::Outcome JobSave::sendFrom(int attempt)
{
    for (; attempt <= uploadAttempts; ++attempt) {
        const bool uploaded = upload(attempt);
        if (ProgramEnd::begun())
            return ended();
        // The sender's own warning, shown as the upload fails, before the save's boxes.
        if (m_reply.notConnected) {
            if (attempt < uploadAttempts) {
                m_attempt = attempt + 1;
                return ask(Messages::makeBox(
                               Messages::Kind::Warning, QString(),
                               NetworkFailure::withReason(
                                   m_reply.failure,
                                   QStringLiteral("Framor tries again once this box is closed "
                                                  "(attempt %1 of %2).")
                                       .arg(attempt + 1)
                                       .arg(uploadAttempts))),
                           Waiting::NextAttempt);
            }
            m_boxes << Messages::makeBox(Messages::Kind::Warning, QString(), m_reply.failure);
        }
        if (uploaded)
            return verifyUpload();
        // All of it left and no reply came: the server may well have stored it all the same,
        // and only its copy can say.
        if (!m_reply.requestSent)
            continue;
        m_access.showStep(verifying);
        QString why;
        m_stored = verify(&why, false);
        if (ProgramEnd::begun())
            return ended();
        if (m_stored == Stored::Sent) {
            m_access.removeRecovery();
            m_access.copies().savedAs(m_sentHash, m_gzipHash);
            return finish(
                Kind::Saved,
                {Messages::makeBox(
                    Messages::Kind::Information, savingTitle,
                    NetworkFailure::withReason(
                        QStringLiteral("The job was saved: the job on the server is the job "
                                       "sent, though the server did not reply to the upload."),
                        m_reply.failure),
                    Qt::PlainText)});
        }
        // A whole job this session does not know: our upload changed on the way, or another
        // session's save. Never sent over without a question.
        if (m_stored == Stored::Other && !m_access.copies().isOwn(m_storedTextHash) &&
            !m_access.copies().isOwn(m_storedHash)) {
            keepFound(&KnownCopies::uncertain);
            if (attempt < uploadAttempts) {
                m_attempt = attempt + 1;
                return ask(replaceQuestion(m_storedHash), Waiting::ReplaceFound);
            }
        }
    }
    return uploadFailed();
}

bool JobSave::upload(int attempt)
{
    const PostHeader request = uploadRequest(m_access.jobId(), m_gzip);
    const WaitProgress progress(QStringLiteral("Saving job %1 to %2\u2026 (attempt %3 of %4)")
                                    .arg(m_access.jobId(), sessionHost())
                                    .arg(attempt)
                                    .arg(uploadAttempts));
    m_reply = HttpReply();
    return m_access.upload(request, &m_reply);
}

JobSave::Outcome JobSave::verifyUpload()
{
    collectRecovery();
    // The server took the upload whole and stored nothing: it is not the lock's holder's.
    if (m_reply.status == refusedStatus) {
        return finish(Kind::Refused,
                      {failedBox(SaveFailure::Upload,
                                 QStringLiteral("The server refused the job: this session no "
                                                "longer held the job's lock."))});
    }
    m_access.showStep(verifying);
    QString why;
    const Stored stored = verify(&why, true);
    if (ProgramEnd::begun())
        return ended();
    if (stored == Stored::Sent) {
        m_access.removeRecovery();
        // What the server holds now is this text, and this session's own.
        m_access.copies().savedAs(m_sentHash, m_gzipHash);
        return finish(Kind::Saved);
    }
    // The upload's status is not what decides it, but an error status is the likely cause; the
    // server did not say it took our upload, so what it holds is not taken for that.
    if (m_reply.status != 200)
        why = NetworkFailure::ofSent(true, m_reply);
    else if (stored == Stored::Damaged)
        keepFound(&KnownCopies::damaged);
    // A whole job that is not the one sent is another session's, or a copy this session knows:
    // the next save's check tells which, and asks before it replaces another's.
    return finish(Kind::Refused, {failedBox(SaveFailure::Verification, why)});
}

JobSave::Stored JobSave::verify(QString *why, bool report)
{
    why->clear();
    m_storedHash.clear();
    m_storedTextHash.clear();
    const SaveAccess::Copy stored = download(QStringLiteral("Verifying job %1 on %2\u2026"));
    if (stored.bytes.isEmpty()) {
        *why = stored.failure;
        // The verification goes on after it, with nothing read.
        if (report && !ProgramEnd::begun())
            m_boxes << Messages::makeBox(
                Messages::Kind::Warning, QStringLiteral("Network Error"),
                NetworkFailure::withReason(
                    QStringLiteral("Experienced network problems issue loadJob"), stored.failure),
                Qt::PlainText);
        return Stored::Unread;
    }
    // The very bytes sent unpack to the text sent: only other bytes need unpacking to compare.
    if (stored.bytes == m_gzip)
        return Stored::Sent;
    QByteArray storedText;
    QString gzipError;
    const bool whole = gzipDecompress(stored.bytes, &storedText, &gzipError);
    if (whole && storedText == m_sent)
        return Stored::Sent;
    m_storedHash = JobEncoder::hash(stored.bytes);
    m_storedTextHash = whole ? JobEncoder::hash(storedText) : QByteArray();
    if (!whole) {
        *why = QStringLiteral("The job on the server is not valid gzip data");
        return Stored::Damaged;
    }
    *why = differs;
    // Only a copy that is no job is a damaged one: a whole job may be anyone's work.
    QString readError;
    return JobReader::check(storedText, &readError) ? Stored::Other : Stored::Damaged;
}

void JobSave::keepFound(QSet<QByteArray> KnownCopies::*where)
{
    (m_access.copies().*where).insert(m_storedHash);
    // Kept beside the recovery file at once, so that after a crash the next save knows it too;
    // only beside this save's own text, never beside an older one.
    collectRecovery();
    if (recoveryWritten())
        m_access.keepCopies();
}

void JobSave::waitForRecovery()
{
    if (!m_recovery.valid())
        return;
    m_recoveryResult = m_recovery.get();
}

void JobSave::collectRecovery()
{
    waitForRecovery();
    if (m_recoveryCollected || !m_recoveryResult)
        return;
    m_recoveryCollected = true;
    m_boxes << m_access.recoveryWritten(*m_recoveryResult);
}

JobSave::Outcome JobSave::ask(const Messages::Box &question, Waiting waiting)
{
    m_waiting = waiting;
    Outcome outcome{Kind::Question, std::exchange(m_boxes, {})};
    outcome.boxes << question;
    return outcome;
}

JobSave::Outcome JobSave::finish(Outcome::Kind kind, const QList<Messages::Box> &result)
{
    collectRecovery();
    Outcome outcome{kind, std::exchange(m_boxes, {})};
    if (m_replacedDamaged) {
        outcome.boxes << Messages::makeBox(
            Messages::Kind::Information, savingTitle,
            QStringLiteral("The job on the server was a damaged copy of the job this window sent "
                           "before, so this save sent the job again without asking."));
    }
    outcome.boxes << result;
    if (m_begun && !m_ended) {
        m_ended = true;
        m_access.endSave();
    }
    return outcome;
}

JobSave::Outcome JobSave::keepServerCopy()
{
    return finish(Kind::KeptServerCopy);
}

JobSave::Outcome JobSave::uploadFailed()
{
    collectRecovery();
    // A copy that does not read, found right after an upload of ours: ours, damaged.
    if (m_stored == Stored::Damaged)
        keepFound(&KnownCopies::damaged);
    return finish(Kind::Refused, {failedBox(SaveFailure::Upload, m_reply.failure)});
}

JobSave::Outcome JobSave::ended()
{
    m_boxes.clear();
    Outcome outcome = finish(Kind::Refused);
    outcome.boxes.clear();
    return outcome;
}

Messages::Box JobSave::failedBox(SaveFailure failure, const QString &reason) const
{
    const bool upload = failure == SaveFailure::Upload;
    // Only a recovery file this save wrote holds the latest changes.
    const QString held =
        !recoveryWritten() ? QStringLiteral("The latest changes are only in the open window, not "
                                            "on disk: free some disk space and save again to "
                                            "keep them.")
        : upload           ? QStringLiteral("Holding Temp file!!")
                           : QStringLiteral("Holding Temp File!!!");
    const QString first = upload ? QStringLiteral("An error occured Saving the job")
                                 : QStringLiteral("Verification Failed");
    return Messages::makeBox(upload ? Messages::Kind::Warning : Messages::Kind::Information,
                             upload ? errorTitle : savingTitle,
                             NetworkFailure::withReason(first + QLatin1Char('\n') + held, reason),
                             Qt::PlainText);
}
