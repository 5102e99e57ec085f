/*
 * Runs the DXF reader script in a separate Python process and turns its JSON output into a Qt
 * object. runDxfReader keeps every detail of how the process ended, while readDxf reduces a
 * failure to a warning and an empty object.
 */
#include "tests/support/DxfReader.h"

#include <QDebug>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>

namespace FramorTest {

DxfReading runDxfReader(const QString &path)
{
    QProcess python;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("PYTHONPATH");
    env.remove("PYTHONHOME");
    python.setProcessEnvironment(env);
    python.start("/usr/bin/python3", {"-I", QStringLiteral(FRAMOR_DXF_READER), path});
    DxfReading reading;
    // Also false when Python could not be started, in which case processError tells why.
    reading.finished = python.waitForFinished(120000);
    reading.exitedCleanly =
        reading.finished && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
    reading.processError = python.errorString();
    reading.standardError = python.readAllStandardError();
    // Output of a failed run is not parsed, as it may be incomplete.
    if (reading.exitedCleanly)
        reading.read = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    return reading;
}

QJsonObject readDxf(const QString &path)
{
    const DxfReading reading = runDxfReader(path);
    if (!reading.exitedCleanly) {
        qWarning() << reading.standardError;
        return QJsonObject();
    }
    return reading.read;
}

} // namespace FramorTest
