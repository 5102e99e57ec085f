#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One part of a multipart/form-data body.
struct FormPart
{
    QString name;
    QString filename;
    bool isFile = false; // it had a filename attribute
    QByteArray contentType;
    QByteArray data;
};

// A request as the server received it: the head exactly as sent, the decoded path and query,
// and the body with its form parts when it was multipart.
struct HttpRequest
{
    enum class State { Incomplete, Complete, Bad };

    QByteArray head; // request line and header lines, up to and with the empty line
    QByteArray method;
    QByteArray target;
    QString path;
    QList<QPair<QString, QString>> query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QList<FormPart> parts;
    bool multipart = false;

    QByteArray header(const QByteArray &key) const;
    // The last value given for the key; *present says whether it was there at all.
    QString queryValue(const QString &key, bool *present = nullptr) const;
    const FormPart *part(const QString &name) const;

    // Takes apart the bytes received so far; Complete once head and body are in. The body may
    // not exceed maxBody bytes.
    static State parse(const QByteArray &data, HttpRequest *request, QString *problem,
                       qint64 maxBody = 256LL * 1024 * 1024);

    // Form decoding: pairs split at '&' and '=', '+' read as a blank, then percent-decoded.
    static QList<QPair<QString, QString>> decodeForm(const QByteArray &text);

    // The parts of a multipart body, split at the boundary named in the content type.
    static bool parseMultipart(const QByteArray &body, const QByteArray &contentType,
                               QList<FormPart> *parts);
};
