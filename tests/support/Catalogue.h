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

// The item's part calculation, in a run of statements, with its failures shown after, a warning
// box each, as the window shows them: a test's recorder sees them, and an unexpected one fails
// the test.
QStringList calcParts(FrameItem *item);

// `sql` as the SQLite driver names a statement it ran: each "?" as ":0", ":1" and so on.
QString driverText(const QString &sql);

// The one box of a parts calculation whose statement `sql` was stopped at a limit of 0.3 s.
QString partsStopBox(const QString &sql);

// The insert of a parts row.
QString partsInsert();

// Makes every insert into `parts` run without end, by a trigger.
bool makeEndlessPartsTrigger(QString *error = nullptr);

} // namespace FramorTest
