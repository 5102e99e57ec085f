#pragma once

#include <QByteArray>
#include <QString>

namespace FramorTest {

// The permission bits of the file or folder at `path` (07777 at most), or -1 when it is missing.
int modeOf(const QString &path);

// Writes `bytes` to a file at `path` and sets its permission bits to `mode`; false on a failure.
bool makeFile(const QString &path, const QByteArray &bytes, int mode);

} // namespace FramorTest
