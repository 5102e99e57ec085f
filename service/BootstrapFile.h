#pragma once

#include <QString>

class QByteArray;

// The start-up file that the launching service writes: the session code, the server host and
// the job reference, each the text of an element child of the root (the last of a name wins).
class BootstrapFile
{
public:
    enum class Status {
        Read,       // the values below are the file's
        CannotOpen, // no file to read
        NotXml,     // not well-formed: not ours, as far as we can tell
        Refused,    // too large or nested too deep to be one; read as holding nothing
    };

    // A start-up file is a few hundred bytes.
    static constexpr qint64 MaxSize = 1024 * 1024;

    // Reads the file; it is not removed here.
    static BootstrapFile read(const QString &path);
    static BootstrapFile parse(const QByteArray &content);

    Status status() const { return m_status; }
    // "PHPSESSID=" and the session code; empty (not even the prefix) without a code element.
    QString cookie() const { return m_cookie; }
    QString host() const { return m_host; }
    QString reference() const { return m_reference; }

    // Why a file was not read (NotXml, Refused), and where.
    QString errorString() const { return m_error; }
    qint64 line() const { return m_line; }
    qint64 column() const { return m_column; }

private:
    Status m_status = Status::CannotOpen;
    QString m_cookie;
    QString m_host;
    QString m_reference;
    QString m_error;
    qint64 m_line = 0;
    qint64 m_column = 0;
};
