#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace FramorTest {

// What tests/dxf/read_dxf.py (ezdxf, in an isolated python3) made of a DXF file.
struct DxfReading
{
    bool finished = false;      // the reader ended within two minutes
    bool exitedCleanly = false; // and exited normally with code 0
    QString processError;       // why it did not finish
    QByteArray standardError;
    QJsonObject read; // its report: "auditErrors", "entities", ...
};

DxfReading runDxfReader(const QString &path);

// The reader's report on the file, or an empty object after warning with its errors.
QJsonObject readDxf(const QString &path);

} // namespace FramorTest
