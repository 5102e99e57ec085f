#pragma once

#include "app/Framor.h"
#include "server/JobServer.h"
#include "tests/support/JobServiceFixture.h"
#include "tests/support/MessageRecorder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// What the job service's tests of start-up, catalogues and saves share: the texts of the boxes
// they expect, and the program started against the in-process server.
namespace JobServiceTests {

using Failure = JobServer::Failure;
using FramorTest::MessageRecorder;

inline const QString listPath = QStringLiteral("/getCatalogs.php");
inline const QString catalogue = QStringLiteral("S100");

inline const QString lockNetworkError =
    QStringLiteral("warning: Network Error / Experienced network problems issue lock");
inline const QString jobNetworkError =
    QStringLiteral("warning: Network Error / Experienced network problems issue loadJob");
// The reason lines the network boxes end with.
inline const QString answered500 =
    QStringLiteral("\nThe server answered 500 Internal Server Error");
inline const QString lockedByOther = QStringLiteral("Locked by another session");
inline const QString foundTempFile =
    QStringLiteral("question: Found Temp File / Do you want to recover from a TempFile?\nA temp "
                   "file can be from a crash or saving problems (internet down)");
inline const QString cutOff =
    QStringLiteral("\nThe server closed the connection before its reply was whole");
inline const QString noCrashProtection =
    QStringLiteral("warning: Warning / Could not create a temp file for crash protection");
inline const QString onlyInWindow = QStringLiteral(
    "The latest changes are only in the open window, not on disk: free some disk space and save "
    "again to keep them.");
inline const QString saveFailed =
    QStringLiteral("warning: ERROR / An error occured Saving the job\nHolding Temp file!!");
inline const QString changedOnServer = QStringLiteral(
    "question: Job Changed on the Server / The job on the server was changed by another session "
    "since it was opened here.\n\nKeep the server's copy: nothing is sent; your changes stay in "
    "this window and in the recovery file.\nReplace it with yours: the other session's changes "
    "on the server are lost.");
inline const QString notConfirmed = QStringLiteral(
    "question: Server Copy Not Confirmed / Framor could not confirm which copy of the job on the "
    "server the recovered changes started from: the file that names it beside the recovery file "
    "was missing or could not be read.\n\nKeep the server's copy: nothing is sent; your changes "
    "stay in this window and in the recovery file.\nReplace it with yours: whatever the server's "
    "copy holds that your changes do not is lost.");
inline const QString closeAndSave =
    QStringLiteral("question: Close and Save / Do you wish to save Job?\n(Cancel keeps job open)");

QByteArray readFile(const QString &path, bool *found = nullptr);
bool writeFile(const QString &path, const QByteArray &data);
QByteArray gunzip(const QByteArray &data);
QStringList tabTitles(const Framor *framor);

class JobServiceCase : protected FramorTest::JobServiceFixture
{
protected:
    QByteArray m_jobText;

    // For initTestCase: the server, a second session on it, and the fixture job's text.
    void startJobServer();
    // For cleanup.
    void endJobTest();

    // Program start-up as main runs it, up to the event loop.
    std::unique_ptr<Framor> start(const QString &ref = reference, int *exitCode = nullptr);
    // The same, with the main window in the test's hands before the bootstrap file is read.
    std::unique_ptr<Framor> startOwn(Framor **framorOut, const QString &ref = reference);
    // Ends a run the way the next start expects: "No" to saving, the lock released.
    static void closeWithoutSaving(Framor *framor, MessageRecorder *recorder);
    void seedCatalogue(const QByteArray &sql, const QByteArray &list = listBody);
};

} // namespace JobServiceTests
