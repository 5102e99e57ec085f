#include "service/RecoveryFiles.h"

#include "core/CheckedFile.h"
#include "core/Logging.h"
#include "core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cctype>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RecoveryFiles {
namespace {

constexpr int hashHexDigits = 64;
const QByteArray damagedPrefix = QByteArrayLiteral("damaged ");
// The edits' base was not known when the file was written: a later restore does not know it
// either, whatever other copies the file names.
const QByteArray unconfirmedLine = QByteArrayLiteral("unconfirmed");

// Whole or not at all, and for the user alone: the recovery file is their work, and a failed
// write must leave the last good copy. Any thread.
bool writePrivateFile(const QString &path, const QByteArray &text, QString *error)
{
    if (path.isEmpty() || text.isEmpty())
        return false;
    if (writeFileChecked(path, text, error, FileAccess::OwnerOnly))
        return true;
    qCDebug(lcShell).noquote() << *error;
    return false;
}

// Opened only when it is a regular file: the open of a named pipe waits for a writer, and a
// device may never end. The open itself does not wait.
bool openRegularFile(const QString &path, QFile *file)
{
    struct stat status = {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    if (!S_ISREG(status.st_mode)) {
        qCWarning(lcShell) << "not a regular file, left alone:" << path;
        return false;
    }
    // Checked again on what was opened, in case the name was given to something else meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        qCWarning(lcShell) << "not a regular file, left alone:" << path;
        ::close(fd);
        return false;
    }
    return file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
}

// The hash a line names, or nothing unless it is exactly that many hex digits.
QByteArray hashOf(const QByteArray &hex)
{
    if (hex.size() != hashHexDigits)
        return QByteArray();
    for (const char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return QByteArray();
    }
    return QByteArray::fromHex(hex);
}

} // namespace

QString path(const QString &jobId, const QString &suffix)
{
    const QString dir = privateDirectory();
    if (dir.isEmpty())
        return QString();
    return QDir(dir).filePath(QStringLiteral("frm-") + encodedFileName(jobId) + suffix);
}

QString textPath(const QString &jobId)
{
    return path(jobId, QStringLiteral(".tmp"));
}

QString basePath(const QString &jobId)
{
    return path(jobId, QStringLiteral(".base"));
}

bool exists(const QString &jobId)
{
    const QString file = textPath(jobId);
    return !file.isEmpty() && QFile::exists(file);
}

bool readText(const QString &jobId, QByteArray *text)
{
    QFile file;
    if (!openRegularFile(textPath(jobId), &file))
        return false;
    *text = file.readAll();
    return true;
}

KnownCopies readBase(const QString &jobId)
{
    KnownCopies copies;
    QFile file;
    bool unconfirmed = false;
    if (openRegularFile(basePath(jobId), &file)) {
        // Line by line and only so far: whatever the file has grown to, little of it is held.
        for (int line = 0; line < baseLineLimit; ++line) {
            const QByteArray text = file.readLine(baseLineBytes).trimmed();
            if (text.isEmpty() && file.atEnd())
                break;
            if (text == unconfirmedLine) {
                unconfirmed = true;
            } else if (text.startsWith(damagedPrefix)) {
                const QByteArray hash = hashOf(text.mid(damagedPrefix.size()));
                if (!hash.isEmpty())
                    copies.damaged.insert(hash);
            } else if (const QByteArray hash = hashOf(text); !hash.isEmpty()) {
                copies.own.insert(hash);
            }
        }
    }
    copies.baseKnown = !copies.own.isEmpty() && !unconfirmed;
    return copies;
}

QByteArray baseText(const KnownCopies &copies)
{
    QList<QByteArray> lines;
    for (const QByteArray &hash : copies.own)
        lines << hash.toHex();
    for (const QByteArray &hash : copies.damaged)
        lines << damagedPrefix + hash.toHex();
    std::sort(lines.begin(), lines.end());
    if (!copies.baseKnown)
        lines << unconfirmedLine;
    QByteArray text;
    for (const QByteArray &line : std::as_const(lines))
        text += line + '\n';
    return text;
}

Written write(const QString &textPath, const QByteArray &text, const QString &basePath,
              const QByteArray &base)
{
    Written written;
    written.base = writeBase(basePath, base, &written.baseError);
    QString error;
    written.text = writePrivateFile(textPath, text, &error);
    return written;
}

bool writeBase(const QString &basePath, const QByteArray &base, QString *error)
{
    // Nothing to keep, or nowhere to keep it: the recovery file says the latter itself.
    if (base.isEmpty() || basePath.isEmpty())
        return false;
    return writePrivateFile(basePath, base, error);
}

void remove(const QString &jobId)
{
    for (const QString &file : {textPath(jobId), basePath(jobId)}) {
        if (!file.isEmpty() && QFile::exists(file))
            QFile::remove(file);
    }
}

} // namespace RecoveryFiles
