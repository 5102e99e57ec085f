#pragma once

#include <QString>

namespace FramorTest {

// Opens a fresh Material database and runs tests/fixtures/<name> into it; false (with the
// failing lines in `error`) when a line fails.
bool loadFixtureCatalogue(const QString &name = QStringLiteral("catalogue.sql"),
                          QString *error = nullptr);

// Runs one statement on Material; false with the error text.
bool execMaterial(const QString &sql, QString *error = nullptr);

} // namespace FramorTest
