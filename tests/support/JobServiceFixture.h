#pragma once

#include "tests/support/TestServer.h"

#include <QByteArray>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class Framor;
class JobServer;
class PostHeader;

namespace FramorTest {

class MessageRecorder;

// Reads tests/fixtures/<name>; empty when it cannot be read.
QByteArray readFixture(const QString &name);

// Sends the lock renewal timer's event, as the timer would.
void tick(Framor *framor);

// The job upload as the program sends it, with the session strings as they are now.
PostHeader jobUploadRequest(const QString &reference, const QByteArray &gzip);
// Takes the job's lock for the session as it is now, as a save does before it uploads: the
// server stores no upload without it. False when the server did not grant it.
bool takeJobLock(const QString &reference);

// The in-process job server the program starts against, for the tests of start-up and the job
// service. startServer() belongs in initTestCase, beginTest() in init and endTest() in cleanup.
class JobServiceFixture
{
protected:
    static inline const QString reference = QStringLiteral("6001");
    static inline const QString lockPath = QStringLiteral("/addon/setLockStatus.php");
    static inline const QString getJobPath = QStringLiteral("/getJob.php");
    static inline const QString putJobPath = QStringLiteral("/putgzJob.php");
    static inline const QString cataloguePath = QStringLiteral("/getCatalog.php");
    static inline const QByteArray listBody = "Version 4.12 build 7\r\nS100\t2010-11-05\r\n";

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;

    JobServer &server() { return m_server->server(); }

    void startServer();
    // A fresh folder for the test, the program's files as a new user has them, and the server
    // holding catalogue S100 (tests/fixtures/members.sql) and the fixture job as `reference`.
    void beginTest();
    // The server back to its defaults, the job and the databases closed, the folder removed.
    void endTest();

    // The server holding the sample catalogues and the sample job (server/sample) as `ref`.
    void serveSampleJob(const QString &ref);

    // A bootstrap file in the test's folder for job `ref` of the server; empty when it cannot be
    // written.
    QString bootstrap(const QString &ref = reference);

    // Started as main starts it, up to its event loop: null when start-up ended before it,
    // with main's exit code in *exitCode.
    std::unique_ptr<Framor> startProgram(int *exitCode, const QString &ref = reference);
    // Started as main starts it, and loaded: the fixture job's two windows in tabs; null when
    // it did not get there.
    std::unique_ptr<Framor> startLoaded();
    // Waits until the job is loaded: `tabs` windows in tabs and no progress bar.
    static bool waitLoaded(Framor *framor, int tabs = 2);
    // The recovery file of `reference` and the base file beside it.
    static QString crashFilePath();
    static QString baseFilePath();
    // Ends a run the way the next start expects: "No" to saving, the lock released.
    static void closeWithoutSaving(Framor *framor);
    // Loads the job, names it `jobname` and ends as a crash would once the tick has kept that
    // in the recovery file: no close, no release. False when it did not get there.
    bool editAndCrash(const QString &jobname);
    // Started again and recovered from that file ("Yes" to the offer), with the answers after
    // it queued on `recorder`; null unless the job in the window is the one named `jobname`.
    std::unique_ptr<Framor> startRecovered(MessageRecorder *recorder, const QString &jobname,
                                           const QList<QMessageBox::StandardButton> &later);
};

} // namespace FramorTest
