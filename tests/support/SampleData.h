#pragma once

#include <QByteArray>
#include <QString>

namespace FramorTest {

// The local job server's sample data (server/sample), as scripts/demo serves it: the path of
// one of its files, and the file's bytes (empty when it cannot be read).
QString sampleFile(const QString &name);
QByteArray readSample(const QString &name);

// Opens a fresh Material database with the sample catalogues of catalogs/list.txt; false, with
// the first failing statement's error, when one fails.
bool loadSampleCatalogues(QString *error = nullptr);

} // namespace FramorTest
