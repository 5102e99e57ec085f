#pragma once

#include <QStringList>

namespace FramorTest {

// The lines that differ between two texts, as a unified diff shows them: "-" for a line only
// `before` has, "+" for one only `after` has, with up to `context` equal lines around each
// change ("@@ line N" before each run). At most `limit` lines; a last line says how many more
// there were. Empty when the texts are equal.
QStringList lineDiff(const QStringList &before, const QStringList &after, int context = 2,
                     int limit = 40);

} // namespace FramorTest
