#include "service/RecoveryFiles.h"

#include "core/CheckedFile.h"
#include "core/Logging.h"
#include "core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>

namespace RecoveryFiles {
namespace {

constexpr int hashBytes = 32;

// Whole or not at all, and for the user alone: the recovery file is their work, and a failed
// write must leave the last good copy. Any thread.
bool writePrivateFile(const QString &path, const QByteArray &text)
{
    if (path.isEmpty() || text.isEmpty())
        return false;
    QString error;
    if (writeFileChecked(path, text, &error, FileAccess::OwnerOnly))
        return true;
    qCDebug(lcShell).noquote() << error;
    return false;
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
    QFile file(textPath(jobId));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *text = file.readAll();
    return true;
}

QSet<QByteArray> readBase(const QString &jobId)
{
    QSet<QByteArray> copies;
    QFile base(basePath(jobId));
    if (base.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = base.readAll().split('\n');
        for (const QByteArray &line : lines) {
            const QByteArray hash = QByteArray::fromHex(line.trimmed());
            if (hash.size() == hashBytes)
                copies.insert(hash);
        }
    }
    return copies;
}

QByteArray baseText(const QSet<QByteArray> &copies)
{
    QList<QByteArray> lines;
    for (const QByteArray &hash : copies)
        lines << hash.toHex();
    std::sort(lines.begin(), lines.end());
    QByteArray text;
    for (const QByteArray &line : std::as_const(lines))
        text += line + '\n';
    return text;
}

bool write(const QString &textPath, const QByteArray &text, const QString &basePath,
           const QByteArray &base)
{
    // Without it the recovery file is still worth having: its first save then asks.
    if (!base.isEmpty() && !writePrivateFile(basePath, base))
        qCDebug(lcShell) << "cannot write the recovery file's server copies";
    return writePrivateFile(textPath, text);
}

void remove(const QString &jobId)
{
    for (const QString &file : {textPath(jobId), basePath(jobId)}) {
        if (!file.isEmpty() && QFile::exists(file))
            QFile::remove(file);
    }
}

} // namespace RecoveryFiles
