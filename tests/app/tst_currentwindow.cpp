/*
 * Drives the main window with two windows open, A and B, and checks that its actions, boxes and
 * outputs change the current one and leave the other as it was. After startWithTabs() B is current
 * and A sits at index 0, so the tests that cover both work on B first and then switch to A. The
 * proof is a comparison of XML, undo stacks, views and written files. The helpers put like
 * selections into both windows and answer the print and save dialogs for as long as the helper
 * object lives.
 */
#include "app/Framor.h"
#include "app/WindowSet.h"
#include "core/Dialogs.h"
#include "members/HMullion.h"
#include "members/VMullion.h"
#include "scene/ElevationView.h"
#include "scene/Window.h"
#include "tests/app/MainWindowCase.h"
#include "tests/support/MemberFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUndoStack>

#include <memory>

using FramorTest::MessageRecorder;

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does, so a caller
// comparing two files has to check for content first.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A program that fails to start or runs beyond 60 seconds gives an empty string, so the caller's
// search for the window ID fails instead of hanging.
QString pdfText(const QString &path)
{
    QProcess process;
    // The layout option keeps text of one printed row on one line, which the search for a label
    // followed by its value relies on; the lone dash sends the text to standard output.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, "-"});
    if (!process.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Arrangements of members that give the actions under test something to change. They pass through
// the test table as int and are cast back.
enum Selection { Upright, Across, Spaced, Joinable, Joined };

// Free members of the fixture catalogue, the first selected becoming the red one.
void addSelection(Window *window, Selection selection)
{
    QList<FrameItem *> chosen;
    const auto h = [&](QPointF at, qreal length) {
        HMullion *m =
            makeHMullion(window, QStringLiteral("HMullion"), QStringLiteral("HM-1"), at, length);
        m->emitAll();
        return m;
    };
    const auto v = [&](QPointF at, qreal length) {
        VMullion *m =
            makeVMullion(window, QStringLiteral("VMullion"), QStringLiteral("VM-1"), at, length);
        m->emitAll();
        return m;
    };
    switch (selection) {
    case Upright:
        // The positions (0 and 200) and the lengths (1000 and 500) both differ, so neither the
        // tops, the bottoms nor the sizes agree beforehand.
        chosen = {v(QPointF(300, 0), 1000), v(QPointF(700, 200), 500)};
        break;
    case Across:
        chosen = {h(QPointF(0, 300), 500), h(QPointF(120, 700), 300)};
        break;
    case Spaced:
        // The members land at y 75, 125 and 375: steps of 50 and 250, unequal on purpose so that
        // equalizing has an effect.
        for (qreal centre : {100.0, 150.0, 400.0})
            chosen.append(h(QPointF(0, centre - 25), 500));
        break;
    case Joinable:
        chosen = {v(QPointF(1000, 0), 1000), h(QPointF(500, 300), 500)};
        break;
    case Joined: {
        VMullion *red = v(QPointF(1000, 0), 1000);
        HMullion *blue = h(QPointF(500, 300), 500);
        // The link is written from both sides, blue to red and red to blue, while the window is
        // marked as reloading; the mark is taken off again before anything is selected.
        window->setReloading(true);
        blue->setUpperEnd(red);
        red->setLowerEnd(blue);
        window->setReloading(false);
        chosen = {red, blue};
        break;
    }
    }
    for (FrameItem *item : chosen)
        item->setSelected(true);
}

// The print dialog answered with a PDF file.
class PrintToFile
{
public:
    explicit PrintToFile(const QString &path)
    {
        // Returning true stands for an accepted dialog. The path is captured by value, because the
        // handler runs after the constructor's argument may be gone.
        m_previous = Dialogs::setPrintHandler([path](QPrinter *printer, QWidget *) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(path);
            return true;
        });
    }
    // Puts the earlier handler back, so the scope of the object decides which print calls it
    // answers.
    ~PrintToFile() { Dialogs::setPrintHandler(m_previous); }

private:
    Dialogs::PrintHandler m_previous;
};

// Answers the save dialog with a fixed path and keeps the name the program proposed. The handler
// holds a pointer to this object, so the object must stay in place until its destructor restores
// the earlier handler.
class SaveAs
{
public:
    explicit SaveAs(const QString &path)
    {
        m_previous = Dialogs::setSaveFileNameHandler(
            [this, path](QWidget *, const QString &, const QString &proposed, const QString &) {
                proposals << proposed;
                return path;
            });
    }
    ~SaveAs() { Dialogs::setSaveFileNameHandler(m_previous); }
    QStringList proposals;

private:
    Dialogs::SaveFileNameHandler m_previous;
};

} // namespace

// The operations, settings and outputs of the main window reach the current window and no
// other.
class CurrentWindowTest : public QObject, protected FramorTest::MainWindowCase
{
    Q_OBJECT

private Q_SLOTS:
    void init() { beginCase(); }
    void cleanup() { endCase(); }

    void operationsReachTheCurrentWindowOnly_data()
    {
        // The first column is the action's object name, the second the arrangement that the action
        // can work on.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("selection");
        QTest::newRow("Top Align") << "actionTopAlign" << int(Upright);
        QTest::newRow("Bottom Align") << "actionBottomAlign" << int(Upright);
        QTest::newRow("Left Align") << "actionLeftAlign" << int(Across);
        QTest::newRow("Right Align") << "actionRightAlign" << int(Across);
        QTest::newRow("Equalize Sizes") << "actionEqualizeSizes" << int(Upright);
        QTest::newRow("Equalize Space") << "actionEqualizeSpace" << int(Spaced);
        QTest::newRow("Join 2 Items") << "actionJoin2Items" << int(Joinable);
        QTest::newRow("unJoin 2 Items") << "actionUnJoin2Items" << int(Joined);
    }
    void operationsReachTheCurrentWindowOnly()
    {
        QFETCH(QString, name);
        QFETCH(int, selection);
        startWithTabs();
        // Both windows get the same selection, so an action sent to the wrong window would find
        // members to change there too.
        addSelection(windowA(), Selection(selection));
        addSelection(windowB(), Selection(selection));
        // Taken after the members are made and selected, so later differences come from the action
        // alone.
        const QString beforeA = windowA()->toXml();
        const QString beforeB = windowB()->toXml();
        MessageRecorder boxes;

        action(name)->trigger();
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.summary().join(u'\n')));
        QVERIFY(windowB()->toXml() != beforeB);
        // The whole operation must be a single undo step, since one undo below has to restore the
        // XML exactly.
        QCOMPARE(windowB()->undoStack()->count(), 1);
        QCOMPARE(windowA()->toXml(), beforeA);
        QCOMPARE(windowA()->undoStack()->count(), 0);

        act("actionUndoLastAction")->trigger();
        QCOMPARE(windowB()->toXml(), beforeB);
        QCOMPARE(windowA()->toXml(), beforeA);

        // Once A is current the same action works on A alone.
        framor().windowSet()->setCurrentIndex(0);
        action(name)->trigger();
        QVERIFY(windowA()->toXml() != beforeA);
        QCOMPARE(windowB()->toXml(), beforeB);
    }

    void settingsReachTheCurrentWindowOnly()
    {
        startWithTabs();
        // Both start as imperial, so the unit action begins unchecked and its first trigger has to
        // turn metric on.
        windowA()->setMetric(false);
        windowB()->setMetric(false);
        const qreal fontA = windowA()->fontSize();
        const qreal fontB = windowB()->fontSize();

        act("actionIncreaseFont")->trigger();
        QCOMPARE(windowB()->fontSize(), fontB + 10);
        // One step up and two down, at 10 each, end 10 below the start.
        act("actionDecreaseFont")->trigger();
        act("actionDecreaseFont")->trigger();
        QCOMPARE(windowB()->fontSize(), fontB - 10);
        QCOMPARE(windowA()->fontSize(), fontA);
        QCOMPARE(windowB()->undoStack()->count(), 3); // one step each
        QCOMPARE(windowA()->undoStack()->count(), 0);

        const QString xmlB = windowB()->toXml();
        const QList<QByteArray> snapshots = windowB()->snapshots();
        // Clearing alarms is no edit: the XML, the snapshots and the three undo steps stay as they
        // were.
        act("actionClearAlarms")->trigger();
        QCOMPARE(windowB()->toXml(), xmlB);
        QCOMPARE(windowB()->snapshots(), snapshots);
        QCOMPARE(windowB()->undoStack()->count(), 3);

        QAction *metric = act("actionMetric");
        QVERIFY(!metric->isChecked());
        metric->trigger();
        QVERIFY(metric->isChecked());
        QCOMPARE(metric->text(), QStringLiteral("Metric"));
        QVERIFY(windowB()->isMetric());
        QVERIFY(!windowA()->isMetric());

        framor().frameCountBox()->setValue(4);
        QCOMPARE(windowB()->count(), 4);
        QCOMPARE(windowA()->count(), 1);

        ElevationView *viewA = framor().windowSet()->view(0);
        ElevationView *viewB = framor().windowSet()->view(1);
        // The whole transform is compared, so that scrolling or scaling A's view by mistake would
        // both show, as far as the transform holds them.
        const QTransform transformA = viewA->transform();
        framor().scaleSlider()->setValue(400);
        QCOMPARE(viewB->scaleValue(), 400);
        QCOMPARE(viewA->transform(), transformA);
        // A long member gives View All something to fit, so the scale has to leave the 400 set by
        // the slider.
        makeHMullion(windowB(), "HMullion", "HM-1", QPointF(0, 0), 3000)->emitAll();
        act("actionViewAll")->trigger();
        QVERIFY(viewB->scaleValue() != 400);
        QCOMPARE(viewA->transform(), transformA);

        // A is imperial: the text and the check mark follow it, and the box shows A's count.
        framor().windowSet()->setCurrentIndex(0);
        QCOMPARE(metric->text(), QStringLiteral("Inches"));
        QVERIFY(!metric->isChecked());
        QVERIFY(!windowA()->isMetric());
        // The box changes from 4 to 1 by the switch alone; the next check makes sure that this did
        // not write a count back into B.
        QCOMPARE(framor().frameCountBox()->value(), 1);
        QCOMPARE(windowB()->count(), 4);
        framor().frameCountBox()->setValue(2);
        QCOMPARE(windowA()->count(), 2);
        QCOMPARE(windowB()->count(), 4);
        framor().scaleSlider()->setValue(200);
        QCOMPARE(viewA->scaleValue(), 200);
        QVERIFY(viewB->scaleValue() != 200);
        act("actionIncreaseFont")->trigger();
        QCOMPARE(windowA()->fontSize(), fontA + 10);
        QCOMPARE(windowB()->fontSize(), fontB - 10);
        metric->trigger();
        QVERIFY(metric->isChecked());
        QVERIFY(windowA()->isMetric());
        // B is still metric from its own trigger earlier, so now both are.
        QVERIFY(windowB()->isMetric());
    }

    void decreaseFontStopsAboveZero()
    {
        startWithTabs();
        QCOMPARE(windowB()->fontSize(), 75.0);
        for (int i = 0; i < 10; ++i)
            act("actionDecreaseFont")->trigger();
        // From 75, seven steps of 10 reach 5. An eighth would give -5, so the last three triggers
        // change nothing.
        QCOMPARE(windowB()->fontSize(), 5.0);
    }

    void printAndExportWriteTheCurrentWindow()
    {
        startWithTabs();
        // Drawings that differ: A's member is twice as long as B's.
        makeHMullion(windowA(), "HMullion", "HM-1", QPointF(0, 500), 2000)->emitAll();
        makeHMullion(windowB(), "HMullion", "HM-1", QPointF(0, 500), 1000)->emitAll();
        MessageRecorder boxes;
        // B comes first because it is current after the start; the end of the pass makes A current
        // for the second.
        for (const char *name : {"B", "A"}) {
            const QString pdf = m_dir->filePath(QStringLiteral("%1.pdf").arg(name));
            const QString dxf = m_dir->filePath(QStringLiteral("%1.dxf").arg(name));
            {
                // The inner block removes the print handler as soon as the printing is done.
                PrintToFile printer(pdf);
                act("actionPrintWindow")->trigger();
            }
            SaveAs saveAs(dxf);
            act("actionExportWindowToDxf")->trigger();
            // The proposed name is the window's own ID with the dxf suffix, and the dialog is
            // asked exactly once.
            QCOMPARE(saveAs.proposals, QStringList{QStringLiteral("%1.dxf").arg(name)});
            const QString text = pdfText(pdf);
            QVERIFY2(text.contains(QRegularExpression(
                         QStringLiteral("Window ID:\\s+%1\\s").arg(QLatin1String(name)))),
                     qPrintable(text));
            // What the window itself writes, and only its own drawing.
            Window *own = QLatin1String(name) == QLatin1String("B") ? windowB() : windowA();
            Window *other = own == windowB() ? windowA() : windowB();
            const QString ownFile = m_dir->filePath(QStringLiteral("own.dxf"));
            const QString otherFile = m_dir->filePath(QStringLiteral("other.dxf"));
            QVERIFY(own->exportDxf(ownFile));
            QVERIFY(other->exportDxf(otherFile));
            // Needed before the comparison, since two unreadable files would also count as equal.
            QVERIFY(!readFile(dxf).isEmpty());
            QCOMPARE(readFile(dxf), readFile(ownFile));
            // Without the difference in member length the two drawings could match, and an export
            // of the wrong window would go unnoticed.
            QVERIFY(readFile(dxf) != readFile(otherFile));
            framor().windowSet()->setCurrentIndex(0);
        }
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.summary().join(u'\n')));
    }
};

// The whole form shows on a desktop screen; the platform's own 800 x 800 one would cut its tool
// bars down.
FRAMOR_TEST_MAIN_ON_SCREEN(CurrentWindowTest, "screen-1920x1080.json")
#include "tst_currentwindow.moc"
