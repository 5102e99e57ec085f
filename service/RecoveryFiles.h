#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

// The crash-recovery files of a job, in the user's private directory: frm-<job>.tmp holds the
// job text as the edits left it, and frm-<job>.base beside it the hashes of the server copies
// those edits may replace (the one they started from and the ones sent since). Both are the
// user's alone and written whole or not at all.
namespace RecoveryFiles {

// The file of the job reference with that ending (empty without a private directory).
QString path(const QString &jobId, const QString &suffix);
QString textPath(const QString &jobId);
QString basePath(const QString &jobId);

bool exists(const QString &jobId);
// The job text; false when it cannot be read. The file stays as it is: it holds the only copy
// of that work.
bool readText(const QString &jobId, QByteArray *text);
// The hashes the base file holds; none when it cannot be read.
QSet<QByteArray> readBase(const QString &jobId);
// The base file's text for those hashes: the same copies give the same file.
QByteArray baseText(const QSet<QByteArray> &copies);

// The recovery file and, beside it, the base file; true when the recovery file was written.
// Any thread.
bool write(const QString &textPath, const QByteArray &text, const QString &basePath,
           const QByteArray &base);
void remove(const QString &jobId);

} // namespace RecoveryFiles
