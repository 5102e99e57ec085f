#pragma once

#include <QByteArray>

class PostHeader;
struct HttpReply;

// How long the sender waits without progress at each step, in milliseconds. A transfer that
// keeps moving is never cut, however long it takes.
struct SendLimits
{
    int connectMs = 30000; // for the encrypted connection, per attempt
    int drainMs = 10000;   // for the next byte of the request to leave
    int idleMs = 30000;    // once all of it has left, for the next byte of the reply

    // What a call without limits of its own uses: the values above unless a test set others.
    static SendLimits standard();
    static void setStandard(const SendLimits &limits);
};

// Sends the request over its own TLS connection to sessionHost and returns the reply body
// (de-chunked). *ok says whether a valid HTTP reply header and a whole body came back; the
// status is not examined. It shows no box. After two failed connection attempts
// reply->notConnected is set and reply->failure holds the socket's error text; the caller
// shows that as a warning. A refused header is not sent. Its waits run events in short slices
// (see WaitProgress), so the window repaints but takes no input, and the innermost wait's dialog
// shows how much of the request has gone. When reply is given, it gets the reply taken apart,
// and on failure the reason in reply->failure. Once the program begins to end (ProgramEnd),
// nothing more is sent and the exchange is given up at once.
QByteArray sendHttpsRequest(const PostHeader &request, bool *ok, HttpReply *reply = nullptr);
QByteArray sendHttpsRequest(const PostHeader &request, bool *ok, HttpReply *reply,
                            const SendLimits &limits);
