#pragma once

#include "service/KnownCopies.h"

#include <QByteArray>
#include <QString>

// The crash-recovery files of a job, in the user's private directory: frm-<job>.tmp holds the
// job text as the edits left it, and frm-<job>.base beside it the server copies those edits may
// replace (KnownCopies), with the hash of the text it goes with. Both are the user's alone and
// files of their own, written whole or not at all, the base only after its text; they are read
// only when they are regular files of their own (never through a link, never a named pipe or a
// device), and a base is trusted only with the text it names.
namespace RecoveryFiles {

// How much of a base file is read at most: a line per copy (72 bytes), two for each save that
// could not be confirmed, so a real file is far smaller; the rest of a longer one is not read.
constexpr int baseLineLimit = 1024;
constexpr int baseLineBytes = 128;

// What a write did.
struct Written
{
    bool text = false;
    bool base = false;
    QByteArray textHash; // of the text, when it was written
    QString baseError;   // why the base file could not be written, naming it; empty when it was
};

// The file of the job reference with that ending (empty without a private directory).
QString path(const QString &jobId, const QString &suffix);
QString textPath(const QString &jobId);
QString basePath(const QString &jobId);

bool exists(const QString &jobId);
// The job text; false when it is not a regular file of its own or cannot be read. The file stays
// as it is: it holds the only copy of that work.
bool readText(const QString &jobId, QByteArray *text);
// The copies the base file names, when it goes with the text of that hash; baseKnown is false
// when it is missing, not a regular file of its own, unreadable, written for another text, names
// no copy the edits may have started from, or says that its own base was not known either. A
// base that does not go with the text gives nothing else either.
KnownCopies readBase(const QString &jobId, const QByteArray &textHash);
// The base file's text for the text of that hash: the same copies give the same file.
QByteArray baseText(const KnownCopies &copies, const QByteArray &textHash);

// The recovery file, then, once it is written, the base file beside it for that text (the
// recovery file is still worth having without it). Any thread.
Written write(const QString &textPath, const QByteArray &text, const QString &basePath,
              const KnownCopies &copies);
// The base file alone, for the text of that hash already written; false with why, naming it,
// when it could not be written.
bool writeBase(const QString &basePath, const KnownCopies &copies, const QByteArray &textHash,
               QString *error);
void remove(const QString &jobId);

} // namespace RecoveryFiles
