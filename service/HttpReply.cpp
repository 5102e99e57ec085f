/*
 * Takes an HTTP reply apart from the bytes received so far and keeps no state, so a caller can run
 * it again from the start on a longer buffer. splitReply cuts the header at the first empty line,
 * checks the status line and then the header lines, and picks the body's framing: none by status,
 * chunks, a length, or the connection's close. A return before the framing is settled leaves valid
 * false, with the fields filled in by then.
 */
#include "service/HttpReply.h"

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isControl(char c)
{
    // Where plain char is signed, bytes from 0x80 up would be negative and count as controls.
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7f;
}

bool isTokenChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7f && c != ':';
}

bool parseStatusLine(const QByteArray &line, HttpReply *reply)
{
    // HTTP/<d>.<d> <3 digits>[ reason]
    if (line.size() < 12 || !line.startsWith("HTTP/") || !isDigit(line[5]) || line[6] != '.' ||
        !isDigit(line[7]) || line[8] != ' ')
        return false;
    for (int i = 9; i < 12; ++i) {
        if (!isDigit(line[i]))
            return false;
    }
    if (line.size() > 12 && line[12] != ' ')
        return false;
    // For a bare "HTTP/1.1 200", 12 bytes long, this is past the end and gives an empty reason.
    const QByteArray reason = line.mid(13);
    for (char c : reason) {
        if (isControl(c))
            return false;
    }
    reply->status = line.mid(9, 3).toInt();
    reply->reason = reason;
    return true;
}

bool parseHeaderLine(const QByteArray &line, HttpReply *reply)
{
    const int colon = line.indexOf(':');
    if (colon <= 0)
        return false;
    // A blank is no token character, so "Key : value" and a folded line that starts with a blank
    // are refused.
    const QByteArray key = line.left(colon);
    for (char c : key) {
        if (!isTokenChar(c))
            return false;
    }
    const QByteArray value = line.mid(colon + 1).trimmed();
    for (char c : value) {
        if (isControl(c))
            return false;
    }
    reply->headers.append(qMakePair(key, value));
    return true;
}

enum class Chunks { Incomplete, Complete, Invalid };

// De-chunks what has arrived; Complete once the last chunk and the trailer are in.
Chunks dechunk(const QByteArray &data, int pos, QByteArray *body)
{
    // With "5\r\nhello\r\n0\r\n\r\n" from pos 0, the size line ends at 1, the data starts at 3 and
    // the next size line at 10; that one is 0, and the empty line at 13 completes the body.
    for (;;) {
        const int lineEnd = data.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return Chunks::Incomplete;
        QByteArray sizeText = data.mid(pos, lineEnd - pos);
        const int extension = sizeText.indexOf(';');
        if (extension >= 0)
            sizeText.truncate(extension);
        sizeText = sizeText.trimmed();
        // Eight hex digits reach 4294967295 at most, so size + 2 below cannot overflow.
        if (sizeText.isEmpty() || sizeText.size() > 8)
            return Chunks::Invalid;
        bool isNumber = false;
        const qint64 size = sizeText.toLongLong(&isNumber, 16);
        if (!isNumber || size < 0 || sizeText.startsWith('-') || sizeText.startsWith('+'))
            return Chunks::Invalid;
        pos = lineEnd + 2;
        if (size == 0) {
            // Trailer lines up to an empty line.
            for (;;) {
                const int end = data.indexOf("\r\n", pos);
                if (end < 0)
                    return Chunks::Incomplete;
                if (end == pos)
                    return Chunks::Complete;
                pos = end + 2;
            }
        }
        if (data.size() - pos < size + 2) {
            // Of "hello\r" with size 5 only the five data bytes are taken, not the half-arrived
            // line end.
            body->append(data.mid(pos, int(qMin<qint64>(size, data.size() - pos))));
            return Chunks::Incomplete;
        }
        if (data.mid(pos + int(size), 2) != "\r\n")
            return Chunks::Invalid;
        body->append(data.mid(pos, int(size)));
        pos += int(size) + 2;
    }
}

} // namespace

QByteArray HttpReply::header(const QByteArray &key) const
{
    for (const QPair<QByteArray, QByteArray> &line : headers) {
        if (line.first.compare(key, Qt::CaseInsensitive) == 0)
            return line.second;
    }
    return QByteArray();
}

HttpReply splitReply(const QByteArray &data)
{
    HttpReply reply;
    const int headerEnd = data.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return reply;
    reply.headerFound = true;

    const QList<QByteArray> lines = data.left(headerEnd).split('\n');
    QList<QByteArray> stripped;
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        // Every line but the last was cut at its LF and must end in CR.
        if (i + 1 < lines.size()) {
            if (!line.endsWith('\r'))
                return reply;
            line.chop(1);
        }
        stripped.append(line);
    }
    if (!parseStatusLine(stripped.first(), &reply))
        return reply;
    for (int i = 1; i < stripped.size(); ++i) {
        if (!parseHeaderLine(stripped.at(i), &reply))
            return reply;
    }

    // After an interim reply the split starts over from here with a fresh HttpReply, so
    // headerFound is false again until the real header is in.
    const int bodyStart = headerEnd + 4;
    // An interim reply ("100 Continue") is followed by the real one.
    if (reply.status >= 100 && reply.status < 200 && reply.status != 101)
        return splitReply(data.mid(bodyStart));
    const bool noBody = reply.status == 101 || reply.status == 204 || reply.status == 304;
    if (noBody) {
        reply.valid = true;
        reply.complete = true;
        return reply;
    }

    // Looked at before Content-Length, so a reply with both is framed by its chunks. "gzip,
    // chunked" passes too, and its body is then de-chunked but still compressed.
    const QByteArray coding = reply.header("Transfer-Encoding").toLower();
    if (!coding.isEmpty()) {
        if (!coding.endsWith("chunked"))
            return reply;
        const Chunks state = dechunk(data, bodyStart, &reply.body);
        if (state == Chunks::Invalid) {
            // Chunks ahead of the broken one have already been appended.
            reply.body.clear();
            return reply;
        }
        reply.valid = true;
        reply.complete = state == Chunks::Complete;
        return reply;
    }

    QByteArray length;
    for (const QPair<QByteArray, QByteArray> &line : reply.headers) {
        if (line.first.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        if (!length.isNull() && line.second != length)
            return reply; // two different lengths: no framing to trust
        length = line.second;
    }
    if (length.isNull()) {
        reply.valid = true;
        reply.endsAtClose = true;
        reply.body = data.mid(bodyStart);
        return reply;
    }
    // Fifteen digits fit a qint64, so the conversion below cannot overflow.
    if (length.isEmpty() || length.size() > 15)
        return reply;
    for (char c : length) {
        if (!isDigit(c))
            return reply;
    }
    const qint64 size = length.toLongLong();
    reply.valid = true;
    // With a length of 10, 4 bytes arrived give a body of 4, not complete; of 12 the last 2 are
    // dropped.
    reply.body = data.mid(bodyStart, int(qMin<qint64>(size, data.size() - bodyStart)));
    reply.complete = reply.body.size() == size;
    return reply;
}
