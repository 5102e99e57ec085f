#include "core/CheckedFile.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace {

std::atomic<qint64> writeLimit{-1};

// The bytes the next write may take, as far as the test limit allows; -1 when none may.
qint64 allowedChunk(qint64 done, qint64 wanted)
{
    const qint64 limit = writeLimit.load();
    if (limit < 0)
        return wanted;
    const qint64 left = limit - done;
    return left > 0 ? qMin(wanted, left) : -1;
}

} // namespace

bool writeFileChecked(const QString &path, const QByteArray &bytes, QString *error,
                      FileAccess access)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No file name given."));

    // Unbuffered: a write that the system takes only in part (a full disk, a size limit) is
    // seen here. Through a buffer it would fail unseen, and commit() would put the cut-short
    // file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(QStringLiteral("Cannot open %1 for writing: %2").arg(path, file.errorString()));
    const auto cancel = [&](const QString &reason) {
        file.cancelWriting();
        return fail(QStringLiteral("Cannot write %1: %2").arg(path, reason));
    };
    if (access == FileAccess::OwnerOnly &&
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return cancel(file.errorString());

    for (qint64 done = 0; done < bytes.size();) {
        const qint64 chunk = allowedChunk(done, bytes.size() - done);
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
        return fail(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return true;
}

void setFileWriteLimitForTests(qint64 bytes)
{
    writeLimit.store(bytes);
}
