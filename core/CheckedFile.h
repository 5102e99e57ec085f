#pragma once

#include <QString>

class QByteArray;

// Who may read a file once it is written.
enum class FileAccess {
    Kept,      // as the old file had it; a new one as the umask allows
    OwnerOnly, // a private file: the user's alone (0600), also when the old file was open to
               // others, and a file of its own: a link, pipe or device in its place is removed
               // first, never written through
};

// The one way the program writes a file: whole or not at all. The bytes go to a file beside
// the target, every write and the flush to disk are checked, and only then does the new file
// take the old one's place. On any failure the old file stays byte for byte, nothing is left
// beside it, and `error` (when given) says why, naming the path; `reason` (when given) gets
// the system's words alone.
bool writeFileChecked(const QString &path, const QByteArray &bytes, QString *error,
                      FileAccess access = FileAccess::Kept, QString *reason = nullptr);

// Tests only: from now on each file (each file under `folder`, when one is given) takes at
// most `bytes` bytes, and a write past that fails as on a full disk. A negative value lifts
// the limit. Any thread.
void setFileWriteLimitForTests(qint64 bytes, const QString &folder = QString());
