#include "core/CheckedFile.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cerrno>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TestLimit
{
    std::mutex mutex;
    qint64 bytes = -1;
    QString folder;
};

TestLimit &testLimit()
{
    static TestLimit limit;
    return limit;
}

// The test limit for this file; -1 when there is none.
qint64 limitFor(const QString &path)
{
    TestLimit &limit = testLimit();
    const std::lock_guard<std::mutex> lock(limit.mutex);
    if (limit.bytes < 0 || (!limit.folder.isEmpty() && !path.startsWith(limit.folder + '/')))
        return -1;
    return limit.bytes;
}

// The bytes the next write may take, as far as the limit allows; -1 when none may.
qint64 allowedChunk(qint64 limit, qint64 done, qint64 wanted)
{
    if (limit < 0)
        return wanted;
    const qint64 left = limit - done;
    return left > 0 ? qMin(wanted, left) : -1;
}

} // namespace

bool writeFileChecked(const QString &path, const QByteArray &bytes, QString *error,
                      FileAccess access, QString *reason)
{
    const auto fail = [error, reason](const QString &text, const QString &why) {
        if (error)
            *error = text;
        if (reason)
            *reason = why;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No file name given."), QStringLiteral("no file name given"));
    // QSaveFile writes to a link's target: a link (or a pipe, a device) under a private file's
    // name goes first, and the new file takes its place. A folder there is not removed.
    struct stat status = {};
    const QByteArray name = QFile::encodeName(path);
    if (access == FileAccess::OwnerOnly && ::lstat(name.constData(), &status) == 0 &&
        !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode) && ::unlink(name.constData()) != 0)
        return fail(QStringLiteral("Cannot remove %1, which is not a file of its own: %2")
                        .arg(path, qt_error_string(errno)),
                    qt_error_string(errno));

    // Unbuffered: a write that the system takes only in part (a full disk, a size limit) is
    // seen here. Through a buffer it would fail unseen, and commit() would put the cut-short
    // file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(QStringLiteral("Cannot open %1 for writing: %2").arg(path, file.errorString()),
                    file.errorString());
    const auto cancel = [&](const QString &why) {
        file.cancelWriting();
        return fail(QStringLiteral("Cannot write %1: %2").arg(path, why), why);
    };
    if (access == FileAccess::OwnerOnly &&
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return cancel(file.errorString());

    const qint64 limit = limitFor(path);
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 chunk = allowedChunk(limit, done, bytes.size() - done);
        if (chunk < 0)
            return cancel(qt_error_string(ENOSPC));
        const qint64 written = file.write(bytes.constData() + done, chunk);
        if (written <= 0)
            return cancel(file.errorString());
        done += written;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return cancel(file.errorString());
    // Some file systems hand out the space only when the data goes to disk: asked here, since
    // commit() would not say.
    if (::fsync(file.handle()) != 0 && errno != EINVAL)
        return cancel(qt_error_string(errno));
    if (!file.commit())
        return fail(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()),
                    file.errorString());
    return true;
}

void setFileWriteLimitForTests(qint64 bytes, const QString &folder)
{
    TestLimit &limit = testLimit();
    const std::lock_guard<std::mutex> lock(limit.mutex);
    limit.bytes = bytes;
    limit.folder = folder;
}
