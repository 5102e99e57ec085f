#pragma once

#include <QString>

// Files that hold a user's work or downloads (cached catalogues, the crash-recovery file,
// report PDFs) live in one directory only that user can enter, never the shared temp dir.

// The private per-user directory (mode 0700, under the application's local data location),
// made when missing; empty when it cannot be made or made private.
QString privateDirectory();

// A name from the server or the user made safe as one file name (and as one settings key):
// '/', '\\', '%', control characters, a leading dot and runs of dots are percent-encoded, so
// no name can leave its directory or hide itself. Ordinary names come back unchanged; an
// empty name becomes "%".
QString safeFileName(const QString &name);
