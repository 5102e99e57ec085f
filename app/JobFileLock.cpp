#include "app/JobFileLock.h"

JobFileLock::JobFileLock(const QString &path)
    : m_path(path)
    , m_file(path)
{
    // A copy keeps its job open for hours: only a dead holder makes the lock stale.
    m_file.setStaleLockTime(0);
}

JobFileLock::Result JobFileLock::tryLock()
{
    if (m_file.tryLock(0))
        return Result::Taken;
    return m_file.error() == QLockFile::LockFailedError ? Result::HeldByAnother : Result::Failed;
}
