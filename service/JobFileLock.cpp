#include "service/JobFileLock.h"

#include <QFile>

JobFileLock::JobFileLock(const QString &path)
    : m_path(path)
    , m_file(path)
{
    // A copy keeps its job open for hours: only a dead holder makes the lock stale.
    m_file.setStaleLockTime(0);
}

JobFileLock::Result JobFileLock::tryLock()
{
    if (m_file.tryLock(0)) {
        // Made with the process's umask; the private files beside it are the user's alone.
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return Result::Taken;
    }
    return m_file.error() == QLockFile::LockFailedError ? Result::HeldByAnother : Result::Failed;
}
