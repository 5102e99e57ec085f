/*
 * Builds a window holding ten kinds of item, saves its job to the test server, starts the program
 * again and checks that the window read back has the same XML. buildEveryKind() does the
 * construction and returns an empty string on success, or else a text naming what went wrong,
 * which the test compares with an empty one. The server starts once, and the sample job is served
 * before each test, ahead of the program's start. The XML taken before the save is the reference
 * for the second run.
 */
#include "app/Framor.h"
#include "app/WindowSet.h"
#include "infills/Door.h"
#include "infills/Label.h"
#include "infills/LineItem.h"
#include "infills/NewLabel.h"
#include "infills/VMItem.h"
#include "infills/Vent.h"
#include "members/VGridLine.h"
#include "scene/Window.h"
#include "server/JobServer.h"
#include "service/Gzip.h"
#include "service/Job.h"
#include "tests/app/CommandAnswers.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/JobServiceFixture.h"
#include "tests/support/MemberFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QColorDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenu>

#include <memory>

using FramorTest::DialogAnswer;
using FramorTest::MessageRecorder;

namespace {

const QString windowName = QStringLiteral("AllKinds");
// A euro sign and a Chinese character, both outside Latin-1. In the stored file they are looked
// for as references: U+20AC is 8364 in decimal and U+6F22 is 28450.
const QString labelText = QString::fromUtf8("\u20ac \u6f22");

// Finds the items of type T, subclasses included. Items already scheduled for deletion may still
// be in the scene, so they are skipped to keep the counts right.
template<typename T>
QList<T *> itemsOf(Window *window)
{
    QList<T *> found;
    for (QGraphicsItem *item : window->items()) {
        auto *t = dynamic_cast<T *>(item);
        if (t && !t->isScheduledForDeletion())
            found << t;
    }
    return found;
}

// Every item kind in one window of the sample series: a frame with a mullion from head to
// floor, a transom and sill on its left, a pane over a vent there, a door on its right, a grid
// line on the head, a width and the door's height measured, and a label with a line to the
// door.
QString buildEveryKind(Window *window)
{
    // The jambs stand at x 0 and 2000 and the mullion at 1000, so x 500 lies in the left half and
    // x 1500 in the right. Each further member is connected only after those it should meet exist,
    // so the order of these calls matters.
    VMullion *jambL = makeVMullion(window, "Jamb", "NL-JAMB", QPointF(0, 0), 2400);
    VMullion *jambR = makeVMullion(window, "Jamb", "NL-JAMB", QPointF(2000, 0), 2400);
    HMullion *head = makeHMullion(window, "Head", "NL-HEAD", QPointF(500, 0));
    head->connect();
    VMullion *mullion = makeVMullion(window, "VMullion", "NL-VMUL", QPointF(1000, 50), 2350);
    mullion->connect();
    HMullion *sill = makeHMullion(window, "Sill", "NL-SILL", QPointF(500, 2300));
    sill->connect();
    HMullion *transom = makeHMullion(window, "HMullion", "NL-HMUL", QPointF(500, 1200));
    transom->connect();
    // One missing link is enough to give up here, because the pane, vent and door below need the
    // openings these members enclose.
    if (!head->lowerEnd() || !mullion->lowerEnd() || !sill->upperEnd() || !transom->lowerEnd())
        return QStringLiteral("members not joined");
    // Each member measures itself, as a dropped one does.
    for (Mullion *member :
         std::initializer_list<Mullion *>{jambL, jambR, head, mullion, sill, transom})
        member->createMeasurement();

    auto *grid = new VGridLine(nullptr, window);
    // Shifted by half the thickness so that the middle of the line, not its edge, lies at x 500.
    grid->setPos(500 - GridLine::thickness / 2, 0);
    grid->setAnchor();
    grid->addFrameItem(head);

    // The transom at y 1200 divides the left half: y 600 falls in the upper opening, y 1800 in the
    // lower one that takes the vent.
    if (!Glass::createInOpening(window, "Glass", "GL-CLEAR", QPointF(500, 600)))
        return QStringLiteral("no pane");
    auto *vent = qobject_cast<Vent *>(
        Glass::createInOpening(window, "Vents", "VT-PROJECT", QPointF(500, 1800)));
    // The hinge is set by method name through the meta-object, so a name or argument that does not
    // match shows up as false at run time, not as a compile error.
    if (!vent || !QMetaObject::invokeMethod(vent, "setHinge", Q_ARG(int, 1)))
        return QStringLiteral("no vent");

    // The point lies between the mullion and the right jamb. Whether an opening was found there is
    // checked before the door is set up.
    auto *door = new Door(nullptr, window, QPointF(1500, 1200), QStringLiteral("DR-NARROW"));
    if (!door->hasDoorOpening())
        return QStringLiteral("no door opening");
    door->setHinge(QStringLiteral("Right"));
    door->setSwingDir(QStringLiteral("Open Out"));
    QAction style(QStringLiteral("Narrow Stile"));
    door->setType(&style);
    auto *height = new VMItem(nullptr, window);
    auto *width = new MItem(nullptr, window);
    // The height runs from the head's bottom to the jamb's bottom, the width from the outer left
    // to the outer right of the frame. If the first bind fails, the second is not tried.
    if (!height->bind(head, QStringLiteral("Bottom"), jambR, QStringLiteral("Bottom")) ||
        !width->bind(jambL, QStringLiteral("Left"), jambR, QStringLiteral("Right")))
        return QStringLiteral("not measured");

    auto *label = new Label(nullptr, window);
    label->setPos(2300, 1000);
    label->setNAME(QString());
    // The answers are used in order, so they must match the calls below: text, font, then colour.
    // The border call opens no dialog, hence three answers for four calls.
    DialogAnswer answers({[](QDialog *d) {
                              qobject_cast<NewLabel *>(d)->newlabel()->setText(labelText);
                              return int(QDialog::Accepted);
                          },
                          [](QDialog *d) {
                              qobject_cast<QFontDialog *>(d)->setCurrentFont(
                                  QFont(QStringLiteral("DejaVu Serif"), 40));
                              return int(QDialog::Accepted);
                          },
                          [](QDialog *d) {
                              qobject_cast<QColorDialog *>(d)->setCurrentColor(QColor("#1e90ff"));
                              return int(QDialog::Accepted);
                          }});
    label->setText();
    label->setFont();
    label->setColor();
    label->setBorder();
    // The line from the label to the selected door, as its menu draws it.
    window->clearSelection();
    // The selection is cleared first so that the door is the only selected item, and this comes
    // before the menu is built and its action triggered.
    door->setSelected(true);
    for (QAction *action : label->buildContextMenu()->actions()) {
        if (action->text() == QLatin1String("Draw Line"))
            action->trigger();
    }
    window->clearSelection();
    if (answers.titles().size() != 3)
        return answers.titles().join(u',');
    return itemsOf<LineItem>(window).size() == 1 ? QString() : QStringLiteral("no line");
}

} // namespace

// A window of every item kind through the job server: saved, then read by the next start.
class EveryKindTest : public QObject, protected FramorTest::JobServiceFixture
{
    Q_OBJECT

private:
    const QString m_reference = QStringLiteral("1001");

    // Both starts pass the same reference, so the second opens the job that the first one saved.
    std::unique_ptr<Framor> start()
    {
        int code = -99;
        return startProgram(&code, m_reference);
    }

    static Window *windowNamed(Framor *framor, const QString &name)
    {
        for (Window *window : framor->windowList()) {
            if (window->windowID() == name)
                return window;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() { startServer(); }
    void init()
    {
        beginTest();
        serveSampleJob(m_reference);
    }
    void cleanup() { endTest(); }

    void savedAndReadAgain()
    {
        MessageRecorder boxes;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(framor);
        // The job may still be loading when the start returns; the load counts as finished once
        // there are windows and the progress bar is gone.
        QVERIFY(QTest::qWaitFor(
            [&] { return !framor->windowList().isEmpty() && !framor->progressBar(); }, 20000));
        // Counted before the new window is added, so the second start can wait for exactly one
        // more.
        const int tabs = framor->windowSet()->count();
        // Has to be in place before the trigger, which asks for the new window's name.
        DialogAnswer answers({FramorTest::nameWindow(windowName)});
        FramorTest::mainAction(*framor, "actionNewWindow")->trigger();
        Window *window = framor->currentWindow();
        QVERIFY(window);
        QCOMPARE(window->windowID(), windowName);
        QCOMPARE(buildEveryKind(window), QString());
        const QString xml = window->toXml();
        // The later comparison would also pass if a kind were missing from both texts, so each tag
        // is looked for here.
        for (const char *tag : {"<VMullion>", "<HMullion>", "<VGridLine>", "<Glass>", "<Vent>",
                                "<Door>", "<MItem>", "<VMItem>", "<Label>", "<LineItem>"})
            QVERIFY2(xml.contains(QLatin1String(tag)), tag);

        QVERIFY(framor->saveJob());
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.summary().join(u'\n')));
        QByteArray stored;
        QString error;
        QVERIFY2(gzipDecompress(server().storedJob(m_reference), &stored, &error),
                 qPrintable(error));
        // Outside Latin-1 the stored text keeps its characters as references.
        QVERIFY(stored.contains("&#8364; &#28450;") || stored.contains("&#x20ac; &#x6f22;"));
        closeWithoutSaving(framor.get());
        // The first program is destroyed and the current job cleared before the second start, so
        // the window has to come back through a new load.
        framor.reset();
        clearCurrentJob();

        framor = start();
        QVERIFY(framor);
        QVERIFY(waitLoaded(framor.get(), tabs + 1));
        Window *reread = windowNamed(framor.get(), windowName);
        QVERIFY(reread);
        QCOMPARE(reread->toXml(), xml);
        const QList<Label *> labels = itemsOf<Label>(reread);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first()->text(), labelText);
        const QList<LineItem *> lines = itemsOf<LineItem>(reread);
        QCOMPARE(lines.size(), 1);
        // The line's ends must point to the items of the reread window: the start to the very
        // label found there, the end to a door.
        QCOMPARE(lines.first()->startItem(), labels.first());
        QVERIFY(qobject_cast<Door *>(lines.first()->endItem()));
        QCOMPARE(boxes.summary(), QStringList());
        closeWithoutSaving(framor.get());
    }
};

FRAMOR_TEST_MAIN(EveryKindTest)
#include "tst_everykind.moc"
