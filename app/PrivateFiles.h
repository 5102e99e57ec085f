#pragma once

#include <QString>

// The user's private directory for the program's own files (cached catalogues, the crash file,
// drawings): made with mode 0700 under the application's local data location when missing.
// Empty, with the reason in `error`, when it cannot be made.
QString privateDirectory(QString *error = nullptr);

// A name taken from the server or the user, made safe as one file name: separators and control
// characters become "_", and so do leading dots, so that the name can neither leave the
// directory it is put in nor hide there. Ordinary names come back unchanged.
QString safeFileName(const QString &name);
