/*
 * Tests the test support itself: that a test runs in its fresh environment, that message boxes
 * reach a recorder which answers them, and that a box nobody expected fails the program. The macro
 * at the end supplies main(), which prepares the environment before the application and the test
 * object exist; the first test looks at the result.
 */
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

using FramorTest::MessageRecorder;

class SeamsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void freshTemporaryDirectory()
    {
        const QString fresh = FramorTest::freshTempDir();
        QVERIFY(!fresh.isEmpty());
        // Canonical paths on both sides, so a symbolic link on the way to the directory makes no
        // difference.
        QCOMPARE(QDir(QDir::tempPath()).canonicalPath(), QDir(fresh).canonicalPath());
        QVERIFY(QDir(fresh).exists());
        // Files alone are looked for, since the directory may already hold the XDG homes.
        QVERIFY(QDir(fresh).entryList(QDir::Files).isEmpty());
        QVERIFY(QStandardPaths::isTestModeEnabled());
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
        // Settings land inside the fresh directory, never in the user's.
        QSettings settings("framor", "user");
        settings.setValue("probe", 1);
        settings.sync();
        QVERIFY2(settings.fileName().startsWith(fresh), qPrintable(settings.fileName()));
    }

    void boxesReachTheHandler()
    {
        MessageRecorder recorder;
        // Two answers for three boxes: the last question finds the queue empty and gets its
        // default button, Yes.
        recorder.queueAnswers({QMessageBox::Ok, QMessageBox::No});
        QCOMPARE(Messages::warning(nullptr, "Network Error", "Experienced network problems"),
                 QMessageBox::Ok);
        QCOMPARE(Messages::question(nullptr, "Save", "Save the job?"), QMessageBox::No);
        QCOMPARE(Messages::question(nullptr, "Again", "Really?",
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
                 QMessageBox::Yes);
        QCOMPARE(recorder.count(), 3);
        QCOMPARE(recorder.boxes().at(0).kind, Messages::Kind::Warning);
        QCOMPARE(recorder.boxes().at(0).title, QString("Network Error"));
        QCOMPARE(recorder.boxes().at(0).text, QString("Experienced network problems"));
        QCOMPARE(recorder.boxes().at(1).kind, Messages::Kind::Question);
        QCOMPARE(recorder.boxes().at(1).title, QString("Save"));
        QCOMPARE(recorder.boxes().at(1).text, QString("Save the job?"));
    }

    void namedButtons_data()
    {
        QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
        QTest::addColumn<int>("pressed");
        QTest::newRow("Enter takes the default") << QList<QMessageBox::StandardButton>{} << 1;
        QTest::newRow("the other one") << QList{Messages::namedButton(0)} << 0;
        // The box has the buttons 0 and 1, so an answer of button 2 presses neither and choose()
        // returns -1.
        QTest::newRow("a button the box does not have") << QList{Messages::namedButton(2)} << -1;
        QTest::newRow("closed") << QList{QMessageBox::NoButton} << -1;
    }
    void namedButtons()
    {
        QFETCH(QList<QMessageBox::StandardButton>, answers);
        QFETCH(int, pressed);
        MessageRecorder recorder;
        recorder.queueAnswers(answers);
        QCOMPARE(Messages::choose(Messages::Kind::Warning, nullptr, "Side", "Which one?",
                                  {"Up", "Down"}, 1),
                 pressed);
        const Messages::Box box = recorder.last();
        QCOMPARE(box.buttonTexts, (QStringList{"Up", "Down"}));
        QCOMPARE(box.buttons, Messages::namedButton(0) | Messages::namedButton(1));
        QCOMPARE(Messages::namedIndex(box.defaultButton), 1);
    }

    void recordersNest()
    {
        MessageRecorder outer;
        {
            MessageRecorder inner;
            Messages::information(nullptr, "a", "b");
            QCOMPARE(inner.count(), 1);
        }
        // By now the inner recorder is gone and the outer one receives boxes again. Its count of 1
        // shows that the inner box did not reach it.
        Messages::critical(nullptr, "c", "d");
        QCOMPARE(outer.count(), 1);
        QCOMPARE(outer.summary(), QStringList{"critical: c / d"});
    }

    void unexpectedBoxFailsTheTest()
    {
        // Run as a program of its own, since the failure it has to bring about would otherwise
        // fail this test too.
        QProcess probe;
        probe.start(FRAMOR_UNEXPECTED_BOX_PROGRAM, QStringList());
        QVERIFY(probe.waitForFinished(60000));
        // Both channels are joined, so the message is found on whichever it was written to.
        const QByteArray out = probe.readAllStandardOutput() + probe.readAllStandardError();
        QVERIFY2(probe.exitCode() != 0, out.constData());
        QVERIFY2(out.contains("Unexpected warning box: \"Surprise\" / \"nobody asked\""),
                 out.constData());
    }
};

FRAMOR_TEST_MAIN(SeamsTest)
#include "tst_seams.moc"
