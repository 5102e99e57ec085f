/*
 * Triggers the main window's actions and checks the tabs, window fields, messages and dialogs that
 * result. A test queues its answers first, because they are needed while trigger() is still
 * running; DialogAnswer and MessageRecorder then tell what was shown. The tests start from two
 * tabs, A and B, with B current, and those that need a job make it after that.
 */
#include "app/Framor.h"
#include "app/WindowSet.h"
#include "scene/ElevationView.h"
#include "scene/Window.h"
#include "service/Job.h"
#include "tests/app/CommandAnswers.h"
#include "tests/app/MainWindowCase.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>

#include <memory>

using FramorTest::DialogAnswer;
using FramorTest::field;
using FramorTest::MessageRecorder;
using FramorTest::nameCopy;
using FramorTest::nameWindow;
using FramorTest::shownTabText;
using FramorTest::tabTitles;

namespace {

// In the recorder's summary form: kind of box, title and text in one string, so a single
// comparison covers all three.
const QString duplicateName =
    QStringLiteral("warning: Cannot duplicate Frame Names / Please Pick a different Name");

// The window XML without its id, which a copy alone changes.
QString withoutId(const QString &xml)
{
    QString text = xml;
    // The class [^"]* stops at the closing quote, so WindowID="B2" becomes WindowID="" and the
    // attributes after it stay.
    static const QRegularExpression id(QStringLiteral("WindowID=\"[^\"]*\""));
    return text.replace(id, QStringLiteral("WindowID=\"\""));
}

} // namespace

// The main window's commands of windows and of the job: new, copy and delete, the names they
// refuse, the job's details.
class WindowCommandsTest : public QObject, protected FramorTest::MainWindowCase
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init and cleanup around each test function and each data row, so no row sees
    // the windows or the job of the one before.
    void init() { beginCase(); }
    void cleanup() { endCase(); }

    // --- window commands -------------------------------------------------------------------

    void newWindowBecomesCurrent()
    {
        startWithTabs();
        makeJob(QStringLiteral("Job 7"), 7);
        // The third argument is the vapour flag checked below; inner, rain and pvcFiller are not
        // given here, and the checks pin what they come out as.
        DialogAnswer answers(
            {nameWindow(QStringLiteral("C"), QStringLiteral("check sill"), true)});
        act("actionNewWindow")->trigger();
        QCOMPARE(answers.titles(), QStringList{"WindowName"});
        QCOMPARE(tabTitles(framor()), (QStringList{"A", "B", "C"}));
        QCOMPARE(framor().windowSet()->currentIndex(), 2);
        // Held as a pointer so that the box's change at the end can be checked on this same
        // window, the third tab's.
        Window *c = framor().currentWindow();
        QCOMPARE(c, framor().windowSet()->view(2)->window());
        QCOMPARE(c->windowID(), QStringLiteral("C"));
        QCOMPARE(c->series(), QStringLiteral("S100"));
        QCOMPARE(c->supplier(), QStringLiteral("SUP"));
        QCOMPARE(c->count(), 1);
        QCOMPARE(c->notes(), QStringLiteral("check sill"));
        QVERIFY(c->vapour());
        QVERIFY(!c->inner());
        QVERIFY(c->rain());
        QVERIFY(!c->pvcFiller());
        QCOMPARE(c->jobName(), QStringLiteral("Job 7"));
        QCOMPARE(c->jobId(), 7);
        QCOMPARE(framor().currentSeries(), QStringLiteral("S100"));
        QCOMPARE(framor().seriesLabel()->text(), QStringLiteral("S100"));
        QCOMPARE(framor().windowSet()->view(2)->windowID(), QStringLiteral("C"));
        QCOMPARE(framor().windowSet()->view(2)->seriesName(), QStringLiteral("S100"));
        // The tool bars reach the new window.
        framor().frameCountBox()->setValue(5);
        QCOMPARE(c->count(), 5);
    }

    void copyWindowIsTheSameWindow()
    {
        startWithTabs();
        makeJob(QStringLiteral("Job 7"), 7);
        Window *b = windowB();
        // Values unlike those of a new window, which has count 1 and no PVC filler, so that a
        // field lost in copying shows. The notes carry markup characters and a line break, which
        // the XML has to keep.
        b->setJobID(7);
        b->setCount(3);
        b->setRain(true);
        b->setVapour(true);
        b->setPvcFiller(true);
        b->setNotes(QStringLiteral("<b>check sill</b>\nsecond line"));
        b->setMetric(true);
        b->increaseFontSize();
        // Made as the user makes them, with their measurements.
        ElevationView *view = framor().windowSet()->view(1);
        QVERIFY(view->createNewItem("VMullion", "VM-1", QPointF(300, 500)));
        QVERIFY(view->createNewItem("VMullion", "VM-1", QPointF(900, 500)));
        QVERIFY(view->createNewItem("HMullion", "HM-1", QPointF(600, 300)));
        // Both are taken before the command: the copy adds a snapshot to B, and B's XML must come
        // out unchanged.
        const int snapshots = b->snapshots().size();
        const QString xml = b->toXml();

        DialogAnswer answers({nameCopy(QStringLiteral("B2"))});
        act("actionCopyWindow")->trigger();
        QCOMPARE(answers.titles(), QStringList{"Copy Window"});
        QCOMPARE(tabTitles(framor()), (QStringList{"A", "B", "B2"}));
        Window *copy = framor().currentWindow();
        QCOMPARE(copy, framor().windowSet()->view(2)->window());
        QCOMPARE(copy->windowID(), QStringLiteral("B2"));
        // Equal with the ids blanked and, by the next check, different as they are: the id is the
        // one thing that changed.
        QCOMPARE(withoutId(copy->toXml()), withoutId(xml));
        QVERIFY(copy->toXml() != xml);
        QCOMPARE(copy->jobName(), QStringLiteral("Job 7"));
        QCOMPARE(copy->elevation(), framor().windowSet()->view(2));
        QCOMPARE(b->toXml(), xml);
        // The source gains the snapshot that Copy takes. The copy has a list of its own, which
        // starts at two whatever B had gathered.
        QCOMPARE(b->snapshots().size(), snapshots + 1);
        QCOMPARE(copy->snapshots().size(), 2);
        // The box follows the new current window, whose count of 3 came over from B.
        QCOMPARE(framor().frameCountBox()->value(), 3);
    }

    void ampersandShowsInTabs()
    {
        startWithTabs();
        // The answers are used in order, so R&D is made first and, being current by then, is the
        // window that &Co copies.
        DialogAnswer answers({nameWindow(QStringLiteral("R&D")), nameCopy(QStringLiteral("&Co"))});
        act("actionNewWindow")->trigger();
        act("actionCopyWindow")->trigger();
        WindowSet *tabs = framor().windowSet();
        // These two names go straight to the tab set without a dialog; they cover a doubled
        // ampersand and one at the end.
        tabs->addNewWindow(QStringLiteral("A&&B"), QStringLiteral("S100"));
        tabs->copyWindow(QStringLiteral("C&"));
        const QStringList names{"A", "B", "R&D", "&Co", "A&&B", "C&"};
        QCOMPARE(tabs->count(), names.size());
        for (int i = 0; i < tabs->count(); ++i) {
            // Qt reads a single & in a tab's text as a mnemonic mark and && as a plain &. To show
            // A&&B the tab text must therefore hold four of them, while windowName() and the
            // window's id keep the two.
            QCOMPARE(shownTabText(tabs->tabText(i)), names.at(i));
            QVERIFY(QKeySequence::mnemonic(tabs->tabText(i)).isEmpty());
            QCOMPARE(tabs->windowName(i), names.at(i));
            QCOMPARE(tabs->view(i)->window()->windowID(), names.at(i));
        }

        // The names are still told apart as they are.
        MessageRecorder boxes;
        answers.queue(nameCopy(QStringLiteral("R&D")));
        act("actionCopyWindow")->trigger();
        QCOMPARE(boxes.summary(), QStringList{duplicateName});
        // RD differs from R&D by the ampersand alone. It is accepted, taking the tabs from six to
        // seven, and the box count stays at the one refusal, so names are not compared with their
        // ampersands stripped.
        answers.queue(nameCopy(QStringLiteral("RD")));
        act("actionCopyWindow")->trigger();
        QCOMPARE(tabs->count(), names.size() + 1);
        QCOMPARE(boxes.count(), 1);
    }

    void refusedNames_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("name");
        QTest::newRow("new, empty name") << false << "";
        QTest::newRow("new, name of a tab") << false << "A";
        QTest::newRow("copy, empty name") << true << "";
        QTest::newRow("copy, name of a tab") << true << "B";
    }
    void refusedNames()
    {
        QFETCH(bool, copy);
        QFETCH(QString, name);
        startWithTabs();
        // Taken from B, the current window, which is the one that Copy works on.
        const int snapshots = windowB()->snapshots().size();
        MessageRecorder boxes;
        DialogAnswer answers;
        if (copy) {
            answers.queue(nameCopy(name));
        } else {
            // The dialog itself refuses an empty name; the command checks all the same.
            answers.queue([name](QDialog *dialog) {
                field<QLineEdit>(dialog, "windowname")->setText(name);
                return int(QDialog::Accepted);
            });
        }
        act(copy ? "actionCopyWindow" : "actionNewWindow")->trigger();
        // An empty name and a taken one give the same message, so the four rows share this check.
        QCOMPARE(boxes.summary(), QStringList{duplicateName});
        QCOMPARE(boxes.last().parent, nullptr);
        QCOMPARE(tabTitles(framor()), (QStringList{"A", "B"}));
        QCOMPARE(framor().currentWindow(), windowB());
        // Copy takes its snapshot before it asks.
        QCOMPARE(windowB()->snapshots().size(), snapshots + (copy ? 1 : 0));
    }

    void cancelledDialogsMakeNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("New Window") << "actionNewWindow";
        QTest::newRow("Copy Window") << "actionCopyWindow";
    }
    void cancelledDialogsMakeNothing()
    {
        QFETCH(QString, name);
        startWithTabs();
        DialogAnswer answers; // every dialog rejected
        action(name)->trigger();
        // One title proves that the command did ask; unchanged tabs alone would also pass if the
        // action did nothing.
        QCOMPARE(answers.titles().size(), 1);
        QCOMPARE(tabTitles(framor()), (QStringList{"A", "B"}));
    }

    void secondNewWindowReplacesTheDialog()
    {
        startWithTabs();
        // Declared before the answers, which capture both variables by reference and run inside
        // the triggers below.
        QPointer<QDialog> first;
        bool firstGone = false;
        DialogAnswer answers({[&](QDialog *dialog) {
                                  first = dialog;
                                  return int(QDialog::Rejected);
                              },
                              [&](QDialog *dialog) {
                                  // Evaluated while the second dialog is up, so it proves that the
                                  // first was destroyed before the second was answered, not some
                                  // time later.
                                  firstGone = first.isNull() && dialog != nullptr;
                                  return int(QDialog::Rejected);
                              }});
        act("actionNewWindow")->trigger();
        // A rejected dialog lives on as a child of the main window until the next New Window
        // replaces it.
        QVERIFY(first);
        QCOMPARE(first->parent(), m_framor.get());
        act("actionNewWindow")->trigger();
        QVERIFY(firstGone);
    }

    void deleteWindow()
    {
        startWithTabs();
        MessageRecorder boxes;
        boxes.queueAnswers({QMessageBox::No});
        act("actionDeleteWindow")->trigger();
        QCOMPARE(boxes.summary(),
                 QStringList{"warning: Confirm Delete? / Are you sure you want to delete this "
                             "window from the job?"});
        // This box belongs to the main window, unlike the one for refused names, which has no
        // parent.
        QCOMPARE(boxes.last().parent, m_framor.get());
        QCOMPARE(int(boxes.last().buttons), int(QMessageBox::No | QMessageBox::Yes));
        QCOMPARE(int(boxes.last().defaultButton), int(QMessageBox::No));
        QCOMPARE(tabTitles(framor()), (QStringList{"A", "B"}));

        // A QPointer, because the window must be gone by the time trigger() returns; a plain
        // pointer would dangle and could not tell.
        QPointer<Window> b = windowB();
        boxes.queueAnswers({QMessageBox::Yes});
        act("actionDeleteWindow")->trigger();
        QCOMPARE(tabTitles(framor()), QStringList{"A"});
        QVERIFY(b.isNull());
        QCOMPARE(framor().currentWindow(), windowA());

        // With B deleted, A is the last window, and deleting it must leave an empty tab set and a
        // null current window.
        QPointer<Window> a = windowA();
        boxes.queueAnswers({QMessageBox::Yes});
        act("actionDeleteWindow")->trigger();
        QVERIFY(a.isNull());
        QCOMPARE(framor().windowSet()->count(), 0);
        QVERIFY(!framor().currentWindow());

        // Nothing left to reach: no dialog, no box, no tab.
        boxes.clear();
        // With nothing queued, a dialog that did open would be rejected and its title recorded, so
        // the list below must stay empty.
        DialogAnswer answers;
        for (const char *name :
             {"actionCopyWindow", "actionDeleteWindow", "actionUndoLastAction", "actionLeftAlign",
              "actionRightAlign", "actionTopAlign", "actionBottomAlign", "actionJoin2Items",
              "actionUnJoin2Items", "actionEqualizeSpace", "actionEqualizeSizes",
              "actionClearAlarms", "actionViewAll", "actionIncreaseFont", "actionDecreaseFont",
              "actionPrintWindow", "actionExportWindowToDxf", "actionMetric"})
            act(name)->trigger();
        // The boxes and sliders of the tool bar send their changes without an action, so they are
        // tried with no window as well.
        framor().frameCountBox()->setValue(6);
        framor().scaleSlider()->setValue(300);
        QVERIFY(answers.titles().isEmpty());
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.summary().join(u'\n')));
        QCOMPARE(framor().windowSet()->count(), 0);
    }

    void connectionsOfOthersStay()
    {
        startWithTabs();
        // The spy stands for a connection made by someone else. If the tab switch below cut all of
        // the box's connections it would count 0, and if the switch itself changed the value it
        // would count 2.
        QSignalSpy spy(framor().frameCountBox(), &QSpinBox::valueChanged);
        framor().windowSet()->setCurrentIndex(0);
        framor().frameCountBox()->setValue(8);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(windowA()->count(), 8);
    }

    // --- job commands ----------------------------------------------------------------------

    void viewJobWithoutAJob()
    {
        startWithTabs();
        MessageRecorder boxes;
        DialogAnswer answers;
        act("actionViewJobDetails")->trigger();
        QCOMPARE(boxes.summary(),
                 QStringList{"warning: No Job / You must create or load a job first"});
        // The refusal comes before the job dialog: one box, and no title among the answers.
        QCOMPARE(boxes.last().parent, nullptr);
        QVERIFY(answers.titles().isEmpty());
    }

    void viewJobRenamesEveryWindow_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("Update") << true;
        QTest::newRow("Cancel") << false;
    }
    void viewJobRenamesEveryWindow()
    {
        QFETCH(bool, accept);
        startWithTabs();
        makeJob(QStringLiteral("Job 7"), 7);
        // Set by hand so that both windows start from a known name, and Cancel has something to
        // leave alone.
        for (Window *window : framor().windowList())
            window->setJobName(QStringLiteral("Job 7"));
        DialogAnswer answers({[accept](QDialog *dialog) {
            field<QLineEdit>(dialog, "jobname")->setText(QStringLiteral("Job 8"));
            // Clicks the dialog's own button and hands back its result, so the dialog decides
            // whether it was accepted; a fixed return value would pass over that.
            field<QPushButton>(dialog, accept ? "update_btn" : "cancelbutton")->click();
            return dialog->result();
        }});
        act("actionViewJobDetails")->trigger();
        QCOMPARE(answers.titles(), QStringList{"JobInfo"});
        const QString expected = accept ? QStringLiteral("Job 8") : QStringLiteral("Job 7");
        // The job and its windows each hold the name, so both are checked: Job 8 after Update, Job
        // 7 after Cancel.
        QCOMPARE(currentJob()->jobname, expected);
        for (Window *window : framor().windowList())
            QCOMPARE(window->jobName(), expected);
    }

    void newJobStartsEmpty()
    {
        startWithTabs();
        makeJob(QStringLiteral("Job 7"), 7);
        // A text the field would not hold, so that a dialog that never came is told from one with
        // an empty name.
        QString shown = QStringLiteral("<not asked>");
        DialogAnswer answers({[&shown](QDialog *dialog) {
            shown = field<QLineEdit>(dialog, "jobname")->text();
            return int(QDialog::Rejected);
        }});
        framor().newJob();
        QCOMPARE(answers.titles(), QStringList{"JobInfo"});
        QCOMPARE(shown, QString());
        // The dialog was rejected, yet the old job and its tabs are gone: newJob() leaves an
        // unnamed job and no windows whatever the answer.
        QVERIFY(currentJob());
        QCOMPARE(currentJob()->jobname, QString());
        QCOMPARE(framor().windowSet()->count(), 0);
        QVERIFY(!framor().currentWindow());
    }
};

// The whole form shows on a desktop screen; the platform's own 800 x 800 one would cut its tool
// bars down.
FRAMOR_TEST_MAIN_ON_SCREEN(WindowCommandsTest, "screen-1920x1080.json")
#include "tst_windowcommands.moc"
