#pragma once

#include <QString>
#include <QStringList>

class FrameItem;

namespace FramorTest {

// Opens a fresh Material database and runs tests/fixtures/<name> into it; false (with the
// failing lines in `error`) when a line fails.
bool loadFixtureCatalogue(const QString &name = QStringLiteral("catalogue.sql"),
                          QString *error = nullptr);

// Runs one statement on Material; false with the error text.
bool execMaterial(const QString &sql, QString *error = nullptr);

// True when Material has a table of that name.
bool tableExists(const QString &name);

// The item's part calculation with its failures shown after, a warning box each, as the window
// shows them: a test's recorder sees them, and an unexpected one fails the test.
QStringList calcParts(FrameItem *item);

} // namespace FramorTest
