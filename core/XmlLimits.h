#pragma once

#include <QString>

class QByteArray;
class QIODevice;
class QXmlStreamReader;

// Limits a document is held to before it is parsed into a DOM. The DOM copies, writes and
// frees its nodes recursively, one stack frame per level, and grows slow on deep input, so
// input from files and servers is streamed through once first; the pass stops at the first
// element past the limit.
class XmlLimits
{
public:
    static constexpr int DefaultMaxDepth = 256;
    static constexpr qint64 NoSizeLimit = -1;

    explicit XmlLimits(int maxDepth = DefaultMaxDepth, qint64 maxSize = NoSizeLimit);

    // True when the document is no larger than maxSize (bytes, or characters for text) and
    // nests no more than maxDepth elements. A document that is not well-formed passes as far
    // as it goes: the parser that follows reports its fault in its own words.
    bool check(const QByteArray &bytes);
    bool check(const QString &text);
    // The document an open device gives from where it stands, read as the bytes are.
    bool check(QIODevice *device);

    // Why the last check failed, and where (line and column as the XML reader counts them).
    QString errorString() const { return m_error; }
    qint64 lineNumber() const { return m_line; }
    qint64 columnNumber() const { return m_column; }

private:
    bool checkSize(qint64 size, const char *unit);
    bool checkDepth(QXmlStreamReader *reader);

    int m_maxDepth;
    qint64 m_maxSize;
    QString m_error;
    qint64 m_line = 0;
    qint64 m_column = 0;
};
