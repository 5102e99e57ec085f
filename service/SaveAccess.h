#pragma once

#include "service/KnownCopies.h"
#include "service/LockReply.h"
#include "service/RecoveryFiles.h"
#include "core/Messages.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <future>

class PostHeader;
struct HttpReply;

// What one save of the job needs of the session behind it, and no more: the job's text and
// its recovery files, the lock, the server's copy, the upload, and the copies of the job the
// session knows. JobSession gives it to each JobSave.
class SaveAccess
{
public:
    enum class Start { Begun, Busy, NotLoaded };

    // How a request for the lock ended.
    struct LockState
    {
        bool busy = false;          // another lock request was waiting: none was made
        bool networkFailed = false; // with the reason in failure
        QString failure;
        LockAnswer answer = LockAnswer::Refused;
        QString message; // the server's Message
    };

    // The server's copy as a download brought it: empty, with the reason, when it failed.
    struct Copy
    {
        QByteArray bytes;
        QString failure;
    };

    virtual ~SaveAccess() = default;

    virtual QString jobId() const = 0;
    // Begun, unless a load or another save is running or no job has loaded; endSave() ends it.
    virtual Start beginSave() = 0;
    virtual void endSave() = 0;
    // The job file text, in pieces, in order.
    virtual void writeJob(const std::function<void(QString)> &take) = 0;
    // The step the save has come to, in words for the window.
    virtual void showStep(const QString &text) = 0;

    // The recovery files with `text`, written on a thread of their own; once written, the boxes
    // that tell of a file that could not be written.
    virtual std::future<RecoveryFiles::Written> writeRecovery(const QByteArray &text) = 0;
    virtual QList<Messages::Box> recoveryWritten(const RecoveryFiles::Written &written) = 0;
    virtual void removeRecovery() = 0;

    // The lock, asked for again: sent at once (false: another lock request is waiting), its
    // answer taken once it has come. lockHeld() tells the session that the lock is its own.
    virtual bool askLock() = 0;
    virtual bool lockAnswered() = 0;
    virtual LockState lockAnswer() = 0;
    virtual void lockHeld() = 0;

    // The server's copy: asked for (false: another download is waiting), then waited for.
    virtual bool askCopy() = 0;
    virtual Copy receiveCopy(const QString &step) = 0;

    // Sends the upload and waits for its reply; true when a whole HTTP reply came.
    virtual bool upload(const PostHeader &request, HttpReply *reply) = 0;

    // The copies of the job on the server that the session knows, and the base file that keeps
    // them beside the recovery text last written.
    virtual KnownCopies &copies() = 0;
    virtual void keepCopies() = 0;
};
