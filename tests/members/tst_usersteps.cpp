/*
 * Runs one user change at a time against a freshly built window and proves that it costs exactly
 * one undo step. A data row names the change; the test body builds the items that row needs,
 * records one earlier step, saves the window as XML, performs the change and then undoes it. The
 * undo stack's position and the XML are the two witnesses: the XML has to differ after the change
 * and match the saved text again after the undo. Dialogs opened along the way are answered by
 * queued functions or by static hooks that are set before and cleared after each row.
 */
#include "tests/members/ArrangeFixture.h"
#include "tests/members/EditCatalogue.h"
#include "tests/members/UndoText.h"
#include "tests/members/UserSteps.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/TestMain.h"

#include "infills/Door.h"
#include "infills/Label.h"
#include "infills/LineItem.h"
#include "infills/Vent.h"
#include "members/HGridLine.h"
#include "scene/Measurement.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QUndoStack>

#include <memory>

using FramorTest::DialogAnswer;

namespace {

// Every change of the job that the user makes on a window, by where it is made.
enum Change {
    // a member
    MemberDrag,
    MembersDragged,
    MemberArrowKey,
    AdjustSizeVertical,
    AdjustSizeHorizontal,
    ChangePartType,
    Locked,
    ConnectToGrid,
    DisconnectFromGrid,
    AddRowOfMembers,
    CenterVertically,
    CenterHorizontally,
    DeleteItem,
    // a grid line
    GridConnectToAll,
    GridSetGap,
    GridSetLabel,
    GridSetLock,
    GridSetAnchor,
    GridSetCut,
    GridArrowKey,
    GridDrag,
    // a label
    LabelChangeText,
    LabelSelectFont,
    LabelSelectColor,
    LabelDrawBorder,
    LabelHideBorder,
    LabelDrawLine,
    LabelDrag,
    // panes, vents, doors, measurements
    GlassAddRow,
    VentSetHinge,
    VentAddRow,
    DoorStyle,
    DoorProperties,
    DoubleDoorSize,
    MeasurementTopBottom,
    MeasurementLeftRight,
    // drops from the palettes
    DropLabel,
    DropDoor,
    // the window: its canvas menu and the tool bar
    DeleteSelected,
    CenterGroupHorizontally,
    EqualizeSize,
    EqualizeSpaces,
    AlignTop,
    AlignBottom,
    AlignLeft,
    AlignRight,
    AddMeasurement,
    ForceDistance,
    ChangeRunThru,
    Join2Items,
    UnJoin2Items,
    IncreaseFont,
    DecreaseFont,
    FrameCount,
    WindowProperties,
};

// Plain pointers to the items a row acts on; nothing here deletes them. Those a row does not make
// stay null, for example `loose` outside the Join2Items and MembersDragged rows.
struct Setup
{
    Label *label = nullptr;
    HGridLine *grid = nullptr;
    HMullion *free = nullptr;
    HMullion *loose = nullptr;
    Door *door = nullptr;
    Vent *vent = nullptr;
    Glass *pane = nullptr;
};

} // namespace

// Qt Test calls init() and cleanup() around every data row, so each change starts with the
// catalogue loaded and ends with the hooks cleared.
class UserStepsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The caption hook fills in "G1" and returns true, so grid lines get their text without a
    // dialog. The set Label row depends on it, as it queues no answer of its own.
    void init()
    {
        QString error;
        QVERIFY2(loadEditCatalogue(&error), qPrintable(error));
        GridLine::setCaptionAsker([](QPoint, QString *text) {
            *text = QStringLiteral("G1");
            return true;
        });
    }
    // Both hooks are static and would outlive the row. Qt Test runs cleanup() even when a check
    // returned early from the test, so they are reset here and not at the end of the body.
    void cleanup()
    {
        GridLine::setCaptionAsker({});
        Window::setPropertiesDialog({});
    }

    // Each change is one step, and one Undo takes back that change and nothing else: the step
    // before it stays, and so does every other item.
    void oneStepEach_data()
    {
        // The enumerator travels as a plain int, which needs no metatype declaration, and is cast
        // back for the switch.
        QTest::addColumn<int>("change");
        const QList<std::pair<Change, const char *>> changes{
            {MemberDrag, "member dragged"},
            {MembersDragged, "two selected members dragged together"},
            {MemberArrowKey, "member moved by an arrow key"},
            {AdjustSizeVertical, "Adjust Size of a vertical member"},
            {AdjustSizeHorizontal, "Adjust Size of a horizontal member"},
            {ChangePartType, "Change Part Type"},
            {Locked, "Locked"},
            {ConnectToGrid, "Connect to Grid"},
            {DisconnectFromGrid, "Disconnect from Grid"},
            {AddRowOfMembers, "Add Row of a transom"},
            {CenterVertically, "Center Vertically"},
            {CenterHorizontally, "Center Horizontally"},
            {DeleteItem, "Delete"},
            {GridConnectToAll, "connect to All"},
            {GridSetGap, "set Gap"},
            {GridSetLabel, "set Label"},
            {GridSetLock, "set Lock"},
            {GridSetAnchor, "set Anchor"},
            {GridSetCut, "set Cut"},
            {GridArrowKey, "grid line moved by an arrow key"},
            {GridDrag, "grid line dragged"},
            {LabelChangeText, "Change Text"},
            {LabelSelectFont, "Select Font"},
            {LabelSelectColor, "Select Color"},
            {LabelDrawBorder, "Draw Border"},
            {LabelHideBorder, "Hide Border"},
            {LabelDrawLine, "Draw Line"},
            {LabelDrag, "label dragged"},
            {GlassAddRow, "Add Row of a pane"},
            {VentSetHinge, "Set Hinge"},
            {VentAddRow, "Add Row of a vent"},
            {DoorStyle, "Door Style"},
            {DoorProperties, "Properties of a door"},
            {DoubleDoorSize, "Set DoubleDoor size"},
            {MeasurementTopBottom, "Top/Bottom"},
            {MeasurementLeftRight, "Left/Right"},
            {DropLabel, "label dropped"},
            {DropDoor, "door dropped"},
            {DeleteSelected, "Delete Selected"},
            {CenterGroupHorizontally, "Center Group Horizontally"},
            {EqualizeSize, "Equalize Size"},
            {EqualizeSpaces, "Equalize Spaces"},
            {AlignTop, "Top Align"},
            {AlignBottom, "Bottom Align"},
            {AlignLeft, "Left Align"},
            {AlignRight, "Right Align"},
            {AddMeasurement, "Add Measurement"},
            {ForceDistance, "Force Distance"},
            {ChangeRunThru, "Change RunThru"},
            {Join2Items, "Join 2 Items"},
            {UnJoin2Items, "unJoin 2 Items"},
            {IncreaseFont, "Increase Font"},
            {DecreaseFont, "Decrease Font"},
            {FrameCount, "frame count"},
            {WindowProperties, "Properties..."},
        };
        // The name goes through "%s" so that it is taken as text, not as a format. A change
        // without a row here is never run; a row without a case in the switch fails with "nothing
        // changed".
        for (const auto &change : changes)
            QTest::addRow("%s", change.second) << int(change.first);
    }
    // The order matters: items first, then the earlier step, then the snapshot, then the change.
    // Anything built after the snapshot would count as part of the change and break the comparison
    // after the undo.
    void oneStepEach()
    {
        QFETCH(int, change);
        ArrangeFixture f;
        Window *w = f.window();
        ElevationView *view = f.view.get();
        Setup s;
        // dynamic_cast of null is null, so the check below catches both a drop that gave nothing
        // and an item of another kind.
        s.label = dynamic_cast<Label *>(view->addItem("Extras", "Label", QPointF(2200, -400)));
        s.grid = dynamic_cast<HGridLine *>(
            view->addItem("Extras", "Horizontal Grid Line", QPointF(0, 400)));
        QVERIFY(s.label && s.grid);
        s.free = freeHMullion(w, QPointF(2100, 2300), 200);
        // An opening under a head between two members, open below, with a door in it; and a
        // vent in the right bay.
        const QList<Mullion *> made{freeVMullion(w, QPointF(2400, 0), 2000),
                                    freeVMullion(w, QPointF(3400, 0), 2000),
                                    freeHMullion(w, QPointF(2500, 0), 100)};
        made.last()->connect();
        {
            DialogAnswer answers({answerSingleDoor});
            // DropDoor places its door as the change itself, at this same point (2900, 1500), so
            // the opening has to be still empty here.
            if (change != DropDoor) {
                s.door = dynamic_cast<Door *>(view->addItem("Doors", "D-1", QPointF(2900, 1500)));
                QVERIFY(s.door);
            }
        }
        // A vent in the right bay; a pane, or a vent, under the transom, with room for a row.
        if (change == VentSetHinge)
            s.vent =
                qobject_cast<Vent *>(Glass::createInOpening(w, "Vents", "VT-1", {1600, 1000}));
        if (change == VentAddRow)
            s.vent = qobject_cast<Vent *>(Glass::createInOpening(w, "Vents", "VT-1", {925, 1500}));
        if (change == GlassAddRow)
            s.pane = Glass::createInOpening(w, "Glass", "GL-1", {925, 1500});
        // Each check reads as "if the row needs it, it exists": in other rows the pointer is null
        // and the second half is true.
        QVERIFY(s.vent || (change != VentSetHinge && change != VentAddRow));
        QVERIFY(s.pane || change != GlassAddRow);
        // A loose transom whose right edge meets the right jamb.
        if (change == Join2Items || change == MembersDragged)
            s.loose = freeHMullion(w, QPointF(1500, 1400), 400);
        // Measured as the view measures what it makes.
        for (Mullion *member : made + QList<Mullion *>{s.free, s.loose}) {
            if (member)
                member->createMeasurement();
        }
        // These three rows need a starting state: a link to remove, a border to hide, a double
        // door to size. Setting it before the snapshot keeps it out of the measured step.
        if (change == DisconnectFromGrid)
            s.grid->addFrameItem(f.jambR);
        if (change == LabelHideBorder)
            s.label->setBorder();
        if (change == DoubleDoorSize)
            s.door->setHinge(QStringLiteral("Double"));
        w->clearSelection();

        // The step before: an overall measurement.
        {
            // This step proves that undo does not reach too far: were it taken back as well, the
            // index would drop below `steps` and the measurement would be missing from the XML.
            DialogAnswer answers({answerHorizontalCentres});
            selectInOrder({f.jambL, f.jambR});
            w->addMeasurement();
            w->clearSelection();
        }
        // settle() runs before the index and the XML are read, so that what it completes belongs
        // to the earlier state and not to the change.
        settle();
        QUndoStack *stack = w->undoStack();
        const int steps = stack->index();
        QVERIFY(steps > 0);
        const QString before = w->toXml();

        // Answers are queued before the entry is triggered, because the dialog opens and waits
        // inside that call. The object lives to the end of the test, past the switch.
        DialogAnswer answers;
        switch (Change(change)) {
        case MemberDrag:
            dragBy(f.vm1, QPointF(40, 0));
            break;
        case MembersDragged:
            selectInOrder({s.free, s.loose});
            dragBy(s.free, QPointF(0, -60));
            // Only `free` is handed to dragBy(). This check shows that the selected `loose` moved
            // along, so the single step really covers two members.
            QVERIFY(s.loose->pos() != QPointF(1500, 1400));
            break;
        case MemberArrowKey:
            pressKey(f.vm1, Qt::Key_Right);
            break;
        case AdjustSizeVertical:
            answers.queue(answerLength(1800));
            menuEntry(f.jambR, "Adjust Size")->trigger();
            break;
        case AdjustSizeHorizontal:
            // `free` was made with 200, so 300 is a true change; a value equal to the present one
            // would fail as "nothing changed".
            answers.queue(answerLength(300));
            menuEntry(s.free, "Adjust Size")->trigger();
            break;
        case ChangePartType:
            menuEntry(f.jambR, "JAMB-2", "Change Part Type")->trigger();
            break;
        case Locked:
            menuEntry(f.jambR, "Locked")->trigger();
            break;
        case ConnectToGrid:
            // The point lies 40 above the grid line, which was dropped at y 400. The isLinked()
            // check confirms that the entry chosen there acted on jambR.
            QVERIFY(chooseAt(w, QPointF(1925, 360), "Connect to Grid"));
            QVERIFY(s.grid->isLinked(f.jambR));
            break;
        case DisconnectFromGrid:
            QVERIFY(chooseAt(w, QPointF(1925, 360), "Disconnect from Grid"));
            QVERIFY(!s.grid->isLinked(f.jambR));
            break;
        case AddRowOfMembers:
            menuEntry(f.transom, "Add Row")->trigger();
            break;
        case CenterVertically:
            f.transom->setSelected(true);
            menuEntry(f.transom, "Center Vertically")->trigger();
            break;
        case CenterHorizontally:
            f.vm1->setSelected(true);
            menuEntry(f.vm1, "Center Horizontally")->trigger();
            break;
        case DeleteItem:
            menuEntry(s.label, "Delete")->trigger();
            break;
        case GridConnectToAll:
            menuEntry(s.grid, "connect to All")->trigger();
            break;
        case GridSetGap:
            answers.queue(answerGap(4));
            menuEntry(s.grid, "set Gap")->trigger();
            break;
        case GridSetLabel:
            menuEntry(s.grid, "set Label")->trigger();
            break;
        case GridSetLock:
        case GridSetAnchor:
        case GridSetCut: {
            const char *entry = change == GridSetLock     ? "set Lock"
                                : change == GridSetAnchor ? "set Anchor"
                                                          : "set Cut";
            menuEntry(s.grid, entry)->trigger();
            break;
        }
        case GridArrowKey:
            pressKey(s.grid, Qt::Key_Down);
            break;
        case GridDrag:
            dragBy(s.grid, QPointF(0, 30));
            break;
        case LabelChangeText:
            answers.queue(answerLabelText);
            menuEntry(s.label, "Change Text")->trigger();
            break;
        case LabelSelectFont:
            answers.queue(answerFont);
            menuEntry(s.label, "Select Font")->trigger();
            break;
        case LabelSelectColor:
            answers.queue(answerColor);
            menuEntry(s.label, "Select Color")->trigger();
            break;
        case LabelDrawBorder:
            menuEntry(s.label, "Draw Border")->trigger();
            break;
        case LabelHideBorder:
            menuEntry(s.label, "Hide Border")->trigger();
            break;
        case LabelDrawLine:
            // The member is selected before the entry is triggered, and exactly one line item must
            // come of it.
            f.vm2->setSelected(true);
            menuEntry(s.label, "Draw Line")->trigger();
            QCOMPARE(itemsOf<LineItem>(w).size(), 1);
            break;
        case LabelDrag:
            dragBy(s.label, QPointF(-50, 20));
            break;
        case GlassAddRow:
            menuEntry(s.pane, "Add Row")->trigger();
            break;
        case VentSetHinge:
            // The answer presses the dialog's real buttons, found by object name, and returns the
            // result code. The names must match the form, as findChild() gives null for an unknown
            // one.
            answers.queue([](QDialog *dialog) {
                dialog->findChild<QAbstractButton *>("left")->click();
                return int(QDialog::Accepted);
            });
            menuEntry(s.vent, "Set Hinge")->trigger();
            break;
        case VentAddRow:
            menuEntry(s.vent, "Add Row")->trigger();
            break;
        case DoorStyle:
            menuEntry(s.door, "Narrow Stile", "Door Style")->trigger();
            break;
        case DoorProperties:
            answers.queue([](QDialog *dialog) {
                dialog->findChild<QRadioButton *>("rightHinge")->click();
                dialog->findChild<QRadioButton *>("openin")->click();
                return int(QDialog::Accepted);
            });
            menuEntry(s.door, "Properties")->trigger();
            break;
        case DoubleDoorSize:
            answers.queue([](QDialog *dialog) {
                dialog->findChild<QSlider *>("horizontalSlider")->setValue(300);
                dialog->findChild<QPushButton *>("ok_btn")->click();
                return int(QDialog::Accepted);
            });
            menuEntry(s.door, "Set DoubleDoor size")->trigger();
            break;
        case MeasurementTopBottom: {
            Measurement *measurement = w->measurements().first();
            menuEntry(measurement, "Top/Bottom")->trigger();
            break;
        }
        case MeasurementLeftRight: {
            Measurement *measurement = w->vMeasurements().first();
            menuEntry(measurement, "Left/Right")->trigger();
            break;
        }
        case DropLabel:
            // The setup already holds a label at y -400. Undo has to remove this second one at y
            // -800 and leave the first.
            QVERIFY(view->addItem("Extras", "Label", QPointF(2200, -800)));
            break;
        case DropDoor:
            answers.queue(answerSingleDoor);
            QVERIFY(view->addItem("Doors", "D-1", QPointF(2900, 1500)));
            break;
        case DeleteSelected:
            selectInOrder({f.vm1, f.glass, f.transom});
            w->deleteSelected();
            break;
        case CenterGroupHorizontally:
            selectInOrder({f.vm1, f.vm2});
            w->centerHorizontally();
            break;
        case EqualizeSize:
        case AlignTop:
        case AlignBottom:
        case AlignLeft:
        case AlignRight:
            // Five changes share this pair. The two have to differ in size and in each edge, since
            // an alignment that moves nothing fails the "nothing changed" check.
            selectInOrder({f.transom, s.free});
            if (change == EqualizeSize)
                w->equalizeSize();
            else if (change == AlignTop)
                w->alignTops();
            else if (change == AlignBottom)
                w->alignBottoms();
            else if (change == AlignLeft)
                w->alignLefts();
            else
                w->alignRights();
            break;
        case EqualizeSpaces:
            selectInOrder({f.vm1});
            w->equalizeSpace();
            break;
        case AddMeasurement:
            selectInOrder({f.vm1, f.vm2});
            answers.queue(answerHorizontalCentres);
            w->addMeasurement();
            break;
        case ForceDistance:
            selectInOrder({f.vm2, f.jambL});
            answers.queue(answerFrameSize1200);
            w->forceDistance();
            break;
        case ChangeRunThru:
            selectInOrder({f.vm1});
            w->changeRunThru();
            break;
        case Join2Items:
            // `loose` starts at x 1500 and is 400 long, so its right end is at x 1900, touching
            // jambR without being joined to it yet.
            selectInOrder({f.jambR, s.loose});
            w->connect2Items();
            break;
        case UnJoin2Items:
            selectInOrder({f.transom, f.vm2});
            w->disconnect2Items();
            break;
        case IncreaseFont:
            w->increaseFontSize();
            break;
        case DecreaseFont:
            w->decreaseFontSize();
            break;
        case FrameCount:
            w->changeCount(3);
            QCOMPARE(w->count(), 3);
            break;
        case WindowProperties: {
            // The hook stands in for the dialog and sets two properties, notes and rain; both
            // together must make one step, not two.
            Window::setPropertiesDialog([](Window *window) {
                window->setNotes(QStringLiteral("check the sill"));
                window->setRain(true);
            });
            bool shown = false;
            // The caller owns the menu that buildCanvasMenu() returns, so the unique_ptr deletes
            // it.
            const std::unique_ptr<QMenu> menu(w->buildCanvasMenu(0, nullptr));
            for (QAction *action : menu->actions()) {
                if (action->text() == QLatin1String("Properties...")) {
                    action->trigger();
                    shown = true;
                }
            }
            // Without this flag a missing entry would show up only as "nothing changed", which
            // does not tell the cause.
            QVERIFY(shown);
            break;
        }
        }
        settle();
        w->clearSelection();
        const QString changed = w->toXml();
        // Lane data is left out on both sides, so a difference in lanes alone does not pass for a
        // change.
        QVERIFY2(withoutLanes(changed) != withoutLanes(before), "nothing changed");
        // With 3 steps before, both must now be 4. A change that pushes two commands gives 5, and
        // one merged into the earlier step leaves 3. Checking count() too shows that no undone
        // command is left waiting for redo.
        QCOMPARE(stack->index(), steps + 1);
        QCOMPARE(stack->count(), steps + 1);

        stack->undo();
        settle();
        QCOMPARE(stack->index(), steps);
        const QString undone = w->toXml();
        // Whole, by lines, so that a difference shows where it is.
        QCOMPARE(undone.split('\n'), before.split('\n'));
    }
};

FRAMOR_TEST_MAIN(UserStepsTest)
#include "tst_usersteps.moc"
