/*
 * Finds or makes folders and files that the current user alone can reach, and turns free text into
 * file names. privateDirectory() builds a missing folder through makePrivatePath(), then checks
 * type and owner before tightenOwnFolder() changes its mode. makeUserSettingsPrivate() does
 * similar work for the settings folder and leaves the file itself to makeOwnerOnlyFile(). The name
 * functions touch no disk: safeFileName() may map two names to one, while encodedFileName() keeps
 * them apart and does not shorten.
 */
#include "core/PrivateFiles.h"

#include "core/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Most file systems allow 255 bytes for one name.
constexpr int maxNameBytes = 255;

const QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                        QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::WriteOther | QFileDevice::ExeOther;

// A folder of ours that others may enter, or that we cannot fully use, becomes ours alone.
bool tightenOwnFolder(const QFileInfo &info)
{
    const QFileDevice::Permissions now = info.permissions();
    // The masks pick out the bits that count, since permissions() may also report the current
    // user's access as separate flags. 0700 passes; 0750 and 0500 are both reset to 0700.
    if (!(now & others) && (now & ownerOnly) == ownerOnly)
        return true;
    return QFile::setPermissions(info.absoluteFilePath(), ownerOnly);
}

} // namespace

QString privateDirectory(QString *error)
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (path.isEmpty()) {
        setError(error, QStringLiteral("There is no per-user data directory."));
        return QString();
    }
    QFileInfo info(path);
    // exists() follows links, so a dangling link counts as missing; the second test keeps it out
    // of this branch and leaves it to the check below to refuse.
    if (!info.exists() && !info.isSymLink()) {
        if (!makePrivatePath(path, error))
            return QString();
        // QFileInfo caches what it read, so without this the new folder could still count as
        // missing.
        info.refresh();
    }
    if (info.isSymLink() || !info.isDir()) {
        setError(error, QStringLiteral("%1 is not a directory.").arg(path));
        return QString();
    }
    if (info.ownerId() != ::geteuid()) {
        setError(error, QStringLiteral("The directory %1 belongs to another user.").arg(path));
        return QString();
    }
    if (!tightenOwnFolder(info)) {
        setError(error, QStringLiteral("Cannot make the directory %1 private.").arg(path));
        return QString();
    }
    return info.absoluteFilePath();
}

bool openPrivateFile(const QString &path, QFile *file)
{
    if (path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    struct stat status = {};
    // lstat() looks at the name itself, so a link is refused here, and a pipe or device is turned
    // away before open() could act on it.
    if (::lstat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // Checked again on what was opened, in case the name was given to something else meanwhile;
    // the open itself neither follows a link nor waits.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    // From here `file` owns the descriptor and closes it.
    return file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
}

bool makePrivatePath(const QString &path, QString *error)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString folder;
    for (const QString &part : parts) {
        folder += QLatin1Char('/') + part;
        // isDir() follows links, so a link to a folder passes as an existing part and its mode
        // stays untouched.
        if (QFileInfo(folder).isDir())
            continue;
        // EEXIST is accepted because another process may make the folder between the test and
        // mkdir(); isDir() then confirms what stands there.
        const QByteArray name = QFile::encodeName(folder);
        // The mode alone would still lose to an odd umask that takes the owner's bits.
        if ((::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) ||
            !QFileInfo(folder).isDir() || ::chmod(name.constData(), 0700) != 0) {
            setError(error, QStringLiteral("Cannot create the directory %1.").arg(folder));
            return false;
        }
    }
    return true;
}

namespace {

// Separators, control characters and ".." made harmless; never empty.
QString harmlessName(const QString &name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        const bool control =
            c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
        safe +=
            (control || c == QLatin1Char('/') || c == QLatin1Char('\\')) ? QLatin1Char('_') : c;
    }
    // Runs after the separators are replaced: "a/../b" is "a_.._b" by now and becomes "a____b".
    safe.replace(QLatin1String(".."), QLatin1String("__"));
    if (safe.startsWith(QLatin1Char('.')))
        safe[0] = QLatin1Char('_');
    if (safe.isEmpty())
        safe = QStringLiteral("_");
    return safe;
}

// The longest start of `base` that with `suffix` takes at most maxNameBytes bytes.
QString shortened(QString base, const QString &suffix)
{
    // No character takes less than a byte: an id of megabytes is cut at once.
    if (base.size() > maxNameBytes) {
        base.truncate(maxNameBytes);
        if (base.at(base.size() - 1).isHighSurrogate())
            base.chop(1);
    }
    // The size is counted in UTF-8 bytes, and a surrogate pair goes as two units so that no half
    // remains.
    while (!base.isEmpty() && (base + suffix).toUtf8().size() > maxNameBytes)
        base.chop(base.size() > 1 && base.at(base.size() - 1).isLowSurrogate() ? 2 : 1);
    return base;
}

} // namespace

QString safeFileName(const QString &name)
{
    const QString safe = harmlessName(name);
    if (safe.toUtf8().size() <= maxNameBytes)
        return safe;
    const int dot = int(safe.lastIndexOf(QLatin1Char('.')));
    // The 16 include the dot; a longer tail is cut like the rest of the name. 300 letters with
    // ".pdf" come out as 251 ASCII letters and ".pdf", 255 bytes.
    const QString suffix = dot > 0 && safe.size() - dot <= 16 ? safe.mid(dot) : QString();
    return shortened(safe.left(safe.size() - suffix.size()), suffix) + suffix;
}

QString safeFileName(const QString &name, const QString &suffix)
{
    return shortened(harmlessName(name), suffix) + suffix;
}

QString encodedFileName(const QString &name)
{
    // A lone "%" cannot come from another name, as encode() puts at least two hex digits after
    // each one.
    if (name.isEmpty())
        return QStringLiteral("%");
    const auto encode = [](QChar c) {
        return QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
    };
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const char16_t u = c.unicode();
        const bool special = u < 0x20 || u == 0x7f || u == u'/' || u == u'\\' || u == u'%';
        const bool dot = u == u'.';
        const bool dotRun = dot && ((i > 0 && name.at(i - 1) == u'.') ||
                                    (i + 1 < name.size() && name.at(i + 1) == u'.'));
        // A single inner dot stays: "a.b" is unchanged, "a..b" becomes "a%2E%2Eb" and ".conf"
        // becomes "%2Econf".
        if (special || (dot && i == 0) || dotRun)
            out += encode(c);
        else
            out += c;
    }
    return out;
}

bool makeUserSettingsPrivate(QString *error)
{
    const QString path = QSettings(QStringLiteral("framor"), QStringLiteral("user")).fileName();
    const QString folderPath = QFileInfo(path).path();
    // The folder must stand before makeOwnerOnlyFile() below, which creates just the file.
    if (!makePrivatePath(folderPath, error))
        return false;
    const QFileInfo folder(folderPath);
    // Ours and open to others, perhaps from a run under a lax umask: tightened.
    if (!folder.isSymLink() && folder.ownerId() == ::geteuid() && !tightenOwnFolder(folder)) {
        setError(error,
                 QStringLiteral("Cannot make the directory %1 private.").arg(folder.filePath()));
        return false;
    }
    return makeOwnerOnlyFile(path, error);
}
