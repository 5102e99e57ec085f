#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// A reply taken apart: its header checked and its body framed by Content-Length or chunks.
struct HttpReply
{
    // The reply holds CR LF CR LF, so its header part is all there.
    bool headerFound = false;
    // The header part is a valid HTTP response header: "HTTP/<d>.<d> <3 digits>[ reason]"
    // and "key: value" lines with a non-empty key, and its framing lines make sense.
    bool valid = false;
    // The body is whole by the reply's own framing (Content-Length reached, last chunk read,
    // or a status that has no body).
    bool complete = false;
    // Neither length nor chunks: the body runs until the server closes the connection.
    bool endsAtClose = false;

    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Exactly the framed body (de-chunked); what arrived so far while not complete.
    QByteArray body;

    // Set by the sender when the exchange failed: why, in words for a box.
    QString failure;
    // Set by the sender when neither connection attempt succeeded: the caller warns with
    // failure alone before its own box.
    bool notConnected = false;
    // Set by the sender when every byte of the request left this computer: the server may have
    // acted on it even when no reply came.
    bool requestSent = false;

    // The value of the first header line with that key, without regard to case.
    QByteArray header(const QByteArray &key) const;
};

// Pure: takes apart the bytes received so far.
HttpReply splitReply(const QByteArray &reply);
