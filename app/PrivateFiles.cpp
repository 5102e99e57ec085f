/*
 * Provides a directory closed to other users and turns arbitrary text into a single file name. The
 * two functions are independent; a caller combines them into a path.
 */
#include "app/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Two upper-case hex digits after a percent sign: '/' becomes "%2F".
void appendEncoded(QString *out, QChar c)
{
    // Only ASCII characters are ever encoded, so one byte each.
    *out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
}

bool needsEncoding(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || u == 0x7f || u == u'/' || u == u'\\' || u == u'%';
}

} // namespace

QString privateDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        return QString();
    const QString path = QDir(base).filePath(QStringLiteral("private"));
    if (!QDir().mkpath(path))
        return QString();
    // Checked before the permissions are set, because setPermissions would follow a link and
    // change its target.
    QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        return QString();
    // Also when it already existed: an older or hand-made one may be open to others.
    if (!QFile::setPermissions(path, ownerOnly))
        return QString();
    return path;
}

QString safeFileName(const QString &name)
{
    // No other name gives a lone "%", since a real percent sign becomes "%25".
    if (name.isEmpty())
        return QStringLiteral("%");
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool dot = c == u'.';
        // Looks both ways so that every dot of a run is encoded: "a..b" gives "a%2E%2Eb", while
        // "a.b" stays as it is.
        const bool dotRun = dot && ((i > 0 && name.at(i - 1) == u'.') ||
                                    (i + 1 < name.size() && name.at(i + 1) == u'.'));
        if (needsEncoding(c) || (dot && i == 0) || dotRun)
            appendEncoded(&out, c);
        else
            out += c;
    }
    return out;
}
