#include "core/PrivateFiles.h"

#include "core/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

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

} // namespace

QString privateDirectory(QString *error)
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (path.isEmpty()) {
        setError(error, QStringLiteral("There is no per-user data directory."));
        return QString();
    }
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        if (!QDir().mkpath(path)) {
            setError(error, QStringLiteral("Cannot create the directory %1.").arg(path));
            return QString();
        }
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
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions now = info.permissions();
    if ((now & others) || (now & ownerOnly) != ownerOnly) {
        if (!QFile::setPermissions(path, ownerOnly)) {
            setError(error, QStringLiteral("Cannot make the directory %1 private.").arg(path));
            return QString();
        }
    }
    return info.absoluteFilePath();
}

QString safeFileName(const QString &name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        const bool control =
            c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
        safe +=
            (control || c == QLatin1Char('/') || c == QLatin1Char('\\')) ? QLatin1Char('_') : c;
    }
    safe.replace(QLatin1String(".."), QLatin1String("__"));
    if (safe.startsWith(QLatin1Char('.')))
        safe[0] = QLatin1Char('_');
    if (safe.isEmpty())
        safe = QStringLiteral("_");

    if (safe.toUtf8().size() > maxNameBytes) {
        const int dot = int(safe.lastIndexOf(QLatin1Char('.')));
        const QString suffix = dot > 0 && safe.size() - dot <= 16 ? safe.mid(dot) : QString();
        QString base = safe.left(safe.size() - suffix.size());
        while (!base.isEmpty() && (base + suffix).toUtf8().size() > maxNameBytes)
            base.chop(base.size() > 1 && base.at(base.size() - 1).isLowSurrogate() ? 2 : 1);
        safe = base + suffix;
    }
    return safe;
}

QString encodedFileName(const QString &name)
{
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
    if (!QDir().mkpath(QFileInfo(path).path())) {
        setError(error, QStringLiteral("Cannot create the directory of %1.").arg(path));
        return false;
    }
    return makeOwnerOnlyFile(path, error);
}
