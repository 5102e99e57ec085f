#pragma once

class QByteArray;
class QString;

// What the server said to a lock request (take, extend or release).
enum class LockAnswer {
    Granted,        // value "1"
    SetRefused,     // value "0", the message holds a "1": "Could not Extend/Set Lock"
    ReleaseRefused, // value "0", the message holds a "0": "Could not Release Lock"
    Refused,        // anything else, said nothing about
};

// Pure: reads the reply body. Only the root's direct children "value" (default "0") and
// "Message" (default empty) count, the last of each name winning; a body that is not XML
// leaves both at their defaults. When message is given, it gets the Message text.
LockAnswer readLockReply(const QByteArray &body, QString *message = nullptr);
