#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class Job;
class Window;

// Writes the job file: the job's properties and glass types, then each window's Window
// element, in the order given.
class JobWriter
{
public:
    static QString toXml(const Job &job, const QList<Window *> &windows);
    // The file's bytes: Latin-1, with a character reference for anything outside it, and no
    // encoding declared, as the server and older readers expect.
    static QByteArray toBytes(const QString &xml);
};
