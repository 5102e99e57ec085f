#pragma once

#include "core/Messages.h"
#include "service/CatalogueList.h"
#include "service/KnownCopies.h"
#include "service/LockReply.h"
#include "service/RecoveryFiles.h"
#include "service/SaveAccess.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslError>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CatalogueClient;
class JobFileLock;
class QNetworkAccessManager;
class RequestWait;
struct HttpReply;

// The session with the job server behind the main window: the start-up file, the job lock and
// its renewal every 150 s, the catalogue chain, the job download, what a save needs (SaveAccess:
// JobSave runs the save) and the crash-recovery files (RecoveryFiles). It shows no window: what
// the user must be told at the end of a step comes back in a Result, and the window shows it.
// Boxes that fall in the middle of an exchange that goes on (a catalogue that fails) go through
// Messages here, in their place.
class JobSession : public QObject, private SaveAccess
{
    Q_OBJECT
public:
    // Whether a step did what was asked, and the boxes to show for it, in order.
    struct Result
    {
        bool ok = true;
        QList<Messages::Box> boxes;
    };

    // Counts a request wait while it lives; idle comes once the
    // last one ends.
    class WaitScope
    {
    public:
        explicit WaitScope(JobSession *session);
        ~WaitScope();
        WaitScope(const WaitScope &) = delete;
        WaitScope &operator=(const WaitScope &) = delete;

    private:
        JobSession *m_session;
    };

    explicit JobSession(QObject *parent = nullptr);
    ~JobSession() override;

    QString jobId() const override { return m_jobId; }
    void setJobId(const QString &id) { m_jobId = id; }
    QString versionText() const { return m_versionText; }
    // The names of the catalogues the server listed at start-up, in the list's order.
    QStringList catalogueNames() const { return m_catalogueNames; }
    // Takes the job file text in pieces, in order.
    using TextPieces = std::function<void(QString)>;
    // Writes the job file text of the job being edited into the pieces it is given; save and
    // tick write what it gives, the save while it writes.
    void setJobWriter(std::function<void(const TextPieces &)> writer)
    {
        m_jobWriter = std::move(writer);
    }
    // The same, from a function that gives the text whole.
    void setJobText(const std::function<QString()> &jobText);

    // True once a job came whole from the server or from the recovery file chosen at start-up;
    // until then nothing is saved and no crash-recovery file is written.
    bool loadCounts() const { return m_loadCounts; }
    bool holdsLock() const { return m_lockGranted; }
    // The 150-second lock and crash-file timer.
    int lockTimerId() const { return m_lockTimerId; }
    // A request wait (lock, job download, job upload) is running.
    bool isWaiting() const { return m_waits > 0; }
    // A request wait, a save or a load is running.
    bool isBusy() const { return m_waits > 0 || m_saving || m_loading; }
    // A load or a save is running: the job and its windows must stay as they are.
    bool jobBusy() const { return m_loading || m_saving; }
    // A close or the end of the program (ProgramEnd) has begun: no catalogue step, tick or load
    // starts.
    bool isClosing() const;

    // The crash-recovery file of the job reference (empty without a private directory).
    QString crashFilePath() const;
    // Beside it, the hashes of the server copies its edits may replace: the one they started
    // from and the ones this session sent since.
    QString baseFilePath() const;
    // The lock file beside it that keeps a second copy of the program off the job.
    QString jobLockPath() const;
    static QString estimateFileName() { return QStringLiteral("Estimate.sqlite"); }

    // Reads and deletes the start-up file and keeps its session and job reference; not ok
    // when start-up cannot go on.
    Result readStartFile(const QString &path);
    // False when another copy of the program on this computer has the job open.
    bool takeJobFileLock();

    // Takes (true) or releases (false) the job lock on the server; ok when it was granted.
    // Waits in place; not ok at once, without a request or a box, while another lock request
    // waits.
    Result updateLock(bool lock, const QString &jid);
    // The job's own lock, as the session holds it.
    Result takeLock();
    Result releaseLock();

    // The catalogue and Estimate stores.
    Result openStores();
    // Starts the catalogue chain: the list, then each catalogue from the cache or the server.
    // It ends with cataloguesLoaded, or with chainStopped when there is nothing to load.
    void requestCatalogueList();
    // The steps of the chain, in the order the clients' signals call them.
    void readCatalogs(bool error);
    void readSQL(int id, bool error);
    // False when the cached copy is empty or damaged: then nothing of it has run.
    bool readTempSqlFile();
    void nextCat(bool error);
    void ignoreSslErrors(const QList<QSslError> &errors);

    // The job load, while the window reads it in: none of the job commands runs meanwhile.
    void beginLoad();
    void endLoad();
    bool hasRecoveryFile() const;
    // Reads the recovery file, and beside it the server copies its edits started from.
    bool readRecoveryFile(QByteArray *text);
    // Whether the server copy that the edits started from is known (not after a restore from a
    // recovery file without its base file).
    bool baseKnown() const { return m_copies.baseKnown; }
    void removeCrashFile();
    // Downloads the job; ok when it came whole, and *text is the job file.
    Result fetchJob(QByteArray *text);
    // After the window read the job: `counts` says whether it may be saved, and such a job is
    // kept as the recovery file (a base file that cannot be written is warned of).
    Result jobLoaded(const QByteArray &text, bool counts);
    void setLoadCounts(bool counts) { m_loadCounts = counts; }
    // A local job file to read in place of the job, and its checks (well-formed, root
    // element, version).
    static Result readImportFile(const QString &path, QByteArray *text);
    static Result checkJobFile(const QByteArray &text);

    // What a save of the job (JobSave) may do with this session.
    SaveAccess *saveAccess() { return this; }
    // What the 150-second timer does: renew the lock, rewrite the crash-recovery file.
    Result tick();
    // The tick's rewrite of the crash-recovery file alone, when the program is about to end
    // without a close (a signal, the desktop's session end).
    Result writeRecoveryNow();
    // From now on no catalogue step, tick or load starts.
    void beginClose() { m_closing = true; }
    // The end of a close: releases the lock, removes the recovery file of a job known to be
    // on the server, and lets another copy open the job.
    Result finishClose(bool saveFailed);

Q_SIGNALS:
    void progressed(int step);
    void cataloguesLoaded();
    // The chain ended without catalogues; `endProgram` when the program cannot go on.
    void chainStopped(const JobSession::Result &result, bool endProgram);
    // The save went on to its next step: the text says which.
    void saveStep(const QString &text);
    void tickDue();
    // The last wait, save or load ended.
    void idle();

protected:
    void timerEvent(QTimerEvent *event) override;

public:
    // A box for a Result.
    static Messages::Box makeBox(Messages::Kind kind, const QString &title, const QString &text,
                                 Qt::TextFormat format = Qt::PlainText)
    {
        return Messages::makeBox(kind, title, text, format);
    }
    static Result failed(const Messages::Box &box) { return {false, {box}}; }

private:
    static inline const QString errorTitle = QStringLiteral("ERROR");
    static inline const QString noCrashProtection =
        QStringLiteral("Could not create a temp file for crash protection");
    static inline const QString baseNotWritten = QStringLiteral(
        "The recovery file was written, but not the base file beside it that names the copy of "
        "the job on the server your changes started from: after a crash, the first save asks "
        "before it replaces that copy.");

    using LockReplyOutcome = SaveAccess::LockState;

    // SaveAccess: what a save may do, and no more.
    Start beginSave() override;
    void endSave() override;
    void writeJob(const std::function<void(QString)> &take) override;
    void showStep(const QString &text) override;
    std::future<RecoveryFiles::Written> writeRecovery(const QByteArray &text) override;
    QList<Messages::Box> recoveryWritten(const RecoveryFiles::Written &written) override;
    void removeRecovery() override { removeCrashFile(); }
    bool askLock() override { return sendLockRequest(true, m_jobId); }
    bool lockAnswered() override;
    LockState lockAnswer() override { return lockReply(true, m_jobId); }
    void lockHeld() override { m_lockGranted = true; }
    bool askCopy() override { return startJobDownload(); }
    Copy receiveCopy(const QString &step) override;
    bool upload(const PostHeader &request, HttpReply *reply) override;
    KnownCopies &copies() override { return m_copies; }
    void keepCopies() override;

    static QByteArray jobHash(const QByteArray &text);
    // The job file's bytes, whole.
    QByteArray jobBytes() const;
    void waitEnded();
    void openEstimate();
    void releaseCatalogueClient();
    // Handles the catalogue lines in turn until one needs a download, then cataloguesLoaded.
    void runCatalogueSteps();
    void runCatalogue(const QByteArray &sql);
    void stopChain(const Result &result, bool endProgram = false);
    LockReplyOutcome requestLock(bool lock, const QString &jid);
    // requestLock in two halves: false when another lock request was still waiting, and then no
    // lockReply follows.
    bool sendLockRequest(bool lock, const QString &jid);
    LockReplyOutcome lockReply(bool lock, const QString &jid);
    // The step names the wait (%1 the job, %2 the host); failure gets why it failed, and
    // `report` shows that in a box at once.
    QByteArray downloadJob(const QString &step, QString *failure = nullptr, bool report = true);
    // downloadJob in two halves: false when another download was still waiting, and then no
    // finishJobDownload follows.
    bool startJobDownload();
    QByteArray finishJobDownload(const QString &step, QString *failure, bool report);
    RecoveryFiles::Written writeCrashFile(const QByteArray &text);
    // The boxes for a write of the recovery files: the recovery file's own warning (when
    // `textToo`), and once a session the same for a base file that could not be written.
    Result recoveryWarnings(const RecoveryFiles::Written &written, bool textToo = true);

    QString m_jobId;
    QString m_versionText;
    std::function<void(const TextPieces &)> m_jobWriter;
    // The lock and the job requests go through it: its connection, and the certificate store
    // that connection built, serve them all.
    QNetworkAccessManager *m_manager = nullptr;
    std::unique_ptr<RequestWait> m_jobWait;
    std::unique_ptr<RequestWait> m_lockWait;
    int m_lockTimerId = 0;
    bool m_lockGranted = false;
    std::unique_ptr<JobFileLock> m_jobFileLock;

    QPointer<CatalogueClient> m_catalogueClient;
    QList<CatalogueEntry> m_catalogueList;
    CatalogueEntry m_catalogue; // the one in hand
    QString m_catalogueFile;
    QStringList m_catalogueNames;

    // The server copies a save may replace without asking (see baseFilePath).
    KnownCopies m_copies;
    QByteArray m_recoveryTextHash; // of the recovery text last written or read
    bool m_baseWarned = false;     // a base file that could not be written was told of
    QByteArray m_fetchedHash;      // of the job's bytes as the load downloaded them
    bool m_loadCounts = false;
    bool m_loading = false;
    bool m_saving = false;
    bool m_closing = false;
    int m_waits = 0;
};
