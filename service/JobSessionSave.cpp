#include "service/JobSession.h"

#include "service/HttpsSender.h"
#include "service/RecoveryFiles.h"
#include "service/RequestWait.h"
#include "core/Logging.h"

#include <future>

// The session's side of a save (SaveAccess) and the recovery files it keeps.

// --- recovery files --------------------------------------------------------------------------

bool JobSession::hasRecoveryFile() const
{
    return RecoveryFiles::exists(m_jobId);
}

bool JobSession::readRecoveryFile(QByteArray *text)
{
    if (!RecoveryFiles::readText(m_jobId, text))
        return false;
    // Without the copies its edits started from, the first save asks before it replaces any.
    m_recoveryTextHash = jobHash(*text);
    m_copies = RecoveryFiles::readBase(m_jobId, m_recoveryTextHash);
    return true;
}

RecoveryFiles::Written JobSession::writeCrashFile(const QByteArray &text)
{
    const RecoveryFiles::Written written =
        RecoveryFiles::write(crashFilePath(), text, baseFilePath(), m_copies);
    if (written.text)
        m_recoveryTextHash = written.textHash;
    return written;
}

JobSession::Result JobSession::recoveryWarnings(const RecoveryFiles::Written &written,
                                                bool textToo)
{
    Result result;
    const QString title = QStringLiteral("Warning");
    if (!written.text && textToo) {
        result.ok = false;
        result.boxes << makeBox(Messages::Kind::Warning, title, noCrashProtection);
    }
    // Without it the next restore cannot confirm where its edits started: said once, not at
    // every tick, and not beside the recovery file's own warning, which says it all.
    if (!written.baseError.isEmpty() && written.text && !m_baseWarned) {
        m_baseWarned = true;
        result.ok = false;
        result.boxes << makeBox(Messages::Kind::Warning, title,
                                baseNotWritten + QLatin1Char('\n') + written.baseError,
                                Qt::PlainText);
    }
    return result;
}

void JobSession::removeCrashFile()
{
    RecoveryFiles::remove(m_jobId);
    m_recoveryTextHash.clear();
}

// --- save ------------------------------------------------------------------------------------

SaveAccess::Start JobSession::beginSave()
{
    if (m_saving || m_loading)
        return Start::Busy;
    if (!m_loadCounts)
        return Start::NotLoaded;
    m_saving = true;
    ++m_waits;
    return Start::Begun;
}

void JobSession::endSave()
{
    m_saving = false;
    --m_waits;
    waitEnded();
}

void JobSession::writeJob(const std::function<void(QString)> &take)
{
    if (m_jobWriter)
        m_jobWriter(take);
}

void JobSession::showStep(const QString &text)
{
    Q_EMIT saveStep(text);
}

std::future<RecoveryFiles::Written> JobSession::writeRecovery(const QByteArray &text)
{
    return std::async(std::launch::async, RecoveryFiles::write, crashFilePath(), text,
                      baseFilePath(), m_copies);
}

QList<Messages::Box> JobSession::recoveryWritten(const RecoveryFiles::Written &written)
{
    if (written.text)
        m_recoveryTextHash = written.textHash;
    return recoveryWarnings(written).boxes;
}

bool JobSession::lockAnswered()
{
    return m_lockWait->hasAnswer();
}

SaveAccess::Copy JobSession::receiveCopy(const QString &step)
{
    Copy copy;
    copy.bytes = finishJobDownload(step, &copy.failure, false);
    return copy;
}

bool JobSession::upload(const PostHeader &request, HttpReply *reply)
{
    bool ok = false;
    sendHttpsRequest(request, &ok, reply);
    return ok;
}

void JobSession::keepCopies()
{
    // Only beside the recovery text it belongs with.
    if (m_recoveryTextHash.isEmpty())
        return;
    QString error;
    if (!RecoveryFiles::writeBase(baseFilePath(), m_copies, m_recoveryTextHash, &error))
        qCDebug(lcShell) << "cannot write the base file" << error;
}
