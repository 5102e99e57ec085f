#include "service/RecoveryFiles.h"

#include "service/JobEncoder.h"
#include "core/CheckedFile.h"
#include "core/Logging.h"
#include "core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <cctype>

namespace RecoveryFiles {
namespace {

constexpr int hashHexDigits = 64;
const QByteArray damagedPrefix = QByteArrayLiteral("damaged ");
const QByteArray uncertainPrefix = QByteArrayLiteral("uncertain ");
// The recovery text the base goes with.
const QByteArray textPrefix = QByteArrayLiteral("text ");
// The edits' base was not known when the file was written: a later restore does not know it
// either, whatever other copies the file names.
const QByteArray unconfirmedLine = QByteArrayLiteral("unconfirmed");

// Whole or not at all, for the user alone and a file of its own: the recovery file is their work,
// and a failed write must leave the last good copy. Any thread.
bool writePrivateFile(const QString &path, const QByteArray &text, QString *error)
{
    if (path.isEmpty() || text.isEmpty())
        return false;
    if (writeFileChecked(path, text, error, FileAccess::OwnerOnly))
        return true;
    qCDebug(lcShell).noquote() << *error;
    return false;
}

bool openRegularFile(const QString &path, QFile *file)
{
    if (openPrivateFile(path, file))
        return true;
    if (QFileInfo(path).isSymLink() || QFileInfo::exists(path))
        qCWarning(lcShell) << "not a regular file of its own, not read:" << path;
    return false;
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
    return !file.isEmpty() && (QFileInfo::exists(file) || QFileInfo(file).isSymLink());
}

bool readText(const QString &jobId, QByteArray *text)
{
    QFile file;
    if (!openRegularFile(textPath(jobId), &file))
        return false;
    *text = file.readAll();
    return true;
}

KnownCopies readBase(const QString &jobId, const QByteArray &textHash)
{
    KnownCopies copies;
    QFile file;
    bool unconfirmed = false;
    QByteArray forText;
    if (openRegularFile(basePath(jobId), &file)) {
        // Line by line and only so far: whatever the file has grown to, little of it is held.
        for (int line = 0; line < baseLineLimit; ++line) {
            const QByteArray text = file.readLine(baseLineBytes).trimmed();
            if (text.isEmpty() && file.atEnd())
                break;
            const auto named = [&text](const QByteArray &prefix) {
                return text.startsWith(prefix) ? hashOf(text.mid(prefix.size())) : QByteArray();
            };
            if (text == unconfirmedLine) {
                unconfirmed = true;
            } else if (const QByteArray hash = named(textPrefix); !hash.isEmpty()) {
                forText = hash;
            } else if (const QByteArray hash = named(damagedPrefix); !hash.isEmpty()) {
                copies.damaged.insert(hash);
            } else if (const QByteArray hash = named(uncertainPrefix); !hash.isEmpty()) {
                copies.uncertain.insert(hash);
            } else if (const QByteArray hash = hashOf(text); !hash.isEmpty()) {
                copies.own.insert(hash);
            }
        }
    }
    // Written for another text (or before bases named theirs): it may name a copy that this
    // text does not hold, as one to replace.
    if (textHash.isEmpty() || forText != textHash)
        copies = KnownCopies();
    copies.baseKnown = !copies.own.isEmpty() && !unconfirmed;
    return copies;
}

QByteArray baseText(const KnownCopies &copies, const QByteArray &textHash)
{
    QList<QByteArray> lines;
    for (const QByteArray &hash : copies.own)
        lines << hash.toHex();
    for (const QByteArray &hash : copies.damaged)
        lines << damagedPrefix + hash.toHex();
    for (const QByteArray &hash : copies.uncertain)
        lines << uncertainPrefix + hash.toHex();
    std::sort(lines.begin(), lines.end());
    if (!copies.baseKnown)
        lines << unconfirmedLine;
    QByteArray text = textPrefix + textHash.toHex() + '\n';
    for (const QByteArray &line : std::as_const(lines))
        text += line + '\n';
    return text;
}

Written write(const QString &textPath, const QByteArray &text, const QString &basePath,
              const KnownCopies &copies)
{
    Written written;
    QString error;
    written.text = writePrivateFile(textPath, text, &error);
    // Never a base for a text that is not there: beside an older text it would name copies
    // that text does not hold.
    if (!written.text)
        return written;
    written.textHash = JobEncoder::hash(text);
    written.base = writeBase(basePath, copies, written.textHash, &written.baseError);
    return written;
}

bool writeBase(const QString &basePath, const KnownCopies &copies, const QByteArray &textHash,
               QString *error)
{
    // Nowhere to keep it, or no text it goes with: the recovery file says the former itself.
    if (basePath.isEmpty() || textHash.isEmpty())
        return false;
    return writePrivateFile(basePath, baseText(copies, textHash), error);
}

void remove(const QString &jobId)
{
    // A link goes, never its target.
    for (const QString &file : {textPath(jobId), basePath(jobId)}) {
        if (!file.isEmpty())
            QFile::remove(file);
    }
}

} // namespace RecoveryFiles
