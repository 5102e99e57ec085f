#pragma once

#include "service/JobSession.h"

#include <QByteArray>
#include <QString>

#include <functional>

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
    // What the verification download found.
    enum class Stored { Sent, Other, Unread };

    // While the text is written: reads the lock's answer once it has come and, when the lock
    // is granted, sends the request for the server's copy.
    void advanceCheck();
    // Whether the save may send `sent`, once its checks are through; when it is refused,
    // `refusal` says why.
    Sending checkBeforeSending(const QByteArray &sent, QString *refusal);
    // The lock, as far as the check has it: false with the refusal when it is not ours.
    bool lockGranted(QString *refusal);
    // What to do with a copy on the server that is none this session knows.
    Sending checkOtherCopy(const QByteArray &stored, QString *refusal);
    // Sends and, when no reply comes, asks the server for its copy before it tries again.
    JobSession::Result send(const QByteArray &sent, const QByteArray &gzip,
                            const std::function<bool()> &recoveryWritten);
    bool upload(const QByteArray &gzip, HttpReply *reply, int attempt);
    // Downloads the job and compares it with what was sent; `why` gets what went wrong, and
    // `report` shows a failed download at once.
    Stored verify(const QByteArray &sent, const QByteArray &gzip, QString *why, bool report);
    static Messages::Box failedBox(SaveFailure failure, const QString &reason,
                                   bool recoveryWritten);

    JobSession &m_session;
    // The checks before sending, as far as they have come.
    bool m_lockSent = false;
    bool m_lockRead = false;
    JobSession::LockReplyOutcome m_lock;
    bool m_copyRequested = false; // the download of the server's copy is on its way
    // Shown with the outcome: the server's copy was a damaged one of our own upload.
    bool m_replacedDamaged = false;
    // The verification download's bytes when they are not what was sent.
    QByteArray m_storedInstead;
};
