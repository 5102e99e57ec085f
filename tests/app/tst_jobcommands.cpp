/*
 * Runs the main window's job commands against a job served in-process, answering the dialogs and
 * message boxes they open. One test edits the job by way of the menu actions, saves it, starts a
 * second program and compares what comes back with what was saved. The other slows the job request
 * down and triggers commands while the program is still waiting. Answers must be queued before the
 * action that needs them, because the dialog is handled while trigger() runs.
 */
#include "app/Framor.h"
#include "app/WindowSet.h"
#include "scene/Window.h"
#include "server/JobServer.h"
#include "service/Job.h"
#include "tests/app/CommandAnswers.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/JobServiceFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SampleData.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>

using FramorTest::DialogAnswer;
using FramorTest::field;
using FramorTest::MessageRecorder;
using FramorTest::nameCopy;
using FramorTest::nameWindow;
using FramorTest::tabTitles;

namespace {

QAction *action(const Framor &framor, const char *name)
{
    return FramorTest::mainAction(framor, name);
}

} // namespace

// The commands against the in-process job server and the sample job.
class JobCommandsTest : public QObject, protected FramorTest::JobServiceFixture
{
    Q_OBJECT

private:
    // The job opened by each start and served by init(); the windows made in it are expected to
    // carry 1001 as their job id.
    const QString m_reference = QStringLiteral("1001");

    std::unique_ptr<Framor> start()
    {
        int code = -99;
        return startProgram(&code, m_reference);
    }

    // The sample job's windows, one tab each.
    static int sampleWindows()
    {
        // The trailing space keeps the count to opening tags with attributes: neither "</Window>"
        // nor a longer element name such as "<Windows>" matches.
        return int(FramorTest::readSample(QStringLiteral("jobs/1001.xml")).count("<Window "));
    }

private Q_SLOTS:
    void initTestCase()
    {
        startServer();
        // The delay is 1500 ms and the probe in newWindowWaitsForTheJob ticks every 50 ms, so it
        // has many chances to fire before the reply.
        server().setSlowReplyDelay(1500);
    }

    void init()
    {
        beginTest();
        serveSampleJob(m_reference);
    }

    void cleanup() { endTest(); }

    void commandsSurviveSaveAndRestart()
    {
        MessageRecorder boxes;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(framor);
        QVERIFY(sampleWindows() >= 3);
        QVERIFY(waitLoaded(framor.get(), sampleWindows()));
        const QStringList loaded = tabTitles(*framor);
        QCOMPARE(loaded.size(), sampleWindows());
        QCOMPARE(framor->catalogueNames(), QStringList{"NorthlineSF200"});
        const QString a = loaded.at(0);
        const QString b = loaded.at(1);
        const QStringList rest = loaded.mid(2);

        DialogAnswer answers({nameWindow(QStringLiteral("C"), QStringLiteral("north side"))});
        action(*framor, "actionNewWindow")->trigger();
        QCOMPARE(framor->currentWindow()->jobId(), 1001);
        // Copy and delete work on the current tab, so each is preceded by selecting one: tab 0 is
        // copied, then tab 1 deleted. New tabs go to the end, which leaves b at index 1, as the
        // next check confirms.
        framor->windowSet()->setCurrentIndex(0);
        answers.queue(nameCopy(QStringLiteral("A2")));
        action(*framor, "actionCopyWindow")->trigger();
        framor->windowSet()->setCurrentIndex(1);
        QCOMPARE(framor->windowSet()->tabText(1), b);
        boxes.queueAnswers({QMessageBox::Yes});
        action(*framor, "actionDeleteWindow")->trigger();
        QStringList sup;
        // The handler notes the catalogue choices while the dialog is alive; they are compared
        // once trigger() has returned.
        answers.queue([&sup](QDialog *dialog) {
            auto *catalogues = field<QComboBox>(dialog, "sup");
            for (int i = 0; i < catalogues->count(); ++i)
                sup << catalogues->itemText(i);
            field<QLineEdit>(dialog, "city")->setText(QStringLiteral("Port Town"));
            field<QPushButton>(dialog, "update_btn")->click();
            return dialog->result();
        });
        action(*framor, "actionViewJobDetails")->trigger();
        QCOMPARE(sup, (QStringList{"NorthlineSF200", ""}));
        QCOMPARE(answers.titles(), (QStringList{"WindowName", "Copy Window", "JobInfo"}));

        // Tab b is gone, and the new window and the copy follow the rest in the order they were
        // made. With three sample windows that gives a, the third, C, A2: 3 - 1 + 2 = 4 tabs.
        const QStringList expected =
            QStringList{a} + rest + QStringList{QStringLiteral("C"), QStringLiteral("A2")};
        QCOMPARE(tabTitles(*framor), expected);
        QStringList xml;
        for (Window *window : framor->windowList())
            xml << window->toXml();
        action(*framor, "actionSaveJob")->trigger();
        // The single box is the delete confirmation answered above, so the save itself raised
        // none.
        QVERIFY2(boxes.count() == 1, qPrintable(boxes.summary().join(u'\n')));
        QVERIFY(!QFile::exists(framor->crashFilePath()));
        closeWithoutSaving(framor.get());
        framor.reset();
        // With the first program destroyed and the current job cleared, the tabs, XML and city
        // checked below have to come from the second load.
        clearCurrentJob();

        framor = start();
        QVERIFY(framor);
        QVERIFY(waitLoaded(framor.get(), int(expected.size())));
        QCOMPARE(tabTitles(*framor), expected);
        QStringList reread;
        for (Window *window : framor->windowList())
            reread << window->toXml();
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(reread.at(i), xml.at(i));
        QCOMPARE(currentJob()->city, QStringLiteral("Port Town"));
        QCOMPARE(boxes.count(), 1);
        closeWithoutSaving(framor.get());
    }

    void newWindowWaitsForTheJob()
    {
        server().setFailure(QStringLiteral("/getJob.php"), JobServer::Failure::SlowReply);
        MessageRecorder boxes;
        DialogAnswer answers({nameWindow(QStringLiteral("C"))});
        std::unique_ptr<Framor> framor;
        bool tried = false;
        int tabsMeanwhile = -1;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            // framor stays null until start() returns, so the commands are tried during
            // waitLoaded, once, and only while the program is waiting and its actions exist.
            if (!tried && framor && framor->isWaiting() &&
                framor->findChild<QAction *>(QStringLiteral("actionNewWindow"))) {
                tried = true;
                action(*framor, "actionNewWindow")->trigger();
                action(*framor, "actionViewJobDetails")->trigger();
                tabsMeanwhile = framor->windowSet()->count();
            }
        });
        probe.start(50);
        framor = start();
        QVERIFY(framor);
        QVERIFY(waitLoaded(framor.get(), sampleWindows()));
        // Without this check the test could pass with the commands never having been triggered
        // during the wait.
        QVERIFY(tried);
        QCOMPARE(tabsMeanwhile, 0);
        QVERIFY(answers.titles().isEmpty());
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.summary().join(u'\n')));
        closeWithoutSaving(framor.get());
    }
};

FRAMOR_TEST_MAIN(JobCommandsTest)
#include "tst_jobcommands.moc"
