#include "app/Framor.h"
#include "service/Gzip.h"
#include "service/HttpReply.h"
#include "service/HttpsSender.h"
#include "service/Job.h"
#include "service/JobSession.h"
#include "service/JobWriter.h"
#include "service/PostHeader.h"
#include "service/Session.h"
#include "core/CheckedFile.h"
#include "core/PrivateFiles.h"
#include "scene/Material.h"
#include "server/JobServer.h"
#include "tests/app/JobServiceCase.h"
#include "tests/support/JobServiceFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <memory>

using FramorTest::MessageRecorder;
using FramorTest::readFixture;
using FramorTest::tick;
using Failure = JobServer::Failure;
using JobServiceTests::answered500;
using JobServiceTests::changedOnServer;
using JobServiceTests::cutOff;
using JobServiceTests::foundTempFile;
using JobServiceTests::gunzip;
using JobServiceTests::noCrashProtection;
using JobServiceTests::notConfirmed;
using JobServiceTests::onlyInWindow;
using JobServiceTests::readFile;
using JobServiceTests::saveFailed;

namespace {

const QString otherSession = QStringLiteral("other-session");
constexpr int lockTimeoutMs = 300000;

const QString notConfirmedAfterLostReply = QStringLiteral(
    "question: Server Copy Not Confirmed / Framor could not confirm whose copy of the job is on "
    "the server: the server did not reply to the upload from this window, and the job it holds "
    "now is not the job sent.\n\nKeep the server's copy: nothing is sent; your changes stay in "
    "this window and in the recovery file.\nReplace it with yours: whatever the server's copy "
    "holds that your changes do not is lost.");
const QString refusedWithoutLock =
    QStringLiteral("\nThe server refused the job: this session no longer held the job's lock.");
// Not taken for ours: the next save asks before it replaces it.
const QString anotherSessionsCopy =
    QStringLiteral("\nThe job on the server differs from the job sent");
const QString replacedDamaged = QStringLiteral(
    "information: Saving / The job on the server was a damaged copy of the job this window sent "
    "before, so this save sent the job again without asking.");
// The lines a refusal of the check goes on with.
const QString notChecked =
    QStringLiteral("\nThe job on the server could not be read to check it, so nothing was sent.");
const QString notGzip = QStringLiteral("\nThe job on the server is not valid gzip data: ");

} // namespace

// A save never replaces the work of another session that saved the job since this one loaded
// it, and never claims a recovery copy that it could not write.
class SaveSafetyTest : public QObject, protected FramorTest::JobServiceFixture
{
    Q_OBJECT

private:
    QByteArray m_loaded;

    // As a laptop suspended past the lock's time (the server's clock moved on): true when the
    // lock has gone.
    bool suspendPastTheLock()
    {
        server().advanceClock(lockTimeoutMs + 1);
        return server().lockHolder(reference).isEmpty();
    }

    // Our request to `path` (its `spare` first ones left alone) is held by the server, read whole
    // but not yet handled; meanwhile our lock lapses and the other session saves `text` and
    // lets the job go; then our request is handled. False when it did not go that way.
    bool colleagueSavesDuring(const QString &path, int spare, const QByteArray &text,
                              const std::function<bool()> &ourStep, bool *ourResult)
    {
        server().setFailure(path, Failure::HoldUntilReleased, 1, spare);
        bool colleagueSaved = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (server().heldCount() != 1)
                return;
            watch.stop();
            colleagueSaved = suspendPastTheLock() && otherSaves(text);
            server().releaseHeld();
        });
        watch.start(5);
        *ourResult = ourStep();
        return colleagueSaved;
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
        QCOMPARE(recorder.summary(),
                 (QStringList{JobServiceTests::closeAndSave, changedOnServer}));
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

    void checkOfTheServersCopy_data()
    {
        QTest::addColumn<QString>("serverCopy");
        // The boxes of the save after it; each as it begins, since the unpacker and the reader
        // say the last line in their own words.
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("sent");
        const QString notRead = saveFailed + notChecked;
        QTest::newRow("500") << "500" << QStringList{notRead + answered500} << false;
        QTest::newRow("no reply") << "no reply"
                                  << QStringList{notRead +
                                                 "\nNo reply from the server within 0.7 s"}
                                  << false;
        QTest::newRow("cut body") << "cut body" << QStringList{notRead + cutOff} << false;
        QTest::newRow("HTML page with 200") << "html" << QStringList{notRead + notGzip} << false;
        QTest::newRow("gzip that does not unpack")
            << "corrupt gzip" << QStringList{notRead + notGzip} << false;
        QTest::newRow("stored copy cut to half")
            << "half the bytes" << QStringList{notRead + notGzip} << false;
        QTest::newRow("half a job")
            << "half the text"
            << QStringList{notRead + "\nThe job on the server is not a job file: "} << false;
        // The verification said so; the next save knows the copy for its own.
        QTest::newRow("our own upload, stored damaged")
            << "damaged upload" << QStringList{replacedDamaged} << true;
        QTest::newRow("a colleague's job") << "colleague" << QStringList{changedOnServer} << false;
    }

    // The box a save shows for the copy it finds on the server: another session is named only
    // for a job that is none of ours; a copy that is no job is a fault, and nothing is sent.
    void checkOfTheServersCopy()
    {
        QFETCH(QString, serverCopy);
        QFETCH(QStringList, boxes);
        QFETCH(bool, sent);
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        MessageRecorder recorder;
        const QByteArray stored = server().storedJob(reference);
        if (serverCopy == QLatin1String("500")) {
            server().setFailure(getJobPath, Failure::ServerError);
        } else if (serverCopy == QLatin1String("no reply")) {
            SendLimits limits;
            limits.idleMs = 700;
            SendLimits::setStandard(limits);
            server().setFailure(getJobPath, Failure::NoReply);
        } else if (serverCopy == QLatin1String("cut body")) {
            server().setFailure(getJobPath, Failure::DropMidReply);
        } else if (serverCopy == QLatin1String("html")) {
            server().setAnswer(getJobPath,
                               "<html><head><title>503</title></head><body>The service is "
                               "down for maintenance.</body></html>\n");
        } else if (serverCopy == QLatin1String("corrupt gzip")) {
            server().setFailure(getJobPath, Failure::CorruptGzip);
        } else if (serverCopy == QLatin1String("half the bytes")) {
            QVERIFY(server().storeJob(reference, stored.left(stored.size() / 2)));
        } else if (serverCopy == QLatin1String("half the text")) {
            QVERIFY(
                server().storeJob(reference, gzipCompress(m_loaded.left(m_loaded.size() / 2))));
        } else if (serverCopy == QLatin1String("damaged upload")) {
            currentJob()->jobname = QStringLiteral("Stored damaged");
            server().setFailure(putJobPath, Failure::CorruptGzip);
            QVERIFY(!framor->saveJob());
            QCOMPARE(recorder.summary(),
                     QStringList{"information: Saving / Verification Failed\nHolding Temp "
                                 "File!!!\nThe job on the server is not valid gzip data"});
            recorder.clear();
        } else if (serverCopy == QLatin1String("colleague")) {
            QVERIFY(server().storeJob(reference, gzipCompress(colleaguesWork())));
        }
        const QByteArray before = server().storedJob(reference);
        const int uploadsBefore = ownUploads();
        currentJob()->jobname = QStringLiteral("Our work");
        const QByteArray ours = JobWriter::toBytes(framor->jobToXml());

        QCOMPARE(framor->saveJob(), sent);
        const QStringList seen = recorder.summary();
        QCOMPARE(seen.size(), boxes.size());
        for (int i = 0; i < boxes.size(); ++i)
            QVERIFY2(seen.at(i).startsWith(boxes.at(i)), qPrintable(seen.at(i)));
        if (!boxes.isEmpty() && boxes.first().startsWith(QLatin1String("question:")))
            QCOMPARE(recorder.boxes().first().defaultButton, Messages::namedButton(0));
        if (sent) {
            QCOMPARE(gunzip(server().storedJob(reference)), ours);
            QVERIFY(!QFile::exists(framor->crashFilePath()));
        } else {
            QCOMPARE(ownUploads(), uploadsBefore);
            QCOMPARE(server().storedJob(reference), before);
            QCOMPARE(readFile(framor->crashFilePath()), ours);
        }
        SendLimits::setStandard(SendLimits());
        closeWithoutSaving(framor.get());
    }

    void restoredRecovery_data()
    {
        QTest::addColumn<bool>("otherSaved");
        QTest::addColumn<bool>("copiesKept"); // the file of server copies beside the recovery file
        QTest::addColumn<bool>("asked");
        QTest::newRow("nobody else") << false << true << false;
        QTest::newRow("another session's save in between") << true << true << true;
        // Where its edits started from is not known, so it cannot be taken for granted; nor is
        // it said to be another session's doing.
        QTest::newRow("without the server copies beside it") << false << false << true;
    }

    // The first save after a restore from the recovery file is checked as any other.
    void restoredRecovery()
    {
        QFETCH(bool, otherSaved);
        QFETCH(bool, copiesKept);
        QFETCH(bool, asked);
        QVERIFY(editAndCrash(QStringLiteral("Recovered work")));
        QVERIFY(suspendPastTheLock());
        if (otherSaved)
            QVERIFY(otherSaves(colleaguesWork()));
        const QString copies = QDir(privateDirectory()).filePath(QStringLiteral("frm-6001.base"));
        if (!copiesKept)
            QVERIFY(QFile::remove(copies));
        const QByteArray before = server().storedJob(reference);

        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = startRecovered(
            &recorder, QStringLiteral("Recovered work"), {Messages::namedButton(0)});
        QVERIFY(framor);
        QCOMPARE(framor->saveJob(), !asked);
        QStringList expected{foundTempFile};
        if (asked)
            expected << (copiesKept ? changedOnServer : notConfirmed);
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
        QTest::addColumn<bool>("copyUnread"); // the downloads after the lost replies fail too
        QTest::newRow("upload replies lost")
            << putJobPath << int(Failure::DropMidReply) << 2 << 0 << true;
        QTest::newRow("verification garbled")
            << getJobPath << int(Failure::WrongVerifyBytes) << 1 << 1 << false;
    }

    // What this session sent and could not confirm is still its own: no question next time.
    void ownUnconfirmedUpload()
    {
        QFETCH(QString, path);
        QFETCH(int, failure);
        QFETCH(int, count);
        QFETCH(int, spare);
        QFETCH(bool, copyUnread);
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        MessageRecorder recorder;
        currentJob()->jobname = QStringLiteral("Sent once");
        server().setFailure(path, Failure(failure), count, spare);
        if (copyUnread)
            server().setFailure(getJobPath, Failure::ServerError, 2, 1);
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

    // The question before a colleague's save is replaced says where our changes stay: with a
    // full disk only in the window, and the box about the recovery file follows the answer.
    void questionWithoutRecoveryCopy()
    {
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        MessageRecorder recorder;
        currentJob()->jobname = QStringLiteral("Our work");
        QVERIFY(suspendPastTheLock());
        QVERIFY(otherSaves(colleaguesWork(), false));
        const QByteArray theirs = server().storedJob(reference);

        setFileWriteLimitForTests(100);
        recorder.queueAnswers({Messages::namedButton(0)});
        QVERIFY(!framor->saveJob());
        setFileWriteLimitForTests(-1);
        QString question = changedOnServer;
        question.replace(QStringLiteral("your changes stay in this window and in the recovery "
                                        "file."),
                         QStringLiteral("your changes stay only in this window (the recovery "
                                        "file could not be written)."));
        QVERIFY(question != changedOnServer);
        QCOMPARE(recorder.summary(), (QStringList{question, noCrashProtection}));
        QCOMPARE(ownUploads(), 0);
        QCOMPARE(server().storedJob(reference), theirs);
        QCOMPARE(currentJob()->jobname, QStringLiteral("Our work"));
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
            << putJobPath << int(Failure::DropUnserved) << 2 << 0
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

    // An upload the server has whole only once our lock has lapsed and a colleague has locked,
    // saved and let the job go: refused by the server, said as it is, and the next save takes
    // the lock again and asks.
    void slowUploadOutlastsTheLock()
    {
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        MessageRecorder recorder;
        currentJob()->jobname = QStringLiteral("Our work");
        const QByteArray ours = JobWriter::toBytes(framor->jobToXml());
        bool saved = true;
        QVERIFY(colleagueSavesDuring(
            putJobPath, 0, colleaguesWork(), [&] { return framor->saveJob(); }, &saved));
        QVERIFY(!saved);
        QCOMPARE(recorder.summary(), QStringList{saveFailed + refusedWithoutLock});
        QVERIFY(gunzip(server().storedJob(reference)).contains("<jobname>Colleague's work"));
        QCOMPARE(readFile(framor->crashFilePath()), ours);

        recorder.clear();
        QVERIFY(!framor->saveJob());
        QCOMPARE(recorder.summary(), QStringList{changedOnServer});
        QCOMPARE(server().lockHolder(reference), m_server->sessionCode());
        QVERIFY(gunzip(server().storedJob(reference)).contains("<jobname>Colleague's work"));
        closeWithoutSaving(framor.get());
    }

    void colleagueSavesAfterOurUpload_data()
    {
        QTest::addColumn<bool>("replyLost"); // the upload's reply never reaches us
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("nextQuestion");
        QTest::newRow("between our upload and our verification")
            << false
            << QStringList{"information: Saving / Verification Failed\nHolding Temp File!!!" +
                           anotherSessionsCopy}
            << changedOnServer;
        // Which copy that is cannot be told: our upload's reply was lost.
        QTest::newRow("after our upload whose reply was lost")
            << true << QStringList{notConfirmedAfterLostReply} << notConfirmedAfterLostReply;
    }

    // A colleague's whole job on the server after our upload is never taken for a damaged copy
    // of ours, nor replaced by a second attempt without a question: it stays, and the next save
    // asks.
    void colleagueSavesAfterOurUpload()
    {
        QFETCH(bool, replyLost);
        QFETCH(QStringList, boxes);
        QFETCH(QString, nextQuestion);
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        MessageRecorder recorder;
        currentJob()->jobname = QStringLiteral("Our work");
        const QByteArray ours = JobWriter::toBytes(framor->jobToXml());
        if (replyLost)
            server().setFailure(putJobPath, Failure::DropMidReply);
        bool saved = true;
        // The download after the upload (the check before it is spared).
        QVERIFY(colleagueSavesDuring(
            getJobPath, 1, colleaguesWork(), [&] { return framor->saveJob(); }, &saved));
        QVERIFY(!saved);
        QCOMPARE(recorder.summary(), boxes);
        QCOMPARE(ownUploads(), 1);
        QVERIFY(gunzip(server().storedJob(reference)).contains("<jobname>Colleague's work"));
        QCOMPARE(readFile(framor->crashFilePath()), ours);
        // Not a damaged copy of ours, after a restart either.
        QVERIFY(!readFile(baseFilePath()).contains("damaged"));

        recorder.clear();
        QVERIFY(!framor->saveJob());
        QCOMPARE(recorder.summary(), QStringList{nextQuestion});
        QCOMPARE(ownUploads(), 1);
        QVERIFY(gunzip(server().storedJob(reference)).contains("<jobname>Colleague's work"));
        closeWithoutSaving(framor.get());
    }

    // After a lost reply the server holds a whole job that is not what we sent (stored with a
    // byte changed), and the retry fails: which copy that is cannot be told, and no box says
    // that another session changed it.
    void noFalseOtherSession()
    {
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        MessageRecorder recorder;
        currentJob()->jobname = QStringLiteral("Our work");
        server().setFailure(putJobPath, Failure::WrongVerifyBytes);
        server().setFailure(putJobPath, Failure::DropMidReply);
        server().setFailure(putJobPath, Failure::DropUnserved, 1, 1);
        recorder.queueAnswers({Messages::namedButton(1)});
        QVERIFY(!framor->saveJob());
        QCOMPARE(recorder.summary(),
                 (QStringList{notConfirmedAfterLostReply, saveFailed + cutOff}));
        QCOMPARE(ownUploads(), 2);
        const QByteArray stored = gunzip(server().storedJob(reference));
        QVERIFY(stored.contains("<jobname>Our work</jobname>"));
        QVERIFY(stored != JobWriter::toBytes(framor->jobToXml()));

        recorder.clear();
        QVERIFY(!framor->saveJob());
        QCOMPARE(recorder.summary(), QStringList{notConfirmedAfterLostReply});
        closeWithoutSaving(framor.get());
    }
};

FRAMOR_TEST_MAIN(SaveSafetyTest)
#include "tst_savesafety.moc"
