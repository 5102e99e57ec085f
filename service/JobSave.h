#pragma once

#include "service/HttpReply.h"
#include "service/SaveAccess.h"

#include <QByteArray>
#include <QList>
#include <QMessageBox>
#include <QString>

#include <future>
#include <optional>

class PostHeader;

// One save of the job, in the order it runs: the lock asked for again while the text is
// written, the server's copy checked once the lock is granted, the upload (two attempts), the
// verification download. It shows no box: each step ends in an outcome, and where the user must
// answer before it goes on (whether to replace a copy on the server, a notice before the second
// attempt) the outcome asks, and answer() goes on from there. What outlives a save (the lock,
// the server copies the next save may replace) stays with the session, through SaveAccess.
class JobSave
{
public:
    struct Outcome
    {
        enum class Kind {
            Saved,          // the server holds the job sent
            KeptServerCopy, // the user kept the server's copy: nothing (more) was sent
            Refused,        // not saved, the boxes say why
            Question,       // the last box asks; its answer goes to answer()
        };
        Kind kind = Kind::Refused;
        // To show in order.
        QList<Messages::Box> boxes;
    };

    static constexpr int uploadAttempts = 2;

    explicit JobSave(SaveAccess *access);
    // Ends the save with the session, when it has not ended yet.
    ~JobSave();
    JobSave(const JobSave &) = delete;
    JobSave &operator=(const JobSave &) = delete;

    Outcome run();
    // The button that answered the last outcome's question. NoButton is no answer (a signal
    // ended the box): then nothing more is sent.
    Outcome answer(QMessageBox::StandardButton button);

    // The job upload: the job reference's gzip job as the file part, with the session's cookie.
    static PostHeader uploadRequest(const QString &jobId, const QByteArray &gzip);

private:
    enum class Sending { Send, KeepServerCopy, Refused, Ask };
    enum class SaveFailure { Upload, Verification };
    // What a download after an upload found: what was sent, a copy that does not unpack or
    // read as a job, another whole job, or nothing.
    enum class Stored { Sent, Damaged, Other, Unread };
    // What the question of the last outcome decides.
    enum class Waiting { Nothing, ReplaceChecked, ReplaceFound, NextAttempt };

    // While the text is written: reads the lock's answer once it has come and, when the lock
    // is granted, sends the request for the server's copy.
    void advanceCheck();
    // Whether the save may send, once its checks are through: `refusal` says why not, and
    // `question` asks whether to replace another copy.
    Sending checkBeforeSending(QString *refusal, Messages::Box *question);
    // The lock, as far as the check has it: false with the refusal when it is not ours.
    bool lockGranted(QString *refusal);
    // A copy on the server that is none this session knows: a refusal when it is no job, else
    // the question whether to replace it.
    Sending checkOtherCopy(const QByteArray &storedHash, const QByteArray &storedText,
                           QString *refusal, Messages::Box *question);
    // Whether to replace that copy, in the words of what is known of it.
    Messages::Box replaceQuestion(const QByteArray &storedHash);
    SaveAccess::Copy download(const QString &step);

    Outcome startSending();
    // The uploads from that attempt on; after a reply that never came, the server's copy says
    // whether the upload landed.
    Outcome sendFrom(int attempt);
    bool upload(int attempt);
    // The upload had a whole reply: the verification.
    Outcome verifyUpload();
    // Downloads the job and compares it with what was sent; `why` gets what went wrong, and
    // `report` adds a box for a failed download.
    Stored verify(QString *why, bool report);
    // Keeps what the last download found as a damaged copy, or as one whose sender cannot be
    // told, beside the recovery file too.
    void keepFound(QSet<QByteArray> KnownCopies::*where);

    // The recovery write's result, waited for once.
    void waitForRecovery();
    // This save's recovery text is on disk (known once the write was waited for).
    bool recoveryWritten() const { return m_recoveryResult && m_recoveryResult->text; }
    // The same, and what it tells added to the boxes of the next outcome, once.
    void collectRecovery();
    Outcome ask(const Messages::Box &question, Waiting waiting);
    Outcome finish(Outcome::Kind kind, const QList<Messages::Box> &result = {});
    Outcome keepServerCopy();
    Outcome uploadFailed();
    // The program is ending: nothing more is sent or shown.
    Outcome ended();
    Messages::Box failedBox(SaveFailure failure, const QString &reason) const;

    SaveAccess &m_access;
    bool m_begun = false;
    bool m_ended = false;
    // The checks before sending, as far as they have come.
    bool m_lockSent = false;
    bool m_lockRead = false;
    SaveAccess::LockState m_lock;
    bool m_copyRequested = false; // the download of the server's copy is on its way
    // What is sent, as text and as gzip, and their hashes.
    QByteArray m_sent;
    QByteArray m_sentHash;
    QByteArray m_gzip;
    QByteArray m_gzipHash;
    std::future<RecoveryFiles::Written> m_recovery;
    std::optional<RecoveryFiles::Written> m_recoveryResult;
    bool m_recoveryCollected = false;
    // Boxes that arose on the way, shown with the next outcome.
    QList<Messages::Box> m_boxes;
    Waiting m_waiting = Waiting::Nothing;
    int m_attempt = 1;
    HttpReply m_reply;
    Stored m_stored = Stored::Unread;
    // Of the last download's bytes when they were not what was sent, as the known copies name
    // it.
    QByteArray m_storedHash;
    QByteArray m_storedTextHash; // of its text, when it unpacks
    // Shown with the outcome: the server's copy was a damaged one of our own upload.
    bool m_replacedDamaged = false;
};
