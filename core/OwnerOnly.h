#pragma once

class QString;

// Makes `path` a file for the user alone, for stores that others write into (SQLite, the
// settings), which then keep its mode: created empty with mode 0600 when missing; group and
// other access taken off one that exists. Its content is not touched. False, with the reason
// in `error`, when there is no such file and none can be made.
bool makeOwnerOnlyFile(const QString &path, QString *error = nullptr);
