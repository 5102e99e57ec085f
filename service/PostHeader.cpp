/*
 * Collects a request line, header lines and a multipart body, then hands them out as text or
 * bytes. The header and the body are kept apart and meet only in finish, which can write the
 * body's size into the header. So the order of calls matters: setBoundary before the first part,
 * since each part start copies the current boundary, then the parts, then finish, and toBytes
 * after that. Refused text does not stop a call; it only records an error, so isValid has to be
 * asked before sending.
 */
#include "service/PostHeader.h"

#include <QFile>
#include <QIODevice>
#include <QUrl>

#include <algorithm>

namespace {

const char crlf[] = "\r\n";

// Covers CR, LF, NUL and tab, since all of them are in Unicode category Cc. Empty text passes, so
// callers that need some text test for that themselves.
bool hasControl(const QString &text)
{
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// Multipart text and the header go out as UTF-8, the same bytes a percent-encoded query gives.
QByteArray eightBit(const QString &text)
{
    return text.toUtf8();
}

} // namespace

PostHeader::PostHeader(const QString &path)
{
    setRequest(QStringLiteral("POST"), path);
    addValue(QStringLiteral("User-Agent"), QStringLiteral("KVB Plugin"));
    addValue(QStringLiteral("Accept"), QStringLiteral("*/*;q=0.5"));
    addValue(QStringLiteral("Connection"), QStringLiteral("keep-alive"));
    addValue(QStringLiteral("Keep-Alive"), QStringLiteral("300"));
    addValue(QStringLiteral("Cache-Control"), QStringLiteral("no-cache"));
}

void PostHeader::setRequest(const QString &method, const QString &path)
{
    if (method.isEmpty() || hasControl(method) || method.contains(QLatin1Char(' ')))
        refuse(QStringLiteral("method"), method);
    // A blank would end the request target early.
    if (path.isEmpty() || hasControl(path) || path.contains(QLatin1Char(' ')))
        refuse(QStringLiteral("path"), path);
    // Stored even when refused above; only the recorded error marks the header as unusable.
    m_method = method;
    m_path = path;
}

void PostHeader::addValue(const QString &key, const QString &value)
{
    checkHeaderText(QStringLiteral("header key"), key);
    // A colon would end the key early, so "a:b" would be read as key "a" with a value starting
    // with "b".
    if (key.isEmpty() || key.contains(QLatin1Char(':')) || key.contains(QLatin1Char(' ')))
        refuse(QStringLiteral("header key"), key);
    checkHeaderText(QStringLiteral("header value"), value);
    m_lines.append(qMakePair(key, value));
}

void PostHeader::setValue(const QString &key, const QString &value)
{
    // A match keeps its place and its own spelling of the key: setContentLength changes an
    // existing "Content-Length" line rather than adding a lower-case second one. Later lines with
    // the same key are left alone.
    for (QPair<QString, QString> &line : m_lines) {
        if (line.first.compare(key, Qt::CaseInsensitive) == 0) {
            checkHeaderText(QStringLiteral("header value"), value);
            line.second = value;
            return;
        }
    }
    addValue(key, value);
}

QString PostHeader::value(const QString &key) const
{
    for (const QPair<QString, QString> &line : m_lines) {
        if (line.first.compare(key, Qt::CaseInsensitive) == 0)
            return line.second;
    }
    // A missing key and an empty value look alike here; hasKey tells them apart.
    return QString();
}

bool PostHeader::hasKey(const QString &key) const
{
    for (const QPair<QString, QString> &line : m_lines) {
        if (line.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void PostHeader::setContentType(const QString &type)
{
    setValue(QStringLiteral("content-type"), type);
}

void PostHeader::setContentLength(qint64 length)
{
    setValue(QStringLiteral("content-length"), QString::number(length));
}

QString PostHeader::toString() const
{
    QString text = m_method + QLatin1Char(' ') + m_path + QStringLiteral(" HTTP/1.1\r\n");
    for (const QPair<QString, QString> &line : m_lines)
        text += line.first + QStringLiteral(": ") + line.second + QStringLiteral("\r\n");
    // The empty line ends the header; the body follows directly after it.
    text += QStringLiteral("\r\n");
    return text;
}

QByteArray PostHeader::toBytes() const
{
    return eightBit(toString());
}

void PostHeader::setBoundary(const QString &boundary)
{
    checkPartName(QStringLiteral("boundary"), boundary);
    if (boundary.isEmpty())
        refuse(QStringLiteral("boundary"), boundary);
    m_boundary = boundary;
    setContentType(QStringLiteral("multipart/form-data; boundary=%1").arg(boundary));
}

void PostHeader::addField(const QString &name, const QString &value)
{
    appendPartStart(name);
    // The first line end closes the Content-Disposition line that appendPartStart left open, the
    // second makes the empty line before the value.
    m_body += crlf;
    m_body += crlf;
    m_body += eightBit(value);
    m_body += crlf;
}

bool PostHeader::addFile(const QString &name, const QByteArray &data, const QString &filename)
{
    checkPartName(QStringLiteral("file name"), filename);
    appendPartStart(name);
    m_body += "; filename=\"" + eightBit(filename) + "\"\r\n";
    m_body += "Content-Type: application/octet-stream\r\n\r\n";
    m_body += data;
    m_body += crlf;
    return true;
}

bool PostHeader::addFile(const QString &name, QIODevice *device, const QString &filename)
{
    // The device is opened here, so every way out after this point closes it again.
    if (!device || !device->open(QIODevice::ReadOnly))
        return false;
    QString usedName = filename;
    if (usedName.isEmpty()) {
        if (auto *file = qobject_cast<QFile *>(device))
            usedName = file->fileName();
    }
    // Read straight into the body, with no copy of the file beside it.
    const qsizetype before = m_body.size();
    checkPartName(QStringLiteral("file name"), usedName);
    appendPartStart(name);
    m_body += "; filename=\"" + eightBit(usedName) + "\"\r\n";
    m_body += "Content-Type: application/octet-stream\r\n\r\n";
    constexpr qint64 block = 64 * 1024;
    // Only a guess for the reserve, so 0 does no harm for a sequential device, whose full length
    // is not known ahead.
    const qint64 expected = device->isSequential() ? 0 : device->size();
    // The spare block is for the last round, which grows the body before it learns that nothing is
    // left. With 100000 bytes the reads give 65536, 34464 and 0, and the body briefly needs 165536
    // bytes, just what was reserved.
    m_body.reserve(m_body.size() + expected + block);
    for (;;) {
        const qsizetype at = m_body.size();
        m_body.resize(at + block);
        const qint64 got = device->read(m_body.data() + at, block);
        // A failed read gives -1, which counts as 0 here so that the size never drops below where
        // this block began.
        m_body.resize(at + std::max<qint64>(got, 0));
        if (got < 0) {
            device->close();
            // Takes back the part start as well as the data, so the body ends where it did before
            // the call.
            m_body.truncate(before);
            return false;
        }
        if (got == 0)
            break;
    }
    device->close();
    m_body += crlf;
    return true;
}

QByteArray PostHeader::finish(bool setLength)
{
    // Call this once, after the last part: each call adds another closing delimiter. The length is
    // taken afterwards because it has to include that line, which is 17 bytes for a boundary of 11
    // characters.
    m_body += "--" + eightBit(m_boundary) + "--\r\n";
    if (setLength)
        setContentLength(m_body.size());
    return m_body;
}

QString PostHeader::encodeQueryValue(const QString &value)
{
    // The encoded form is plain ASCII, so Latin-1 loses nothing: "a+b" becomes "a%2Bb".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString PostHeader::standardBoundary()
{
    return QStringLiteral("75053795710");
}

void PostHeader::refuse(const QString &what, const QString &text)
{
    Q_UNUSED(text) // never echoed: header text may hold the session cookie
    if (m_error.isEmpty())
        m_error = QStringLiteral("The request's %1 holds a character it cannot carry.").arg(what);
}

void PostHeader::checkHeaderText(const QString &what, const QString &text)
{
    if (hasControl(text))
        refuse(what, text);
}

void PostHeader::checkPartName(const QString &what, const QString &text)
{
    // Names stand between double quotes in the part header, so a quote inside one would end it
    // early.
    if (hasControl(text) || text.contains(QLatin1Char('"')))
        refuse(what, text);
}

// Leaves the Content-Disposition line without its line end, so that addFile can still append the
// file name to it.
void PostHeader::appendPartStart(const QString &name)
{
    checkPartName(QStringLiteral("part name"), name);
    m_body += "--" + eightBit(m_boundary) + crlf;
    m_body += "Content-Disposition: form-data; name=\"" + eightBit(name) + "\"";
}
