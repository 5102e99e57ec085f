/*
 * Keeps downloaded catalogues as gzip files and their dates in the user's settings, both under an
 * encoded form of the name. The file and the date are stored by separate calls, so a caller must
 * keep the two in step. Cached copies are unpacked by read(), fresh downloads by unpackDownload(),
 * and sqlText() turns the resulting bytes into text.
 */
#include "service/CatalogueCache.h"

#include "service/CatalogueList.h"
#include "service/Gzip.h"
#include "core/CheckedFile.h"
#include "core/Messages.h"
#include "core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

QSettings userSettings()
{
    // Built in the return statement, as a QSettings cannot be copied.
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
    return writeFileChecked(path, gzip, error, FileAccess::OwnerOnly);
}

CatalogueCache::Copy CatalogueCache::read(const QString &name, QByteArray *sql)
{
    sql->clear();
    const QString path = filePath(name);
    QFile file;
    if (!openPrivateFile(path, &file)) {
        // A link, a pipe or a device in its place is never read: the catalogue is fetched
        // again, and its new copy takes that place.
        const QFileInfo info(path);
        // The link test comes first because exists() follows links and is false for a dangling
        // one. A missing file or a directory counts as Unreadable.
        return info.isSymLink() || (info.exists() && !info.isFile() && !info.isDir())
                   ? Copy::Broken
                   : Copy::Unreadable;
    }
    const QByteArray gzip = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Copy::Unreadable;
    QString gzipError;
    if (gzip.isEmpty() || !gzipDecompress(gzip, sql, &gzipError))
        return Copy::Broken;
    return Copy::Whole;
}

bool CatalogueCache::unpackDownload(const QString &name, const QByteArray &gzip, QByteArray *sql,
                                    QString *why)
{
    // Shown only for PastLimit, where it completes the sentence, as in "the download unpacks to
    // more than 256 MB"; damage gets fixed words.
    QString gzipError;
    // Nothing is unpacked for an empty download, so *sql is then left untouched: use it only when
    // the result is true.
    const Gunzip unpacked = gzip.isEmpty() ? Gunzip::Damaged : gunzip(gzip, sql, &gzipError);
    if (unpacked == Gunzip::Whole)
        return true;
    *why = QStringLiteral("Catalogue %1: the download %2")
               .arg(Messages::excerpt(name), unpacked == Gunzip::PastLimit
                                                 ? gzipError
                                                 : QStringLiteral("is not valid gzip data"));
    return false;
}

QString CatalogueCache::sqlText(const QByteArray &sql)
{
    if (!sql.contains('\0'))
        return decodeServerText(sql);
    // Cut as bytes, before decoding: in UTF-8 neither NUL nor a newline can be part of a longer
    // character. "a\0b\nc" becomes "a\nc", so the number of lines stays the same.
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
