#include "app/Framor.h"
#include "app/service/Gzip.h"
#include "app/service/HttpReply.h"
#include "app/service/HttpsSender.h"
#include "app/service/Job.h"
#include "app/service/JobSession.h"
#include "app/service/JobWriter.h"
#include "app/service/PostHeader.h"
#include "app/service/Session.h"
#include "core/CheckedFile.h"
#include "core/PrivateFiles.h"
#include "scene/Material.h"
#include "server/JobServer.h"
#include "tests/support/JobServiceFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>

#include <memory>

using FramorTest::MessageRecorder;
using FramorTest::readFixture;
using FramorTest::tick;
using Failure = JobServer::Failure;

namespace {

const QString otherSession = QStringLiteral("other-session");
constexpr int lockTimeoutMs = 300;

const QString saveFailed =
    QStringLiteral("warning: ERROR / An error occured Saving the job\nHolding Temp file!!");
const QString changedOnServer = QStringLiteral(
    "question: Job Changed on the Server / The job on the server was changed by another session "
    "since it was opened here.\n\nKeep the server's copy: nothing is sent; your changes stay in "
    "this window and in the recovery file.\nReplace it with yours: the other session's changes "
    "on the server are lost.");
const QString closeAndSaveQuestion =
    QStringLiteral("question: Close and Save / Do you wish to save Job?\n(Cancel keeps job open)");
const QString foundTempFile =
    QStringLiteral("question: Found Temp File / Do you want to recover from a TempFile?\nA temp "
                   "file can be from a crash or saving problems (internet down)");
const QString noCrashProtection =
    QStringLiteral("warning: Warning / Could not create a temp file for crash protection");
const QString onlyInWindow = QStringLiteral(
    "The latest changes are only in the open window, not on disk: free some disk space and save "
    "again to keep them.");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray gunzip(const QByteArray &data)
{
    QByteArray out;
    QString error;
    return gzipDecompress(data, &out, &error) ? out : QByteArray();
}

} // namespace

// A save never replaces the work of another session that saved the job since this one loaded
// it, and never claims a recovery copy that it could not write.
class SaveSafetyTest : public QObject, protected FramorTest::JobServiceFixture
{
    Q_OBJECT

private:
    QByteArray m_loaded;

    // As a laptop suspended past the lock's time: true when the lock has gone. The sessions'
    // locks last from then on.
    bool suspendPastTheLock()
    {
        QTest::qWait(lockTimeoutMs + 200);
        const bool lapsed = server().lockHolder(reference).isEmpty();
        server().setLockTimeout(300000);
        return lapsed;
    }

    // The other session, as its own program would do it: over the protocol, with its cookie.
    bool asOtherSession(const std::function<bool()> &step)
    {
        const QString own = sessionCookie();
        setSession(QStringLiteral("PHPSESSID=") + otherSession, server().hostText());
        const bool done = step();
        setSession(own, server().hostText());
        return done;
    }

    bool otherLocks(bool lock)
    {
        return asOtherSession([lock] {
            JobSession other;
            return other.updateLock(lock, reference).ok;
        });
    }

    // The other session opens the job, saves `text` and, unless told to keep it, lets it go.
    // Repacked, its gzip bytes differ from ours for the same text (another operating system
    // named in the header, as another program might write it).
    bool otherSaves(const QByteArray &text, bool keepLock = false, bool repacked = false)
    {
        QByteArray gzip = gzipCompress(text);
        if (repacked)
            gzip[9] = char(0xff);
        return otherLocks(true) && asOtherSession([&] {
                   const PostHeader upload = FramorTest::jobUploadRequest(reference, gzip);
                   bool ok = false;
                   HttpReply reply;
                   sendHttpsRequest(upload, &ok, &reply);
                   return ok && reply.status == 200;
               }) &&
               (keepLock || otherLocks(false));
    }

    QByteArray colleaguesWork() const
    {
        QByteArray text = m_loaded;
        text.replace("<jobname>Fixture job</jobname>", "<jobname>Colleague's work</jobname>");
        return text;
    }

    // Uploads of this session (not the other's).
    int ownUploads()
    {
        int count = 0;
        for (const JobServer::Record &record : server().records(putJobPath))
            count += record.session == m_server->sessionCode() ? 1 : 0;
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        startServer();
        server().addSession(otherSession);
        m_loaded = readFixture(QStringLiteral("job.xml"));
        QVERIFY(!m_loaded.isEmpty());
    }

    void init()
    {
        beginTest();
        // Short, so that a test can wait past it.
        server().setLockTimeout(lockTimeoutMs);
    }

    void cleanup()
    {
        setFileWriteLimitForTests(-1);
        server().setLockTimeout(300000);
        QCOMPARE(setSession(m_server->cookie(), server().hostText()), SessionProblem::None);
        endTest();
    }

    void anotherSession_data()
    {
        QTest::addColumn<bool>("otherHolds");    // the other session still holds the lock
        QTest::addColumn<QString>("otherSaved"); // "", "changed", "unchanged" or "repacked"
        QTest::addColumn<int>("answer");         // to the question: -1 none asked
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("serverHas"); // "ours" or "theirs"
        QTest::newRow("lapsed lock, nobody else") << false << "" << -1 << QStringList() << "ours";
        QTest::newRow("lapsed lock taken by another session")
            << true << "changed" << -1
            << QStringList{saveFailed + "\nAnother session holds the job, so nothing was "
                                        "sent.\nThe server says: 1 Locked by another session"}
            << "theirs";
        QTest::newRow("another session's save in between, keep theirs")
            << false << "changed" << 0 << QStringList{changedOnServer} << "theirs";
        QTest::newRow("another session's save in between, replace with ours")
            << false << "changed" << 1 << QStringList{changedOnServer} << "ours";
        // Nothing of anyone else's would be lost.
        QTest::newRow("another session saved it unchanged")
            << false << "unchanged" << -1 << QStringList() << "ours";
        QTest::newRow("another session saved it unchanged, packed otherwise")
            << false << "repacked" << -1 << QStringList() << "ours";
    }

    void anotherSession()
    {
        QFETCH(bool, otherHolds);
        QFETCH(QString, otherSaved);
        QFETCH(int, answer);
        QFETCH(QStringList, boxes);
        QFETCH(QString, serverHas);
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        MessageRecorder recorder;
        currentJob()->jobname = QStringLiteral("Our work");
        const QByteArray ours = JobWriter::toBytes(framor->jobToXml());

        // Meanwhile the other session works on the job.
        QVERIFY(suspendPastTheLock());
        if (otherSaved == QLatin1String("changed"))
            QVERIFY(otherSaves(colleaguesWork(), otherHolds));
        else if (otherSaved == QLatin1String("unchanged"))
            QVERIFY(otherSaves(m_loaded, otherHolds));
        else if (otherSaved == QLatin1String("repacked"))
            QVERIFY(otherSaves(m_loaded, otherHolds, true));
        const QByteArray theirs = server().storedJob(reference);

        if (answer >= 0)
            recorder.queueAnswers({Messages::namedButton(answer)});
        const bool saved = framor->saveJob();
        QCOMPARE(recorder.summary(), boxes);
        QCOMPARE(saved, serverHas == QLatin1String("ours"));
        if (answer >= 0) {
            // Keeping theirs is what Enter gives.
            const Messages::Box question = recorder.boxes().first();
            QCOMPARE(question.buttonTexts, (QStringList{QStringLiteral("Keep the Server's Copy"),
                                                        QStringLiteral("Replace It with Mine")}));
            QCOMPARE(question.defaultButton, Messages::namedButton(0));
        }
        if (saved) {
            QCOMPARE(ownUploads(), 1);
            QCOMPARE(gunzip(server().storedJob(reference)), ours);
            QVERIFY(!QFile::exists(framor->crashFilePath()));
            QCOMPARE(server().lockHolder(reference), m_server->sessionCode());
        } else {
            // Nothing sent: their job is whole on the server, ours in the window and on disk.
            QCOMPARE(ownUploads(), 0);
            QCOMPARE(server().storedJob(reference), theirs);
            QVERIFY(gunzip(theirs).contains("<jobname>Colleague's work</jobname>"));
            QCOMPARE(currentJob()->jobname, QStringLiteral("Our work"));
            QCOMPARE(readFile(framor->crashFilePath()), ours);
        }
        if (answer == 0) {
            // Still theirs: the next save asks again.
            recorder.clear();
            QVERIFY(!framor->saveJob());
            QCOMPARE(recorder.summary(), QStringList{changedOnServer});
            QCOMPARE(ownUploads(), 0);
        }
        if (otherHolds)
            QVERIFY(otherLocks(false));
        closeWithoutSaving(framor.get());
    }

    void closeAndSave_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("keep theirs") << 0;
        QTest::newRow("replace with ours") << 1;
    }

    // Close and Save is checked as Save Job is; the window closes either way.
    void closeAndSave()
    {
        QFETCH(int, answer);
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        MessageRecorder recorder;
        currentJob()->jobname = QStringLiteral("Our work");
        const QByteArray ours = JobWriter::toBytes(framor->jobToXml());
        QVERIFY(suspendPastTheLock());
        QVERIFY(otherSaves(colleaguesWork()));
        const QByteArray theirs = server().storedJob(reference);

        recorder.queueAnswers({QMessageBox::Yes, Messages::namedButton(answer)});
        QVERIFY(framor->close());
        QCOMPARE(recorder.summary(), (QStringList{closeAndSaveQuestion, changedOnServer}));
        QVERIFY(server().lockHolder(reference).isEmpty());
        if (answer == 0) {
            QCOMPARE(ownUploads(), 0);
            QCOMPARE(server().storedJob(reference), theirs);
            // Not saved: the recovery file stays for the next start.
            QCOMPARE(readFile(framor->crashFilePath()), ours);
        } else {
            QCOMPARE(gunzip(server().storedJob(reference)), ours);
            QVERIFY(!QFile::exists(framor->crashFilePath()));
        }
        Material::close();
    }

    void restoredRecovery_data()
    {
        QTest::addColumn<bool>("otherSaved");
        QTest::addColumn<bool>("copiesKept"); // the file of server copies beside the recovery file
        QTest::addColumn<bool>("asked");
        QTest::newRow("nobody else") << false << true << false;
        QTest::newRow("another session's save in between") << true << true << true;
        // Where its edits started from is not known, so it cannot be taken for granted.
        QTest::newRow("without the server copies beside it") << false << false << true;
    }

    // The first save after a restore from the recovery file is checked as any other.
    void restoredRecovery()
    {
        QFETCH(bool, otherSaved);
        QFETCH(bool, copiesKept);
        QFETCH(bool, asked);
        {
            MessageRecorder recorder;
            std::unique_ptr<Framor> framor = startLoaded();
            QVERIFY(framor);
            currentJob()->jobname = QStringLiteral("Recovered work");
            tick(framor.get());
            QVERIFY(recorder.isEmpty());
            // Killed: no close, no release.
            Material::close();
        }
        QVERIFY(suspendPastTheLock());
        if (otherSaved)
            QVERIFY(otherSaves(colleaguesWork()));
        const QString copies = QDir(privateDirectory()).filePath(QStringLiteral("frm-6001.base"));
        if (!copiesKept)
            QVERIFY(QFile::remove(copies));
        const QByteArray before = server().storedJob(reference);

        MessageRecorder recorder;
        recorder.queueAnswers({QMessageBox::Yes, Messages::namedButton(0)});
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        QCOMPARE(currentJob()->jobname, QStringLiteral("Recovered work"));
        QCOMPARE(framor->saveJob(), !asked);
        QStringList expected{foundTempFile};
        if (asked)
            expected << changedOnServer;
        QCOMPARE(recorder.summary(), expected);
        if (asked) {
            QCOMPARE(server().storedJob(reference), before);
        } else {
            QVERIFY(gunzip(server().storedJob(reference))
                        .contains("<jobname>Recovered work</jobname>"));
        }
        closeWithoutSaving(framor.get());
    }

    void ownUnconfirmedUpload_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("spare");
        QTest::newRow("upload replies lost") << putJobPath << int(Failure::DropMidReply) << 2 << 0;
        QTest::newRow("verification garbled")
            << getJobPath << int(Failure::WrongVerifyBytes) << 1 << 1;
    }

    // What this session sent and could not confirm is still its own: no question next time.
    void ownUnconfirmedUpload()
    {
        QFETCH(QString, path);
        QFETCH(int, failure);
        QFETCH(int, count);
        QFETCH(int, spare);
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        MessageRecorder recorder;
        currentJob()->jobname = QStringLiteral("Sent once");
        server().setFailure(path, Failure(failure), count, spare);
        QVERIFY(!framor->saveJob());
        QCOMPARE(recorder.count(), 1);
        QVERIFY(gunzip(server().storedJob(reference)).contains("<jobname>Sent once</jobname>"));

        recorder.clear();
        currentJob()->jobname = QStringLiteral("Sent again");
        QVERIFY(framor->saveJob());
        QVERIFY2(recorder.isEmpty(), qPrintable(recorder.summary().join(u'\n')));
        QVERIFY(gunzip(server().storedJob(reference)).contains("<jobname>Sent again</jobname>"));
        closeWithoutSaving(framor.get());
    }

    void failedSaveWithoutRecoveryCopy_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("spare");
        QTest::addColumn<QString>("box");
        QTest::newRow("upload fails")
            << putJobPath << int(Failure::DropMidReply) << 2 << 0
            << "warning: ERROR / An error occured Saving the job\n" + onlyInWindow +
                   "\nThe server closed the connection before its reply was whole";
        QTest::newRow("verification fails")
            << getJobPath << int(Failure::WrongVerifyBytes) << 1 << 1
            << "information: Saving / Verification Failed\n" + onlyInWindow +
                   "\nThe job on the server differs from the job sent";
    }

    // A full disk during a failed save: the box says where the work is; the window keeps it and
    // the next tick writes it to disk once there is room.
    void failedSaveWithoutRecoveryCopy()
    {
        QFETCH(QString, path);
        QFETCH(int, failure);
        QFETCH(int, count);
        QFETCH(int, spare);
        QFETCH(QString, box);
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        MessageRecorder recorder;
        currentJob()->jobname = QStringLiteral("Ticked work");
        tick(framor.get());
        const QByteArray older = readFile(framor->crashFilePath());
        QVERIFY(older.contains("Ticked work"));

        currentJob()->jobname = QStringLiteral("Later work");
        const QByteArray current = JobWriter::toBytes(framor->jobToXml());
        setFileWriteLimitForTests(100);
        server().setFailure(path, Failure(failure), count, spare);
        QVERIFY(!framor->saveJob());
        QCOMPARE(recorder.summary(), (QStringList{noCrashProtection, box}));
        QCOMPARE(readFile(framor->crashFilePath()), older);
        QCOMPARE(JobWriter::toBytes(framor->jobToXml()), current);

        setFileWriteLimitForTests(-1);
        recorder.clear();
        tick(framor.get());
        QVERIFY(recorder.isEmpty());
        QCOMPARE(readFile(framor->crashFilePath()), current);
        closeWithoutSaving(framor.get());
    }
};

FRAMOR_TEST_MAIN(SaveSafetyTest)
#include "tst_savesafety.moc"
