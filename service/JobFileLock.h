#pragma once

#include <QLockFile>
#include <QString>

// Keeps a second copy of the program on this computer off a job that one copy has open: the
// recovery file beside the lock is that copy's alone. A lock left by a copy that died is
// taken over; a live one is never broken, however old.
class JobFileLock
{
public:
    enum class Result { Taken, HeldByAnother, Failed };

    explicit JobFileLock(const QString &path);
    JobFileLock(const JobFileLock &) = delete;
    JobFileLock &operator=(const JobFileLock &) = delete;

    // At once, without waiting for the holder.
    Result tryLock();
    QString path() const { return m_path; }

private:
    QString m_path;
    QLockFile m_file;
};
