/*
 * Qt Test cases that run a window's editing operations on real members and check the resulting
 * geometry, the warnings shown and the undo history. The window's XML serves as the measure of
 * state throughout: it is taken before and after an operation and compared again after undo, redo
 * or a rebuild. The table-driven tests pair a function that fills rows with one that fetches them,
 * builds a fresh fixture, selects items in order (the first selected is the red one) and then
 * acts. The later tests join a horizontal grid line to a transom and check that a move of either
 * carries the other along by the same amount.
 */
#include "tests/members/ArrangeFixture.h"
#include "tests/members/UserSteps.h"
#include "tests/support/Catalogue.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SceneMouse.h"
#include "tests/support/TestMain.h"

#include "infills/VMItem.h"
#include "members/HGridLine.h"
#include "tests/support/Rebuild.h"

#include <QAction>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QUndoStack>

using FramorTest::DialogAnswer;
using FramorTest::MessageRecorder;
using FramorTest::sendMouse;

namespace {

// The values travel through the test table as plain ints and steer three switches in operations():
// one prepares the selection, one runs the operation, one checks the result. A new value needs a
// row and a case in the first two; without a case in the third it falls to the default and gets
// only the general checks.
enum Operation {
    Connect,
    Disconnect,
    AlignTop,
    AlignBottom,
    AlignLeft,
    AlignRight,
    EqualizeSize,
    SpaceByCentres,
    SpaceByGaps,
    SpaceLone,
    CenterGroup,
    CenterTransom,
    ForceDistance,
    RunThrough,
    DeleteDependentsFirst,
    DeleteHeld,
    AddMeasurementOnce,
    AddMeasurementAgain,
    AddRowOnce,
    AddRowAgain,
};

// The heights are compared exactly, so a member counts as part of the row only if its top is the
// very same number, not merely close to it.
QList<HMullion *> membersAtHeight(Window *window, qreal top)
{
    QList<HMullion *> found;
    for (HMullion *m : itemsOf<HMullion>(window)) {
        if (m->top() == top)
            found.append(m);
    }
    return found;
}

// A transom 50 mm thick from x 500 to 1000, above (y 800) or below (y 1200) a horizontal grid
// line centred at y 1015, in a window of their own; join() joins them as the user does.
struct GridJoinFixture
{
    // Neither transom touches the line: the upper one ends at y 850, 165 mm above 1015, and the
    // lower one starts at 1200, 185 mm below it. The join therefore has a real distance to keep.
    explicit GridJoinFixture(bool below)
        : window(view.window())
    {
        window->setSeriesName("S100");
        window->setMetric(true);
        window->setSceneRect(-1000, -1000, 4000, 4000);
        transom = freeHMullion(window, QPointF(500, below ? 1200 : 800), 500);
        grid = new HGridLine(nullptr, window);
        // For a grid line the value given to setT() is also its centre: the tests read 1015 back
        // from yCenter().
        grid->setT(1015);
    }
    // The grid line is selected first and so is the red item. The selection is cleared before, so
    // that exactly these two are selected, and after, so that a later move starts with nothing
    // selected. It joins whatever `transom` points to at the time, which lets a test swap in a
    // second member and call it again.
    void join()
    {
        window->clearSelection();
        selectInOrder({grid, transom});
        window->connect2Items();
        window->clearSelection();
    }

    // Must stay declared before `window`: members are initialised in order of declaration, and the
    // constructor takes `window` from this view.
    ElevationView view;
    Window *window;
    HMullion *transom = nullptr;
    HGridLine *grid = nullptr;
};

// The Grid and Member halves mirror each other; moveBy() treats each pair alike, and the caller
// picks the item that matches.
enum JoinMove { GridByMouse, GridByKeys, GridByEdge, MemberByMouse, MemberByKeys, MemberByEdge };

// A press on the item at `at`, the move the drag makes while the button is down, the release.
void dragBy(FrameItem *item, QPointF at, qreal dy)
{
    sendMouse(item->scene(), QEvent::GraphicsSceneMousePress, at);
    item->setPos(item->pos() + QPointF(0, dy));
    sendMouse(item->scene(), QEvent::GraphicsSceneMouseRelease, at + QPointF(0, dy));
}

// Moves `item` by `dy` (down when positive) the way `how` says.
void moveBy(FrameItem *item, JoinMove how, qreal dy)
{
    switch (how) {
    case GridByMouse:
    case MemberByMouse:
        item->setPos(item->pos() + QPointF(0, dy));
        break;
    case GridByKeys:
    case MemberByKeys: {
        Window *w = item->window();
        // The events are sent straight to the scene and handled before sendEvent() returns, so the
        // test doesn't wait for the desktop to give any window the focus.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(w, &activate);
        item->setSelected(true);
        // The number of presses is the distance divided by the window's step, rounded, so `dy`
        // should be a whole multiple of the step for the item to end up exactly `dy` lower.
        for (int i = 0; i < qRound(dy / w->step()); ++i) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &key);
        }
        break;
    }
    case GridByEdge:
    case MemberByEdge: // as the align operations and the distance dialog place an item
        item->setT(item->top() + dy);
        break;
    }
}

// An absolute tolerance for positions reached by adding up moves; QCOMPARE on doubles allows only
// a relative difference of about one part in 10^12.
bool near(qreal a, qreal b)
{
    return std::abs(a - b) < 1e-6;
}

} // namespace

// Qt Test calls the private slots by itself. A slot whose name ends in _data runs first and fills
// the table for the slot of the same name without the suffix, which then runs once for each row.
class OperationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and again before each data row, so every row starts from a
    // newly loaded catalogue. If the load fails, Qt Test skips the row and reports the error text.
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
    }

    // Every operation is one step: undo gives back the XML from before, redo the XML after.
    void operations_data()
    {
        QTest::addColumn<int>("operation");
        // How many commands the operation may add to the undo stack. Zero stands for an operation
        // that declines: its row must also leave the XML as it was.
        QTest::addColumn<int>("commands");
        QTest::newRow("connect: a free transom to the member at its right") << int(Connect) << 1;
        QTest::newRow("disconnect: only the red one's end") << int(Disconnect) << 1;
        QTest::newRow("align tops") << int(AlignTop) << 1;
        QTest::newRow("align bottoms") << int(AlignBottom) << 1;
        QTest::newRow("align lefts") << int(AlignLeft) << 1;
        QTest::newRow("align rights") << int(AlignRight) << 1;
        QTest::newRow("equalize size") << int(EqualizeSize) << 1;
        QTest::newRow("equalize space by centres") << int(SpaceByCentres) << 1;
        QTest::newRow("equalize space by gaps") << int(SpaceByGaps) << 1;
        QTest::newRow("equalize space of a lone one") << int(SpaceLone) << 1;
        QTest::newRow("center a group between the jambs") << int(CenterGroup) << 1;
        QTest::newRow("center a transom: nothing") << int(CenterTransom) << 0;
        QTest::newRow("force distance, frame size") << int(ForceDistance) << 1;
        QTest::newRow("run through") << int(RunThrough) << 1;
        QTest::newRow("delete pane, mullion and transom") << int(DeleteDependentsFirst) << 1;
        QTest::newRow("delete a mullion others end on: nothing") << int(DeleteHeld) << 0;
        QTest::newRow("add measurement") << int(AddMeasurementOnce) << 1;
        QTest::newRow("add the same measurement again") << int(AddMeasurementAgain) << 0;
        QTest::newRow("add row") << int(AddRowOnce) << 1;
        QTest::newRow("add row again") << int(AddRowAgain) << 0;
    }
    void operations()
    {
        QFETCH(int, operation);
        QFETCH(int, commands);
        // Built for every row, even those that work in the other window, because the transom's
        // length is read from it below whatever the operation.
        ArrangeFixture f;
        // Joins and spacing work on members of their own, in a window of their own.
        ElevationView own;
        // These operations look at free members placed at round coordinates, which the frame's own
        // members would disturb.
        const bool ownWindow = operation == Connect || operation == Disconnect ||
                               operation == SpaceByCentres || operation == SpaceByGaps ||
                               operation == SpaceLone;
        Window *w = ownWindow ? own.window() : f.window();
        w->setSeriesName("S100");
        w->setMetric(true);
        DialogAnswer answers;

        HMullion *blueTransom = nullptr;
        QList<FrameItem *> group;
        switch (operation) {
        case Connect: {
            VMullion *red = freeVMullion(w, QPointF(1000, 0), 1000);
            HMullion *blue = freeHMullion(w, QPointF(500, 300), 500);
            selectInOrder({red, blue});
            group = {red, blue};
            break;
        }
        case Disconnect: {
            VMullion *red = freeVMullion(w, QPointF(1000, 0), 1000);
            HMullion *blue = freeHMullion(w, QPointF(500, 300), 500);
            // Ends of each other both ways fit no placement: linked as a rebuild links them.
            w->setReloading(true);
            // Both links are made so that the check can tell which one goes: red's lower end must
            // be cleared while blue's upper end stays on red. Reloading has to be switched off
            // again before the operation runs.
            blue->setUpperEnd(red);
            red->setLowerEnd(blue);
            w->setReloading(false);
            selectInOrder({red, blue});
            group = {red, blue};
            break;
        }
        case AlignTop:
        case AlignBottom:
        case AlignLeft:
        case AlignRight:
        case EqualizeSize:
            // Its length and position differ from the fixture's transom, which is selected first
            // and so sets the edge or the size the other has to take over.
            blueTransom = freeHMullion(w, QPointF(2100, 2300), 200);
            selectInOrder({f.transom, blueTransom});
            break;
        case SpaceByCentres:
            // A transom is 50 mm thick, so a centre of 100 means a top of 75. The outer centres,
            // 100 and 400, should stay, and the middle one should go from 150 to 250.
            for (qreal centre : {100.0, 150.0, 400.0})
                group.append(freeHMullion(w, QPointF(0, centre - 25), 500));
            selectInOrder({group.at(0), group.at(1), group.at(2)});
            break;
        case SpaceByGaps: {
            // A 60 mm mullion between two of 50.
            QString error;
            for (const char *sql :
                 {"insert into products values ('SUP', 'P-VM60', 'Aluminum', 'Wide mullion', 60, "
                  "'0', 6096)",
                  "insert into assemblyset values ('SUP|VM60-SET', 'P-VM60', 'SUP', 0, "
                  "'Offset from DLO')",
                  "insert into assemblyconnections values ('S100', 'VMullion', 'VM-60', "
                  "'Main Part', 'Any Direction', 'VM60-SET', 'SUP')"})
                QVERIFY2(FramorTest::execMaterial(sql, &error), qPrintable(error));
            // The first mullion ends at x 1000 and the third starts at 2000. Taking the 60 mm of
            // the middle one from that space leaves 940, or 470 on each side, so its left edge
            // belongs at 1470.
            group = {freeVMullion(w, QPointF(950, 0), 1000),
                     freeVMullion(w, QPointF(1200, 0), 1000, "VM-60"),
                     freeVMullion(w, QPointF(2000, 0), 1000)};
            // Makes sure the inserted catalogue rows took effect; with a 50 mm mullion the
            // expected 1470 below would not hold.
            QCOMPARE(group.at(1)->rectWidth(), 60.0);
            selectInOrder({group.at(0), group.at(1), group.at(2)});
            break;
        }
        case SpaceLone:
            // Only the first is selected. The other two have their centres at 0 and 1000, so the
            // lone one, now at 225, should go to 500.
            group = {freeHMullion(w, QPointF(0, 200), 500), freeHMullion(w, QPointF(0, -25), 500),
                     freeHMullion(w, QPointF(0, 975), 500)};
            selectInOrder({group.at(0)});
            break;
        case CenterGroup:
            selectInOrder({f.vm1, f.vm2});
            break;
        case CenterTransom:
            selectInOrder({f.transom});
            break;
        case ForceDistance:
            selectInOrder({f.vm2, f.jambL});
            answers.queue(answerFrameSize1200);
            break;
        case RunThrough:
            selectInOrder({f.vm1});
            break;
        case DeleteDependentsFirst:
            // The mullion comes first although the transom ends on it. Selected alone, as in
            // DeleteHeld, it is refused; here the things that lean on it go in the same operation,
            // whatever their place in the selection.
            selectInOrder({f.vm1, f.glass, f.transom});
            group = {f.vm1, f.glass, f.transom};
            break;
        case DeleteHeld:
            selectInOrder({f.vm1});
            break;
        case AddMeasurementOnce:
        case AddMeasurementAgain:
            selectInOrder({f.vm1, f.vm2});
            // Two answers are queued because the Again case calls addMeasurement() twice: once
            // here as preparation and once as the operation under test.
            answers.queue(answerHorizontalCentres);
            answers.queue(answerHorizontalCentres);
            if (operation == AddMeasurementAgain)
                w->addMeasurement();
            break;
        case AddRowOnce:
        case AddRowAgain:
            // The first row is added before the baseline is taken, so only the second attempt is
            // measured.
            if (operation == AddRowAgain)
                menuEntry(f.transom, "Add Row")->trigger();
            break;
        }

        // The baseline is read after all preparation. Commands pushed while setting up are thus
        // left out of the count, and undo is expected to return to the prepared state, not to the
        // bare fixture.
        QUndoStack *stack = w->undoStack();
        const int before = stack->count();
        const QString xmlBefore = w->toXml();
        const qreal transomLength = f.transom->length();
        // Kept so that RunThrough can find the members the operation made, by taking these away
        // from the list afterwards.
        const QList<HMullion *> horizontalsBefore = itemsOf<HMullion>(w);
        switch (operation) {
        case Connect:
            w->connect2Items();
            break;
        case Disconnect:
            w->disconnect2Items();
            break;
        case AlignTop:
            w->alignTops();
            break;
        case AlignBottom:
            w->alignBottoms();
            break;
        case AlignLeft:
            w->alignLefts();
            break;
        case AlignRight:
            w->alignRights();
            break;
        case EqualizeSize:
            w->equalizeSize();
            break;
        case SpaceByCentres:
        case SpaceByGaps:
        case SpaceLone:
            w->equalizeSpace();
            break;
        case CenterGroup:
        case CenterTransom:
            w->centerHorizontally();
            break;
        case ForceDistance:
            w->forceDistance();
            break;
        case RunThrough:
            w->changeRunThru();
            break;
        case DeleteDependentsFirst:
        case DeleteHeld:
            w->deleteSelected();
            break;
        case AddMeasurementOnce:
        case AddMeasurementAgain: {
            // Again: nothing made, and the user told so (tst_measuredialogs has the box).
            MessageRecorder told;
            w->addMeasurement();
            QCOMPARE(told.count(), operation == AddMeasurementAgain ? 1 : 0);
            break;
        }
        case AddRowOnce:
        case AddRowAgain:
            menuEntry(f.transom, "Add Row")->trigger();
            break;
        }
        const QString xmlAfter = w->toXml();
        // A macro counts as one command on a QUndoStack, so an operation that changes several
        // items still has to show up as one here.
        QCOMPARE(stack->count() - before, commands);
        if (commands == 0)
            QCOMPARE(xmlAfter, xmlBefore);

        switch (operation) {
        case Connect: {
            auto *red = static_cast<VMullion *>(group.at(0));
            auto *blue = static_cast<HMullion *>(group.at(1));
            // For a horizontal member the upper end is the right-hand one: blue runs from x 500 to
            // 1000 and meets red there, while its left end stays free.
            QCOMPARE(blue->upperEnd(), red);
            QVERIFY(!blue->lowerEnd());
            red->setL(1100); // and it follows
            QCOMPARE(blue->right(), 1100.0);
            // back again: a move that is no step of its own would outlast the undo below
            red->setL(1000);
            QCOMPARE(w->toXml(), xmlAfter);
            break;
        }
        case Disconnect: {
            auto *red = static_cast<VMullion *>(group.at(0));
            auto *blue = static_cast<HMullion *>(group.at(1));
            QVERIFY(!red->lowerEnd());
            QCOMPARE(blue->upperEnd(), red);
            break;
        }
        case AlignTop:
            QCOMPARE(blueTransom->top(), f.transom->top());
            break;
        case AlignBottom:
            QCOMPARE(blueTransom->bottom(), f.transom->bottom());
            break;
        case AlignLeft:
            QCOMPARE(blueTransom->left(), f.transom->left());
            break;
        case AlignRight:
            QCOMPARE(blueTransom->right(), f.transom->right());
            break;
        case EqualizeSize:
            QCOMPARE(blueTransom->length(), f.transom->length());
            QCOMPARE(f.transom->length(), transomLength);
            break;
        case SpaceByCentres:
            QCOMPARE(group.at(1)->yCenter(), 250.0);
            QCOMPARE(group.at(0)->yCenter(), 100.0);
            QCOMPARE(group.at(2)->yCenter(), 400.0);
            break;
        case SpaceByGaps:
            QCOMPARE(group.at(1)->left(), 1470.0);
            break;
        case SpaceLone:
            QCOMPARE(group.at(0)->yCenter(), 500.0);
            break;
        case CenterGroup:
            // The two mullions are centred as one group: the margins to the jambs become equal
            // while the 600 mm between them stays, and the transom that ends on the first one is
            // carried along.
            QCOMPARE(f.vm1->left() - f.jambL->right(), f.jambR->left() - f.vm2->right());
            QCOMPARE(f.vm2->left() - f.vm1->right(), 600.0);
            QCOMPARE(f.transom->left(), f.vm1->right());
            break;
        case ForceDistance:
            // The distance given in the queued answer counts to the far edge of the mullion, so it
            // is the right edge that lands on 1200; the transom's right end follows the left edge.
            QCOMPARE(f.vm2->right(), 1200.0);
            QCOMPARE(f.transom->right(), f.vm2->left());
            break;
        case RunThrough: {
            // The mullion now cuts through head and sill. The existing two objects keep the part
            // to its right, two new members fill the part between the left jamb and the mullion,
            // and the mullion reaches from the head's top to the sill's bottom.
            QCOMPARE(f.sill->left(), f.vm1->right());
            QCOMPARE(f.head->left(), f.vm1->right());
            QCOMPARE(f.head->lowerEnd(), f.vm1);
            QCOMPARE(f.sill->lowerEnd(), f.vm1);
            QCOMPARE(f.vm1->top(), f.head->top());
            QCOMPARE(f.vm1->bottom(), f.sill->bottom());
            QList<HMullion *> made = itemsOf<HMullion>(w);
            for (HMullion *m : horizontalsBefore)
                made.removeAll(m);
            QCOMPARE(made.size(), 2);
            for (HMullion *m : made) {
                QCOMPARE(m->lowerEnd(), f.jambL);
                QCOMPARE(m->upperEnd(), f.vm1);
                QCOMPARE(m->left(), f.jambL->right());
                QCOMPARE(m->right(), f.vm1->left());
            }
            // The cast serves only to compare pointers in the list; nothing is called through it.
            // The pane has to sit between the new members, since the old head and sill no longer
            // reach its bay.
            QVERIFY(made.contains(static_cast<HMullion *>(f.glass->topItem())));
            QVERIFY(made.contains(static_cast<HMullion *>(f.glass->bottomItem())));
            QCOMPARE(f.glass->topItem()->top(), f.head->top());
            QCOMPARE(f.glass->bottomItem()->top(), f.sill->top());
            break;
        }
        case DeleteDependentsFirst:
            // Deleted items are marked rather than destroyed at once, which is why their pointers
            // can still be read here, even for the object name looked up next.
            for (FrameItem *item : group)
                QVERIFY(item->isScheduledForDeletion());
            QVERIFY(!w->findItem(f.vm1->objectName()));
            QVERIFY(w->measurementsOf(f.vm1).isEmpty());
            break;
        case AddMeasurementOnce: {
            // The measurement is found by its two items and the side of each it refers to, so the
            // same pair of mullions measured from other edges would not match.
            Measurement *m = w->findMeasurement(f.vm1, "Center", f.vm2, "Center");
            QVERIFY(m);
            QCOMPARE(m->spanStart(), f.vm1->xCenter());
            QCOMPARE(m->spanEnd(), f.vm2->xCenter());
            QVERIFY(m->altLocation()); // "Top" starts checked
            // y grows downwards, so a bottom smaller than the frame's top means the measurement
            // lies entirely above the frame.
            QVERIFY(m->bottom() < w->frameRect().top());
            break;
        }
        case AddRowOnce: {
            const QList<HMullion *> row = membersAtHeight(w, f.transom->top());
            QCOMPARE(row.size(), 2);
            // The row holds the original transom and the new one in no fixed order, so the new one
            // is whichever isn't the original.
            HMullion *made = row.at(0) == f.transom ? row.at(1) : row.at(0);
            QCOMPARE(made->lowerEnd(), f.vm2);
            QCOMPARE(made->upperEnd(), f.jambR);
            QCOMPARE(made->detail(), f.transom->detail());
            QCOMPARE(made->componentType(), f.transom->componentType());
            // and its own measurements
            QVERIFY(w->findMeasurement(f.vm2, "Right", f.jambR, "Left"));
            QVERIFY(w->findVMeasurement(f.head, "Bottom", made, "Top"));
            break;
        }
        // Reached by the rows that expect no command; the unchanged XML has already been checked
        // for them.
        default:
            break;
        }
        // There is no step of the operation to take back, and an undo here would instead take back
        // a command from the preparation, such as the first added row.
        if (commands == 0)
            return;

        // The second undo shows that redo left the command able to be undone again, not just that
        // the XML matched once.
        stack->undo();
        QCOMPARE(w->toXml(), xmlBefore);
        stack->redo();
        QCOMPARE(w->toXml(), xmlAfter);
        stack->undo();
        QCOMPARE(w->toXml(), xmlBefore);
        // The XML is compared once more afterwards, so a change that arrives only when things
        // settle still fails the row.
        settle();
        QCOMPARE(w->toXml(), xmlBefore);
    }

    // What the operations tell the user when they cannot do what was asked.
    void messages_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString need = "Need 1 red item and 1 blue item selected";
        const QString cannot = "Item in range?\nAlready connected?";
        QTest::newRow("connect one") << "connect one"
                                     << "Error" << need;
        QTest::newRow("connect three") << "connect three"
                                       << "Error" << need;
        QTest::newRow("disconnect one") << "disconnect one"
                                        << "Error" << need;
        QTest::newRow("0.1 mm overlap") << "overlap"
                                        << "Can't join." << cannot;
        QTest::newRow("end taken") << "end taken"
                                   << "Can't join." << cannot;
        QTest::newRow("grid line across the member") << "grid across"
                                                     << "Can't join." << cannot;
        QTest::newRow("grid line joined already") << "grid joined"
                                                  << "Can't join." << cannot;
        QTest::newRow("red glass") << "red glass"
                                   << "Connection Unsupported"
                                   << "Cannot Complete connection!";
        QTest::newRow("disconnect glass") << "disconnect glass"
                                          << "Disconnect Unsupported"
                                          << "Cannot Complete action!";
        QTest::newRow("disconnect strangers") << "disconnect strangers"
                                              << "Disconnect no performed"
                                              << "Items don't appear connected to each other";
        QTest::newRow("align without red") << "align" << QString() << "NO RED";
    }
    void messages()
    {
        QFETCH(QString, situation);
        QFETCH(QString, title);
        QFETCH(QString, text);
        ArrangeFixture f;
        Window *w = f.window();
        // Has to exist before the operations run. It covers the preparation too, so the final
        // count of one also proves that the first, successful join of "grid joined" warned of
        // nothing.
        MessageRecorder recorder;
        const QString xmlBefore = w->toXml();
        const int commands = w->undoStack()->count();
        if (situation == "connect one") {
            selectInOrder({f.transom});
            w->connect2Items();
        } else if (situation == "connect three") {
            selectInOrder({f.transom, f.vm1, f.vm2});
            w->connect2Items();
        } else if (situation == "disconnect one") {
            selectInOrder({f.transom});
            w->disconnect2Items();
        } else if (situation == "overlap" || situation == "end taken") {
            // A free transom in the right bay, its right edge 0.1 mm into the jamb, or flush
            // with it while its right end is taken already.
            const bool overlap = situation == "overlap";
            // The right jamb starts at x 1900. A length of 400 from 1500 ends flush with it, and
            // 400.1 reaches 0.1 mm into it, which is already too much for a join.
            HMullion *blue = freeHMullion(w, QPointF(1500, 500), overlap ? 400.1 : 400);
            if (!overlap)
                blue->setUpperEnd(f.vm2);
            selectInOrder({f.jambR, blue});
            w->connect2Items();
            // A refused join must leave the end as it was: still free after the overlap, still on
            // vm2 where it was taken.
            QVERIFY(overlap ? !blue->upperEnd() : blue->upperEnd() == f.vm2);
        } else if (situation == "grid across" || situation == "grid joined") {
            auto *line = new HGridLine(nullptr, w);
            const bool across = situation == "grid across";
            // Through the transom's centre the line crosses it and can't be joined. Along the
            // bottom edge it lies beside the transom, so a first join works and the second is the
            // one refused.
            line->setT(across ? f.transom->yCenter() : f.transom->bottom());
            if (!across) {
                selectInOrder({line, f.transom});
                w->connect2Items();
                QVERIFY(line->isJoined(f.transom));
                w->clearSelection();
            }
            selectInOrder({line, f.transom});
            w->connect2Items();
            QCOMPARE(line->isLinked(f.transom), !across);
        } else if (situation == "red glass") {
            selectInOrder({f.glass, f.vm1});
            w->connect2Items();
        } else if (situation == "disconnect glass") {
            selectInOrder({f.glass, f.vm1});
            w->disconnect2Items();
        } else if (situation == "disconnect strangers") {
            selectInOrder({f.vm2, f.jambL});
            w->disconnect2Items();
        } else if (situation == "align") {
            // Nothing has been selected in this branch, so there is no red item to align to.
            w->alignTops();
        }
        QCOMPARE(recorder.count(), 1);
        QCOMPARE(recorder.last().kind, Messages::Kind::Warning);
        QCOMPARE(recorder.last().title, title);
        QCOMPARE(recorder.last().text, text);
        // The situations left out add or link items themselves before the operation, so their XML
        // and command count differ from the start in any case.
        if (situation != "overlap" && situation != "end taken" && !situation.startsWith("grid")) {
            QCOMPARE(w->toXml(), xmlBefore);
            QCOMPARE(w->undoStack()->count(), commands);
        }
    }

    void memberMenus()
    {
        ArrangeFixture f;
        const auto texts = [](FrameItem *item) {
            QStringList list;
            for (QAction *action : item->buildContextMenu()->actions())
                list << action->text();
            return list;
        };
        f.transom->setSelected(true);
        QStringList transom = texts(f.transom);
        // Only the leading entries are compared, so entries added at the end of a menu don't
        // affect the test.
        QCOMPARE(transom.mid(0, 4),
                 QStringList({"Add Row", "Center Vertically", "Adjust Size", "Change Part Type"}));
        // The transom is still selected at this point. With two items selected the mullion's menu
        // has no "Center Horizontally"; it appears below once the mullion is selected alone.
        f.vm1->setSelected(true);
        QStringList vm = texts(f.vm1);
        QCOMPARE(vm.mid(0, 2), QStringList({"Add GridPoint", "Adjust Size"}));
        f.vm1->setSelected(false);
        f.transom->setSelected(false);
        f.vm1->setSelected(true);
        vm = texts(f.vm1);
        QCOMPARE(vm.mid(0, 3),
                 QStringList({"Center Horizontally", "Add GridPoint", "Adjust Size"}));

        // "Center Vertically" centres a lone transom between the head and the sill.
        f.vm1->setSelected(false);
        f.transom->setSelected(true);
        menuEntry(f.transom, "Center Vertically")->trigger();
        QCOMPARE(f.transom->yCenter(), (f.head->yCenter() + f.sill->yCenter()) / 2);

        Measurement *measurement = f.window()->measurements().first();
        const bool side = measurement->altLocation();
        menuEntry(measurement, "Top/Bottom")->trigger();
        QCOMPARE(measurement->altLocation(), !side);
        Measurement *vertical = f.window()->vMeasurements().first();
        menuEntry(vertical, "Left/Right")->trigger();
        QVERIFY(vertical->altLocation());
    }

    void selections()
    {
        ArrangeFixture f;
        f.window()->vertMullions();
        // The fixture's uprights used in these tests are the two jambs and the two mullions, which
        // account for the four.
        QCOMPARE(f.window()->selectedItems().size(), 4);
        f.window()->clearSelection();
        f.window()->allGlass();
        QCOMPARE(f.window()->selectedItems(), QList<QGraphicsItem *>{f.glass});
    }

    // A grid line joined to a horizontal member beside it: the two move together and keep their
    // distance, whichever of them is moved and however.
    void gridLineJoin_data()
    {
        QTest::addColumn<bool>("below");
        QTest::addColumn<int>("how");
        QTest::addColumn<qreal>("dy");
        // Two sides by six ways of moving give twelve rows. The arrow keys get a short distance
        // because each press moves by a single step.
        for (bool below : {false, true}) {
            const char *side = below ? "member below" : "member above";
            // The return type is spelled out because a lambda would otherwise deduce a value, and
            // QTestData has to be passed on by reference for the columns to be streamed into it.
            const auto row = [side](const char *what) -> QTestData & {
                return QTest::addRow("%s, %s", side, what);
            };
            row("grid line by the mouse") << below << int(GridByMouse) << 100.0;
            row("grid line by arrow keys") << below << int(GridByKeys) << 0.5;
            row("grid line by its edge") << below << int(GridByEdge) << -100.0;
            row("member by the mouse") << below << int(MemberByMouse) << 100.0;
            row("member by arrow keys") << below << int(MemberByKeys) << 0.5;
            row("member by its edge") << below << int(MemberByEdge) << -100.0;
        }
    }
    void gridLineJoin()
    {
        QFETCH(bool, below);
        QFETCH(int, how);
        QFETCH(qreal, dy);
        GridJoinFixture f(below);
        const qreal top = f.transom->top();
        QUndoStack *stack = f.window->undoStack();
        const int commands = stack->count();
        f.join();
        // The join itself is one undoable step, although it changes no position.
        QCOMPARE(stack->count(), commands + 1);
        QCOMPARE(stack->text(stack->count() - 1), QString("Connect Items"));
        QVERIFY(f.grid->isLinked(f.transom));
        // Joining moves nothing.
        QCOMPARE(f.grid->yCenter(), 1015.0);
        QCOMPARE(f.transom->top(), top);

        const bool moveGrid = how == GridByMouse || how == GridByKeys || how == GridByEdge;
        // The cast gives both arms of the conditional the common type FrameItem*, which moveBy()
        // takes.
        moveBy(moveGrid ? static_cast<FrameItem *>(f.grid) : f.transom, JoinMove(how), dy);
        QVERIFY2(near(f.grid->yCenter(), 1015 + dy),
                 qPrintable(QString::number(f.grid->yCenter())));
        QVERIFY2(near(f.transom->top(), top + dy), qPrintable(QString::number(f.transom->top())));
        // Checking the bottom as well as the top shows that the transom was moved and not
        // stretched. With the member above and a `dy` of -100 the line goes to 915 and the transom
        // to 700-750.
        QVERIFY(near(f.transom->bottom(), top + 50 + dy));
    }

    // Members joined on both sides of one line move as one: moving either moves all three.
    void gridLineJoinBothSides()
    {
        GridJoinFixture f(false);
        f.join();
        HMullion *above = f.transom;
        // Replaces the fixture's transom so that join() links this second one to the same grid
        // line; the first stays reachable through `above`.
        f.transom = freeHMullion(f.window, QPointF(500, 1200), 500);
        f.join();
        HMullion *below = f.transom;
        QVERIFY(f.grid->isJoined(above) && f.grid->isJoined(below));
        above->setT(850);
        QCOMPARE(f.grid->yCenter(), 1065.0);
        QCOMPARE(below->top(), 1250.0);
        below->setPos(below->pos() - QPointF(0, 100));
        QCOMPARE(f.grid->yCenter(), 965.0);
        QCOMPARE(above->top(), 750.0);
    }

    // Where one of the two cannot go, neither goes further than it can.
    void gridLineJoinHeld_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("moveGrid");
        // How far both items are expected to get out of the 100 mm asked for.
        QTest::addColumn<qreal>("moved");
        QTest::newRow("member refused by an overlap") << "overlap" << true << 0.0;
        QTest::newRow("member held by its ends") << "ends" << true << 70.0;
        QTest::newRow("member locked") << "member locked" << true << 0.0;
        QTest::newRow("grid line locked") << "grid locked" << false << 0.0;
        QTest::newRow("grid line held by a member it crosses") << "crossing" << false << 40.0;
    }
    void gridLineJoinHeld()
    {
        QFETCH(QString, situation);
        QFETCH(bool, moveGrid);
        QFETCH(qreal, moved);
        GridJoinFixture f(false);
        if (situation == "overlap") {
            // This member covers y 930 to 980. Moved by 100 the transom would cover 900 to 950 and
            // overlap it, so the move is refused outright, not cut short at the 80 mm that would
            // still fit.
            freeHMullion(f.window, QPointF(600, 930), 300);
        } else if (situation == "ends") {
            // Between two uprights that end at y 920.
            freeVMullion(f.window, QPointF(450, 0), 920);
            freeVMullion(f.window, QPointF(1000, 0), 920);
            // Ties the transom to the uprights on either side. Its bottom at 850 can then go down
            // no further than their ends at 920, which gives the 70 mm expected.
            QVERIFY(f.transom->connect());
        } else if (situation == "member locked") {
            f.transom->setLock(true);
        } else if (situation == "grid locked") {
            f.grid->setLock();
        } else if (situation == "crossing") {
            // The grid line may go no lower than (its position) the upright's bottom, 1040.
            VMullion *upright = freeVMullion(f.window, QPointF(1200, 0), 1040);
            // The limit applies to the line's position, not its centre, hence 40 and not 25: the
            // centre may go from 1015 to 1055, at which point the position is at 1040.
            f.grid->addFrameItem(upright);
        }
        // The join comes after the lock or the obstacle is in place, and must succeed all the
        // same; these hold back later moves, not the linking.
        f.join();
        QVERIFY(f.grid->isLinked(f.transom));
        const qreal top = f.transom->top();
        const qreal centre = f.grid->yCenter();
        // GridByMouse is passed even when the member is moved, because moveBy() handles it and
        // MemberByMouse in the same way.
        moveBy(moveGrid ? static_cast<FrameItem *>(f.grid) : f.transom, GridByMouse, 100);
        QVERIFY2(near(f.grid->yCenter(), centre + moved),
                 qPrintable(QString::number(f.grid->yCenter())));
        QVERIFY2(near(f.transom->top(), top + moved),
                 qPrintable(QString::number(f.transom->top())));
    }

    // The join and a move after it are steps of the undo stack; the join is kept in the window's
    // XML as the grid line's link, so it comes back with the window.
    void gridLineJoinUndo()
    {
        GridJoinFixture f(false);
        QUndoStack *stack = f.window->undoStack();
        const QString unjoined = f.window->toXml();
        f.join();
        const QString joined = f.window->toXml();
        QVERIFY(joined != unjoined);
        // Written as the grid line's link to the member, as files have always had it.
        const qsizetype start = joined.indexOf("<HGridLine>");
        const QString gridXml = joined.mid(start, joined.indexOf("</HGridLine>") - start);
        QVERIFY(gridXml.contains("<ConnectedItems>"));
        QVERIFY(gridXml.contains("<Item>" + f.transom->objectName() + "</Item>"));
        const QString gridName = f.grid->objectName();
        const QString transomName = f.transom->objectName();
        // The items are looked up by name at each use, so the test doesn't depend on the same
        // objects surviving an undo or redo.
        const auto grid = [&f, gridName] {
            return dynamic_cast<HGridLine *>(f.window->findItem(gridName));
        };
        const auto transom = [&f, transomName] {
            return dynamic_cast<HMullion *>(f.window->findItem(transomName));
        };

        stack->undo();
        QCOMPARE(f.window->toXml(), unjoined);
        QVERIFY(!grid()->isLinked(transom()));
        // Moved by setPos() without a press and release, and then put back. A command pushed here
        // would discard the redo that follows, and a line left in another place would make its XML
        // differ.
        grid()->setPos(grid()->pos() + QPointF(0, 100));
        QCOMPARE(transom()->top(), 800.0); // no longer joined
        grid()->setPos(grid()->pos() - QPointF(0, 100));
        QCOMPARE(f.window->toXml(), unjoined);

        stack->redo();
        QCOMPARE(f.window->toXml(), joined);
        QVERIFY(grid()->isLinked(transom()));

        // A drag of the grid line, then one of the member, each undone and redone.
        const int commands = stack->count();
        // The point x 350 is on the line but left of the transom, which starts at 500, so the
        // press can only meet the line.
        dragBy(grid(), QPointF(350, 1015), 100);
        QCOMPARE(stack->count(), commands + 1);
        QCOMPARE(grid()->yCenter(), 1115.0);
        QCOMPARE(transom()->top(), 900.0);
        const QString gridMoved = f.window->toXml();
        // The transom now spans y 900 to 950, so 925 is its middle. Going up by 300 takes it to
        // 600 and the line from 1115 to 815.
        dragBy(transom(), QPointF(700, 925), -300);
        QCOMPARE(stack->count(), commands + 2);
        QCOMPARE(grid()->yCenter(), 815.0);
        QCOMPARE(transom()->top(), 600.0);
        const QString memberMoved = f.window->toXml();

        stack->undo();
        QCOMPARE(f.window->toXml(), gridMoved);
        stack->undo();
        QCOMPARE(f.window->toXml(), joined);
        QCOMPARE(grid()->yCenter(), 1015.0);
        QCOMPARE(transom()->top(), 800.0);
        stack->redo();
        QCOMPARE(f.window->toXml(), gridMoved);
        stack->redo();
        QCOMPARE(f.window->toXml(), memberMoved);

        // Back to the join, then out of the window's XML and into a new window, as a job
        // stores it: still joined.
        stack->undo();
        stack->undo();
        // The new window is built from the saved text alone and belongs to the test. Object names
        // survive the trip through XML, so the same names find the items in it.
        std::unique_ptr<Window> reloaded = FramorTest::rebuildWindow(joined);
        QCOMPARE(reloaded->toXml(), joined);
        auto *line = dynamic_cast<HGridLine *>(reloaded->findItem(gridName));
        auto *member = dynamic_cast<HMullion *>(reloaded->findItem(transomName));
        QVERIFY(line && member);
        line->setPos(line->pos() + QPointF(0, 100));
        QCOMPARE(line->yCenter(), 1115.0);
        QCOMPARE(member->top(), 900.0);
        // From 900 to 700 is 200 up, so the line goes from 1115 to 915: the distance is kept in
        // the reloaded window whichever of the two is moved.
        member->setT(700);
        QCOMPARE(line->yCenter(), 915.0);
    }
};

// Q_OBJECT is used in a source file here, so the .moc include that follows has to stay after the
// class definition.
FRAMOR_TEST_MAIN(OperationsTest)
#include "tst_operations.moc"
