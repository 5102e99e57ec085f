#pragma once

#include <QByteArray>

class PostHeader;
struct HttpReply;

// How long the sender waits at each step, in milliseconds.
struct SendLimits
{
    int connectMs = 30000; // for the encrypted connection, per attempt
    int drainMs = 10000;   // for the written bytes to leave
    int idleMs = 30000;    // for more reply data, only a limit: a whole reply ends the read
};

// Sends the request over its own TLS connection to sessionHost and returns the reply body
// (de-chunked). *ok says whether a valid HTTP reply header and a whole body came back; the
// status is not examined. Two failed connection attempts give a warning box with the socket's
// error text. A refused header is not sent (ok false, no box). Processes events between its
// blocking steps. When reply is given, it gets the reply taken apart.
QByteArray sendHttpsRequest(const PostHeader &request, bool *ok, HttpReply *reply = nullptr,
                            const SendLimits &limits = SendLimits());
