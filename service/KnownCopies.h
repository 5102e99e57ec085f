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
    // Copies that do not unpack or do not read as a job, found on the server right after an
    // upload of this session: they hold no one's work, and most likely are that upload, damaged.
    QSet<QByteArray> damaged;
    // Whole jobs found on the server right after an upload of this session whose reply never
    // came: whether they are that upload, damaged on the way, or another session's save cannot
    // be told, and a save asks before it replaces one, saying just that.
    QSet<QByteArray> uncertain;
    // Whether the copy the edits started from is among `own`: not after a restore from a
    // recovery file whose base file was missing, could not be read or did not go with it.
    bool baseKnown = true;

    bool isOwn(const QByteArray &hash) const { return own.contains(hash); }
    bool isDamagedOwn(const QByteArray &hash) const { return damaged.contains(hash); }
    bool isUncertain(const QByteArray &hash) const { return uncertain.contains(hash); }
    // After a verified save: what the server holds is this session's.
    void savedAs(const QByteArray &textHash, const QByteArray &bytesHash)
    {
        own = {textHash, bytesHash};
        damaged.clear();
        uncertain.clear();
        baseKnown = true;
    }
};
