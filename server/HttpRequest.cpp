/*
 * Turns the bytes of an HTTP/1.x request into an HttpRequest with decoded path and query, headers,
 * body and form parts. parse keeps nothing between calls and starts again at the first byte, so
 * the caller gathers data and calls again while the state is Incomplete. It passes the query to
 * decodeForm and a multipart body to parseMultipart. *request is written only on Complete and
 * *problem only on Bad.
 */
#include "server/HttpRequest.h"

namespace {

const int maxHead = 64 * 1024;

// Percent-decoding yields bytes and must come before the UTF-8 step, because one character can
// span several escapes: "%C3%A9" is a single é.
QString fromUtf8Percent(QByteArray text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

// Splits a header value at ';' outside double quotes.
QList<QByteArray> splitParameters(const QByteArray &value)
{
    // The quotes stay in the pieces, for attribute to strip. `a; name="x;y"` gives two pieces, not
    // three, and an empty value gives one empty piece.
    QList<QByteArray> pieces;
    QByteArray current;
    bool quoted = false;
    for (char c : value) {
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            pieces.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    pieces.append(current);
    return pieces;
}

// The value of attribute `key` in a header value like `form-data; name="x"; filename="y"`.
QByteArray attribute(const QByteArray &value, const QByteArray &key, bool *present)
{
    *present = false;
    const QList<QByteArray> pieces = splitParameters(value);
    // Piece 0 is the value itself, such as form-data, so the search starts at 1. Names are lowered
    // before the comparison, so key must be given in lower case.
    for (int i = 1; i < pieces.size(); ++i) {
        const QByteArray piece = pieces.at(i).trimmed();
        const int eq = piece.indexOf('=');
        if (eq < 0 || piece.left(eq).trimmed().toLower() != key)
            continue;
        QByteArray v = piece.mid(eq + 1).trimmed();
        // The size test keeps a single quote character from counting as both the opening and the
        // closing one.
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        *present = true;
        return v;
    }
    return QByteArray();
}

} // namespace

// Gives the first line with that name, in any case. A missing header and one with an empty value
// both come back empty.
QByteArray HttpRequest::header(const QByteArray &key) const
{
    for (const QPair<QByteArray, QByteArray> &line : headers) {
        if (line.first.compare(key, Qt::CaseInsensitive) == 0)
            return line.second;
    }
    return QByteArray();
}

QString HttpRequest::queryValue(const QString &key, bool *present) const
{
    QString value;
    bool found = false;
    // The loop runs on after a match, so that a later pair overrides an earlier one: a=1&a=2 gives
    // 2.
    for (const QPair<QString, QString> &pair : query) {
        if (pair.first == key) {
            value = pair.second;
            found = true;
        }
    }
    if (present)
        *present = found;
    return value;
}

// The pointer leads into parts, so it holds only while this request lives and parts is unchanged.
// Null means no such part.
const FormPart *HttpRequest::part(const QString &name) const
{
    for (const FormPart &p : parts) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

HttpRequest::State HttpRequest::parse(const QByteArray &data, HttpRequest *request,
                                      QString *problem, qint64 maxBody)
{
    const int headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        // Without this limit, a sender that leaves out the empty line could make the caller gather
        // data without end.
        if (data.size() > maxHead) {
            *problem = QStringLiteral("request head too long");
            return State::Bad;
        }
        return State::Incomplete;
    }
    if (headEnd > maxHead) {
        *problem = QStringLiteral("request head too long");
        return State::Bad;
    }

    HttpRequest r;
    r.head = data.left(headEnd + 4);
    const QList<QByteArray> lines = data.left(headEnd).split('\n');
    QList<QByteArray> clean;
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        // The head was cut before its final CRLF pair, so after the split at LF each line but the
        // last must still end in CR.
        if (i + 1 < lines.size()) {
            if (!line.endsWith('\r')) {
                *problem = QStringLiteral("bare LF in the request head");
                return State::Bad;
            }
            line.chop(1);
        }
        // The CR of the line end is gone by now, so one found here stands inside the line.
        if (line.contains('\r') || line.contains('\0')) {
            *problem = QStringLiteral("control character in the request head");
            return State::Bad;
        }
        clean.append(line);
    }

    const QList<QByteArray> requestLine = clean.first().split(' ');
    if (requestLine.size() != 3 || requestLine.at(0).isEmpty() ||
        !requestLine.at(1).startsWith('/') || !requestLine.at(2).startsWith("HTTP/1.")) {
        *problem = QStringLiteral("bad request line");
        return State::Bad;
    }
    r.method = requestLine.at(0);
    r.target = requestLine.at(1);
    const int question = r.target.indexOf('?');
    // The target is cut at '?' before decoding, so an escaped question mark stays in the path:
    // "/a%3Fb?c=1" gives the path "/a?b" and the query c=1.
    r.path = fromUtf8Percent(question < 0 ? r.target : r.target.left(question));
    if (question >= 0)
        r.query = decodeForm(r.target.mid(question + 1));

    for (int i = 1; i < clean.size(); ++i) {
        const QByteArray &line = clean.at(i);
        const int colon = line.indexOf(':');
        // Refuses a line without a name and a name with a blank in it, so also "Host : x".
        if (colon <= 0 || line.left(colon).contains(' ')) {
            *problem = QStringLiteral("bad header line");
            return State::Bad;
        }
        r.headers.append(qMakePair(line.left(colon), line.mid(colon + 1).trimmed()));
    }

    // Content-Length is the one way the end of a body is found below, so a body framed otherwise
    // cannot be read.
    if (!r.header("Transfer-Encoding").isEmpty()) {
        *problem = QStringLiteral("chunked request bodies are not taken");
        return State::Bad;
    }
    qint64 length = 0;
    const QByteArray lengthText = r.header("Content-Length");
    // Without Content-Length the length stays 0, and the request is complete at the end of its
    // head.
    if (!lengthText.isEmpty()) {
        bool isNumber = false;
        length = lengthText.toLongLong(&isNumber);
        if (!isNumber || length < 0 || length > maxBody) {
            *problem = QStringLiteral("bad Content-Length");
            return State::Bad;
        }
    }
    const qint64 bodyStart = headEnd + 4;
    // With headEnd 100 and a length of 20, the request is complete at 124 bytes. Bytes beyond that
    // are not looked at.
    if (data.size() - bodyStart < length)
        return State::Incomplete;
    r.body = data.mid(int(bodyStart), int(length));

    const QByteArray type = r.header("Content-Type");
    if (type.trimmed().toLower().startsWith("multipart/form-data")) {
        r.multipart = true;
        if (!parseMultipart(r.body, type, &r.parts)) {
            *problem = QStringLiteral("bad multipart body");
            return State::Bad;
        }
    }
    *request = r;
    return State::Complete;
}

QList<QPair<QString, QString>> HttpRequest::decodeForm(const QByteArray &text)
{
    QList<QPair<QString, QString>> pairs;
    const QList<QByteArray> pieces = text.split('&');
    for (QByteArray piece : pieces) {
        // Drops the empty pieces that "a=1&&b=2" or an empty text gives.
        if (piece.isEmpty())
            continue;
        // Done before percent-decoding, so that an escaped plus survives: "a%2Bb+c" becomes "a+b
        // c".
        piece.replace('+', ' ');
        // Only the first '=' divides, so "k=a=b" has the value "a=b". A piece without one gets an
        // empty value.
        const int eq = piece.indexOf('=');
        if (eq < 0)
            pairs.append(qMakePair(fromUtf8Percent(piece), QString()));
        else
            pairs.append(
                qMakePair(fromUtf8Percent(piece.left(eq)), fromUtf8Percent(piece.mid(eq + 1))));
    }
    return pairs;
}

bool HttpRequest::parseMultipart(const QByteArray &body, const QByteArray &contentType,
                                 QList<FormPart> *parts)
{
    bool present = false;
    const QByteArray boundary = attribute(contentType, "boundary", &present);
    if (!present || boundary.isEmpty())
        return false;
    const QByteArray delimiter = "--" + boundary;

    parts->clear();
    // The first delimiter stands at the very start, or after a line break that ends a preamble,
    // which is skipped.
    int pos = body.startsWith(delimiter) ? 0 : body.indexOf("\r\n" + delimiter);
    if (pos < 0)
        return false;
    if (pos > 0)
        pos += 2;
    for (;;) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return true; // closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return false;
        pos += 2;
        const int headEnd = body.indexOf("\r\n\r\n", pos);
        // The line break before a delimiter belongs to the delimiter, so the part's data ends at
        // next.
        const int next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            return false;
        FormPart part;
        // An empty line found after next belongs to a later part and must not be taken as the end
        // of this one's head.
        if (headEnd >= 0 && headEnd <= next) {
            const QList<QByteArray> lines = body.mid(pos, headEnd - pos).split('\n');
            for (QByteArray line : lines) {
                line = line.trimmed();
                const int colon = line.indexOf(':');
                if (colon <= 0)
                    continue;
                const QByteArray key = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed();
                if (key == "content-disposition") {
                    bool has = false;
                    part.name = QString::fromUtf8(attribute(value, "name", &has));
                    // attribute sets isFile by whether filename is present at all, so a part with
                    // filename="" still counts as a file.
                    part.filename = QString::fromUtf8(attribute(value, "filename", &part.isFile));
                } else if (key == "content-type") {
                    part.contentType = value;
                }
            }
            part.data = body.mid(headEnd + 4, next - headEnd - 4);
        } else if (body.mid(pos, 2) == "\r\n") {
            part.data = body.mid(pos + 2, next - pos - 2);
        }
        parts->append(part);
        // Puts pos on the dashes of the next delimiter, where the loop expects it at its top.
        pos = next + 2;
    }
}
