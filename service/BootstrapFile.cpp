/*
 * Turns a small XML file into a cookie, a host and a reference, or into a status with an error
 * text. read() only fetches the bytes and parse() does the rest; the limits are checked before the
 * DOM is built, so a refused file never becomes a tree.
 */
#include "service/BootstrapFile.h"

#include "core/XmlLimits.h"

#include <QDomDocument>
#include <QFile>

BootstrapFile BootstrapFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // m_status keeps its default, CannotOpen; line and column stay 0.
        BootstrapFile bootstrap;
        bootstrap.m_error = file.errorString();
        return bootstrap;
    }
    // One byte past the limit is enough to refuse it; a device without end is never read out.
    return parse(file.read(MaxSize + 1));
}

BootstrapFile BootstrapFile::parse(const QByteArray &content)
{
    BootstrapFile bootstrap;
    XmlLimits limits(XmlLimits::DefaultMaxDepth, MaxSize);
    if (!limits.check(content)) {
        bootstrap.m_status = Status::Refused;
        bootstrap.m_error = limits.errorString();
        bootstrap.m_line = limits.lineNumber();
        bootstrap.m_column = limits.columnNumber();
        return bootstrap;
    }
    QDomDocument document(QStringLiteral("bootstrap"));
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(content, &message, &line, &column)) {
        bootstrap.m_status = Status::NotXml;
        bootstrap.m_error = message;
        bootstrap.m_line = line;
        bootstrap.m_column = column;
        return bootstrap;
    }

    bool hasCode = false;
    QString code;
    // Only direct children of the root are looked at, whatever the root is called; a missing
    // element leaves its value empty and the status still Read.
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("encryptionCode")) {
            code = e.text();
            hasCode = true;
        } else if (e.tagName() == QLatin1String("reference")) {
            bootstrap.m_reference = e.text();
        } else if (e.tagName() == QLatin1String("host")) {
            bootstrap.m_host = e.text();
        }
    }
    // hasCode tells an empty element from a missing one: the first gives the bare prefix, the
    // second an empty string.
    bootstrap.m_cookie = hasCode ? QStringLiteral("PHPSESSID=") + code : QString();
    bootstrap.m_status = Status::Read;
    return bootstrap;
}
