/*
 * Keeps a catalogue's compressed data as a file in the private directory and its date in the
 * user's settings, both keyed by the same encoded name. The two are stored separately: write()
 * leaves the date alone and storeDate() the file, so the caller keeps them in step. sqlText()
 * turns catalogue SQL into text.
 */
#include "app/CatalogueCache.h"

#include "app/CatalogueList.h"
#include "app/PrivateFiles.h"

#include <QDir>
#include <QSaveFile>
#include <QSettings>

namespace {

QSettings userSettings()
{
    return QSettings(QStringLiteral("framor"), QStringLiteral("user"));
}

} // namespace

QString CatalogueCache::filePath(const QString &name)
{
    const QString dir = privateDirectory();
    if (dir.isEmpty())
        return QString();
    return QDir(dir).filePath(QStringLiteral("frm-") + encodedFileName(name));
}

QString CatalogueCache::settingsKey(const QString &name)
{
    return QStringLiteral("Catalog/") + encodedFileName(name) + QStringLiteral("/date");
}

// A name without a stored date gives "0".
QString CatalogueCache::storedDate(const QString &name)
{
    return userSettings().value(settingsKey(name), QStringLiteral("0")).toString();
}

void CatalogueCache::storeDate(const QString &name, const QString &date)
{
    userSettings().setValue(settingsKey(name), date);
}

void CatalogueCache::forgetDate(const QString &name)
{
    userSettings().remove(settingsKey(name));
}

bool CatalogueCache::write(const QString &name, const QByteArray &gzip, QString *error)
{
    const QString path = filePath(name);
    if (path.isEmpty()) {
        *error = QStringLiteral("There is no private directory for the cache.");
        return false;
    }
    // QSaveFile replaces the old file only at commit(), so a failed step leaves the earlier copy
    // in place. Permissions are narrowed before any data is written.
    QSaveFile file(path);
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerOnly) ||
        file.write(gzip) != gzip.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Each line ends at its first NUL, while line breaks stay: "ab\0cd\nef" becomes "ab\nef".
QString CatalogueCache::sqlText(const QByteArray &sql)
{
    if (!sql.contains('\0'))
        return decodeServerText(sql);
    QByteArray cut;
    cut.reserve(sql.size());
    bool first = true;
    for (const QByteArray &line : sql.split('\n')) {
        const qsizetype nul = line.indexOf('\0');
        if (!first)
            cut += '\n';
        first = false;
        cut += nul < 0 ? line : line.left(nul);
    }
    return decodeServerText(cut);
}
