#pragma once

#include "service/JobSession.h"

#include <QByteArray>
#include <QString>

struct HttpReply;

// One save of the job, in the order it runs: the lock asked for again while the text is
// written, the server's copy checked once the lock is granted, the upload (two attempts), the
// verification download, and the boxes that tell the user how it ended. What outlives a save
// (the lock, the server copies the next save may replace) stays with the session.
class JobSave
{
public:
    explicit JobSave(JobSession *session);

    JobSession::Result run();

private:
    enum class Sending { Send, KeepServerCopy, Refused };
    enum class SaveFailure { Upload, Verification };

    // While the text is written: reads the lock's answer once it has come and, when the lock
    // is granted, sends the request for the server's copy.
    void advanceCheck();
    // Whether the save may send `sent`, once its checks are through; when it is refused,
    // `refusal` says why.
    Sending checkBeforeSending(const QByteArray &sent, QString *refusal);
    bool upload(const QByteArray &gzip, HttpReply *reply, int attempt);
    JobSession::Result verify(const QByteArray &sent, const QByteArray &gzip,
                              const HttpReply &uploadReply, bool recoveryWritten);
    static Messages::Box failedBox(SaveFailure failure, const QString &reason,
                                   bool recoveryWritten);

    JobSession &m_session;
    // The checks before sending, as far as they have come.
    bool m_lockSent = false;
    bool m_lockRead = false;
    JobSession::LockReplyOutcome m_lock;
    bool m_copyRequested = false; // the download of the server's copy is on its way
};
