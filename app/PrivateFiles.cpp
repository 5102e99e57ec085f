#include "app/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

QString privateDirectory(QString *error)
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (path.isEmpty()) {
        fail(error, QStringLiteral("No application data location is known."));
        return QString();
    }
    const QFileInfo info(path);
    if (info.exists() && !info.isDir()) {
        fail(error, QStringLiteral("%1 is not a directory.").arg(path));
        return QString();
    }
    if (!info.exists()) {
        // The parents as usual, the directory itself for the owner alone from the start.
        const QString parent = info.absolutePath();
        if (!QDir().mkpath(parent) || !QDir(parent).mkdir(info.fileName(), ownerOnly)) {
            if (!QFileInfo(path).isDir()) {
                fail(error, QStringLiteral("Cannot make the directory %1.").arg(path));
                return QString();
            }
        }
    }
    if (!QFile::setPermissions(path, ownerOnly)) {
        fail(error, QStringLiteral("Cannot make %1 private.").arg(path));
        return QString();
    }
    return info.absoluteFilePath();
}

QString safeFileName(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("_");
    QString safe = name;
    for (QChar &c : safe) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') ||
            c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    // Leading dots: "..", "." and hidden names. Once no separator is left, a ".." inside a
    // name is harmless.
    for (QChar &c : safe) {
        if (c != QLatin1Char('.'))
            break;
        c = QLatin1Char('_');
    }
    return safe;
}
