/*
 * Drives JobSession through the paths that end before a server is needed: a refused save, a tick
 * and a close without the lock, file naming, and the import and start files. Results carry their
 * message boxes as data, and summary() turns these into text that can be compared. Three tests
 * also keep a MessageRecorder, which must stay empty, so that a box shown directly would be
 * noticed. The tests call the session's methods by hand and wait for no timer.
 */
#include "service/JobSave.h"
#include "service/JobSession.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The session's steps that need no server: each gives its boxes back instead of showing them.
class JobSessionTest : public QObject
{
    Q_OBJECT

    static QString summary(const JobSession::Result &result)
    {
        // Gives one line per box, such as "critical: ERROR / Cannot Import Job", and an empty
        // string when there are no boxes. The ok flag is not part of it, so tests check that
        // separately.
        QStringList lines;
        for (const Messages::Box &box : result.boxes)
            lines << Messages::kindName(box.kind) + QStringLiteral(": ") + box.title +
                         QStringLiteral(" / ") + box.text;
        return lines.join(QLatin1Char('\n'));
    }

    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        // The file closes when this function returns, so the bytes are written out before the
        // caller goes on. A short write counts as failure.
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

private Q_SLOTS:
    void nothingIsSavedBeforeALoad()
    {
        FramorTest::MessageRecorder recorder;
        JobSession session;
        session.setJobId(QStringLiteral("7001"));
        // The callback sets this flag, so the test can tell whether the save got as far as asking
        // for the job's text.
        bool asked = false;
        session.setJobText([&asked] {
            asked = true;
            return QString();
        });
        QSignalSpy steps(&session, &JobSession::saveStep);

        const JobSave::Outcome outcome = JobSave(session.saveAccess()).run();
        QCOMPARE(outcome.kind, JobSave::Outcome::Kind::Refused);
        // An Outcome is not a Result, so its boxes are wrapped in one to share summary(). The
        // false is only a filler there.
        QCOMPARE(summary({false, outcome.boxes}),
                 QStringLiteral("warning: ERROR / The job was not loaded, so it was not "
                                "saved.\nThe job on the server is unchanged."));
        // The refusal comes before any work: no text is fetched, no step is signalled and the
        // session is not left busy.
        QVERIFY(!asked);
        QCOMPARE(steps.count(), 0);
        QVERIFY(!session.isBusy());
        QVERIFY(recorder.isEmpty()); // the window shows them, not the session
    }

    void tickBeforeTheLockTouchesNothing()
    {
        FramorTest::MessageRecorder recorder;
        JobSession session;
        session.setJobId(QStringLiteral("7002"));
        session.setLoadCounts(true);
        session.setJobText([] { return QStringLiteral("<Framor/>"); });
        // A timer id of 0 would mean that no timer is running. The test then calls tick() itself
        // instead of waiting for it.
        QVERIFY(session.lockTimerId() != 0);

        // Without the lock a tick counts as a success with nothing to report, and it must not
        // write the recovery file although a job text is available.
        const JobSession::Result result = session.tick();
        QVERIFY(result.ok);
        QVERIFY(result.boxes.isEmpty());
        QVERIFY(!session.crashFilePath().isEmpty());
        QVERIFY(!QFile::exists(session.crashFilePath()));
        QVERIFY(recorder.isEmpty());
    }

    void closeWithoutTheLockKeepsTheRecoveryFile()
    {
        FramorTest::MessageRecorder recorder;
        JobSession session;
        session.setJobId(QStringLiteral("7003"));
        session.setLoadCounts(true);
        // Only the file's existence is checked later, so its content does not matter.
        QVERIFY(writeFile(session.crashFilePath(), "work"));

        // The close reports not ok but gives no box, and the session counts as closing all the
        // same. The recovery file must still be there, as it may hold the only copy of the work.
        const JobSession::Result result = session.finishClose(false);
        QVERIFY(!result.ok);
        QVERIFY(result.boxes.isEmpty());
        QVERIFY(session.isClosing());
        QVERIFY(QFile::exists(session.crashFilePath()));
        // Closing means no tick is renewed or written any more.
        QVERIFY(session.tick().boxes.isEmpty());
        QVERIFY(recorder.isEmpty());
        // This path is chosen by the session and lies in no QTemporaryDir, so the test removes the
        // file itself.
        QFile::remove(session.crashFilePath());
    }

    void filesOfTheJobReference()
    {
        JobSession session;
        // A reference with a step up in it. Joined to a path unchanged, it would move the file one
        // directory higher.
        session.setJobId(QStringLiteral("../7004"));
        const QString crash = session.crashFilePath();
        const QString lock = session.jobLockPath();
        QVERIFY(crash.endsWith(QStringLiteral(".tmp")));
        QVERIFY(lock.endsWith(QStringLiteral(".lock")));
        // The reference cannot lead out of the private directory.
        QCOMPARE(QFileInfo(crash).dir(), QFileInfo(lock).dir());
        QVERIFY(!QFileInfo(crash).fileName().contains(QLatin1Char('/')));
        // Had the slash survived, the part after it would be the file name, beginning with 7004
        // and not with the prefix.
        QVERIFY(QFileInfo(crash).fileName().startsWith(QStringLiteral("frm-")));
    }

    void importFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("boxes");
        // The columns are the bytes, whether to write the file, the expected ok and the expected
        // boxes. Here nothing is written, so the reading step itself fails.
        QTest::newRow("missing") << QByteArray() << false << false
                                 << QStringLiteral("critical: ERROR / Cannot Import Job");
        QTest::newRow("not a job file")
            << QByteArray("<Other/>") << true << false
            << QStringLiteral("information: Framor Job Import / The file is not an Framor Job "
                              "file.");
        // The root element is right but the version is not, which gives a message of its own,
        // naming 3.0.
        QTest::newRow("another version")
            << QByteArray("<Framor version=\"2.0\"/>") << true << false
            << QStringLiteral("information: Framor Job Import / The file is not an Framor Job "
                              "version 3.0 file.");
        QTest::newRow("job file") << QByteArray("<Framor version=\"3.0\"><Job/></Framor>") << true
                                  << true << QString();
    }

    void importFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exists);
        QFETCH(bool, ok);
        QFETCH(QString, boxes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("job.xml"));
        if (exists)
            QVERIFY(writeFile(path, bytes));

        QByteArray text;
        JobSession::Result result = JobSession::readImportFile(path, &text);
        // The content is checked only after a successful read; otherwise the box about the missing
        // file would be replaced by one about its content.
        if (result.ok)
            result = JobSession::checkJobFile(text);
        QCOMPARE(result.ok, ok);
        QCOMPARE(summary(result), boxes);
        if (ok)
            QCOMPARE(text, bytes);
    }

    void missingStartFileStopsTheStart()
    {
        JobSession session;
        // The start file fails with the same box as a missing import file, and no job id may be
        // left behind by the failed start.
        const JobSession::Result result =
            session.readStartFile(QDir::temp().filePath(QStringLiteral("no-such-start.xml")));
        QVERIFY(!result.ok);
        QCOMPARE(summary(result), QStringLiteral("critical: ERROR / Cannot Import Job"));
        QVERIFY(session.jobId().isEmpty());
    }
};

FRAMOR_TEST_MAIN(JobSessionTest)
#include "tst_jobsession.moc"
