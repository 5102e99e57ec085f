#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class Job;
class Window;

// Writes the job file: the job's properties and glass types, then each window's Window
// element, in the order given.
class JobWriter
{
public:
    static QString toXml(const Job &job, const QList<Window *> &windows);
    // The same text, handed to `take` in pieces of about `pieceSize` characters or more as the
    // windows are written, so that it can be encoded meanwhile; the pieces never cut a window's
    // text inside a value.
    static void write(const Job &job, const QList<Window *> &windows,
                      const std::function<void(QString)> &take, qsizetype pieceSize = 1 << 16);
    // The file's bytes: Latin-1, with a character reference for anything outside it, and no
    // encoding declared, as the server and older readers expect.
    static QByteArray toBytes(const QString &xml);
};
