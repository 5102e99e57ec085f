#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QIODevice;

// An HTTP request header of our own (request line and header lines in insertion order) with a
// multipart/form-data body builder. Text that would break the request's framing (control
// characters anywhere in the header or in part names, a double quote in a part or file name)
// is refused: the header then stays invalid and is never sent.
class PostHeader
{
public:
    explicit PostHeader(const QString &path);

    // Another request line, always HTTP/1.1.
    void setRequest(const QString &method, const QString &path);
    QString method() const { return m_method; }
    QString path() const { return m_path; }

    // Appends a line; an earlier line with the same key stays.
    void addValue(const QString &key, const QString &value);
    // Replaces the first line whose key matches without regard to case, or appends one.
    void setValue(const QString &key, const QString &value);
    QString value(const QString &key) const;
    bool hasKey(const QString &key) const;
    QList<QPair<QString, QString>> values() const { return m_lines; }

    void setContentType(const QString &type);
    void setContentLength(qint64 length);

    // Request line, header lines and the empty line, each ended by CR LF.
    QString toString() const;
    QByteArray toBytes() const;

    // False once any refused text was given; the reason is in errorString().
    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    void setBoundary(const QString &boundary);
    QString boundary() const { return m_boundary; }
    void addField(const QString &name, const QString &value);
    bool addFile(const QString &name, const QByteArray &data, const QString &filename);
    // Reads an unopened device into the body; an empty filename takes the device's own file
    // name. False, with nothing added, when it cannot be opened or its reading fails.
    bool addFile(const QString &name, QIODevice *device, const QString &filename);
    QByteArray finish(bool setLength);
    QByteArray body() const { return m_body; }

    // A value for a URL query, percent-encoded (UTF-8), so '+', '&' and blanks survive.
    static QString encodeQueryValue(const QString &value);

    // The boundary every request of the program uses.
    static QString standardBoundary();

private:
    void refuse(const QString &what, const QString &text);
    void checkHeaderText(const QString &what, const QString &text);
    void checkPartName(const QString &what, const QString &text);
    void appendPartStart(const QString &name);

    QString m_method;
    QString m_path;
    QList<QPair<QString, QString>> m_lines;
    QByteArray m_body;
    QString m_boundary;
    QString m_error;
};
