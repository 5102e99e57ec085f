#pragma once

#include <QByteArray>
#include <QSet>

// The copies of the job on the server that this session knows, by their hashes (of the text and
// of the bytes as the server keeps them). The base file beside the recovery file keeps them
// across a crash.
struct KnownCopies
{
    // Copies a save may replace without asking: the one the edits started from, and the ones
    // this session sent or verified since.
    QSet<QByteArray> own;
    // Copies the server gave back for an upload of this session that it did not keep whole.
    QSet<QByteArray> damaged;
    // Whether the copy the edits started from is among `own`: not after a restore from a
    // recovery file whose base file was missing or could not be read.
    bool baseKnown = true;

    bool isOwn(const QByteArray &hash) const { return own.contains(hash); }
    bool isDamagedOwn(const QByteArray &hash) const { return damaged.contains(hash); }
};
