/*
 * Crosses a list of window edits with a list of later changes that bypass the undo stack, and
 * checks through the window's XML that undo and redo keep the later change. For each row the test
 * prepares items and a selection, takes a first XML, runs the edit, applies the change and takes a
 * second XML. The first XML, read back and given the same change, is what undo must produce; the
 * second, read back, is what redo must produce. The helpers find items by object name, so they
 * serve both the tested window and the rebuilt one.
 */
#include "tests/members/ArrangeFixture.h"
#include "tests/members/EditCatalogue.h"
#include "tests/members/UserSteps.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/SeededRandom.h"
#include "tests/support/TestMain.h"
#include "tests/support/WindowProbe.h"

#include "infills/Door.h"
#include "infills/Label.h"
#include "members/HGridLine.h"

#include <QAction>
#include <QUndoStack>

#include <memory>

using FramorTest::DialogAnswer;

namespace {

// The edits, each one step of its own: window-wide ones, then those of one item.
enum Edit {
    Connect,
    Disconnect,
    AlignTops,
    AlignBottoms,
    AlignLefts,
    AlignRights,
    EqualizeSize,
    EqualizeSpace,
    CenterGroup,
    ForceDistance,
    RunThrough,
    DeleteSelected,
    AddMeasurement,
    GlassOfInitialHeight,
    AddDoor,
    AddRow,
    // The steps of one item.
    JambSize,
    JambDrag,
    JambArrowKey,
    JambPartType,
    JambLocked,
    GridLabel,
    GridGap,
    GridArrowKey,
    GridLock,
    LabelFont,
    LabelColor,
    LabelBorder,
    LabelDrag,
    LabelTextStep,
};

// Changes made after the edit that are no undo steps of their own.
enum Later { Lock, PartType, Units, TextSize, LabelText, GridFlags };

// The names of the items the later changes change.
struct Names
{
    // Names are kept instead of pointers because undo can rebuild the window's items, and because
    // the same names must also find the matching items in the window read back from XML.
    QString jamb;
    QString label;
    QString grid;
};

// Gives null when the item found is of another type as well as when none is found. change() uses
// the result unchecked, so no edit in the table may remove the jamb, the label or the grid line.
template<typename T>
T *named(Window *window, const QString &name)
{
    return dynamic_cast<T *>(window->findItem(name));
}

// The later change, made without a step of its own (as a neighbour's move or a refit would
// change an item).
void change(Window *window, Later later, const Names &names)
{
    switch (later) {
    case Lock:
        named<Mullion>(window, names.jamb)->setLock(true);
        break;
    case PartType:
        named<Mullion>(window, names.jamb)->changePart("JAMB-2");
        break;
    case Units:
        // Counts as a change only on a window that is metric so far; the test checks that the XML
        // differs afterwards.
        window->setMetric(false);
        break;
    case TextSize:
        // Relative to the present size, so the tested window and the one read back end at the same
        // size only if they had the same size before.
        window->setTextSize(window->fontSize() + 10);
        break;
    case LabelText:
        named<Label>(window, names.label)->setText("North elevation");
        break;
    case GridFlags: {
        auto *grid = named<HGridLine>(window, names.grid);
        grid->setLock();
        grid->setCut();
        grid->setAnchor();
        break;
    }
    }
}

// Whether the later change is still there.
void checkChange(Window *window, Later later, const Names &names)
{
    auto *jamb = named<Mullion>(window, names.jamb);
    // A failing check returns from this helper alone, not from the test that called it. The caller
    // has to ask QTest::currentTestFailed() before it goes on.
    QVERIFY(jamb);
    switch (later) {
    case Lock:
        QVERIFY(jamb->isLocked());
        break;
    case PartType:
        QCOMPARE(jamb->detail(), QString("JAMB-2"));
        // The width is compared too, so a part that kept its new name but lost its new dimensions
        // fails here.
        QCOMPARE(jamb->width(), 60.0);
        break;
    case Units:
        QVERIFY(!window->isMetric());
        QCOMPARE(window->step(), 0.79375);
        break;
    case TextSize:
        // The change adds 10, so 85 means the window stood at 75 and the change was applied once;
        // a second application would give 95.
        QCOMPARE(window->fontSize(), 85.0);
        break;
    case LabelText: {
        // The text is looked for in the XML of the whole window, not on the label named in names.
        const QString xml = window->toXml();
        QVERIFY(xml.contains("<Text>North elevation</Text>"));
        break;
    }
    case GridFlags: {
        auto *grid = named<HGridLine>(window, names.grid);
        QVERIFY(grid);
        QVERIFY(grid->isLocked());
        QVERIFY(grid->isCut());
        QVERIFY(grid->isAnchor());
        break;
    }
    }
}

} // namespace

class EditUndoTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each data row, so each row starts with the catalogue loaded again
    // and the random sequence back at its beginning.
    void init()
    {
        QString error;
        QVERIFY2(loadEditCatalogue(&error), qPrintable(error));
        // The same names in every run: lanes of equal standing are taken in the order of them.
        auto names = std::make_shared<FramorTest::SeededRandom>(1);
        // The lambda holds the generator by shared pointer, which keeps it alive after init()
        // returns for as long as the source is installed.
        FrameItem::setRandomSource([names] { return quint32(names->next()); });
    }
    // The random source is static, so it is reset here or it would outlast the row that set it.
    void cleanup() { FrameItem::setRandomSource({}); }

    // Undo and redo of an edit (window-wide or of one item) change what the edit changed and keep
    // every later change that was no step of its own: undone, the window is the one from before
    // the edit with the later change made on it; redone, it is the one the later change left.
    void laterChangesStay_data()
    {
        QTest::addColumn<int>("edit");
        QTest::addColumn<int>("later");
        // A new edit needs an enumerator, an entry here and a case in the test's second switch.
        // Without that case nothing is pushed and the step count check fails.
        const QList<std::pair<Edit, const char *>> edits{
            {Connect, "connect"},
            {Disconnect, "disconnect"},
            {AlignTops, "align tops"},
            {AlignBottoms, "align bottoms"},
            {AlignLefts, "align lefts"},
            {AlignRights, "align rights"},
            {EqualizeSize, "equalize size"},
            {EqualizeSpace, "equalize space"},
            {CenterGroup, "center group"},
            {ForceDistance, "force distance"},
            {RunThrough, "run through"},
            {DeleteSelected, "delete selected"},
            {AddMeasurement, "add measurement"},
            {GlassOfInitialHeight, "glass of initial height"},
            {AddDoor, "door"},
            {AddRow, "add row"},
            {JambSize, "jamb sized"},
            {JambDrag, "jamb dragged"},
            {JambArrowKey, "jamb moved by a key"},
            {JambPartType, "jamb's part type changed"},
            {JambLocked, "jamb locked"},
            {GridLabel, "grid line labelled"},
            {GridGap, "grid line gap"},
            {GridArrowKey, "grid line moved by a key"},
            {GridLock, "grid line locked"},
            {LabelFont, "label font"},
            {LabelColor, "label colour"},
            {LabelBorder, "label border"},
            {LabelDrag, "label dragged"},
            {LabelTextStep, "label text changed"},
        };
        // A later change of the very field the edit changed leaves nothing to undo; a label's
        // size follows its text and its font, and the later size stands; a lock set since keeps
        // an item where it is.
        const QList<std::pair<Edit, Later>> sameField{
            {JambPartType, PartType},   {JambLocked, Lock},        {GridLock, GridFlags},
            {LabelTextStep, LabelText}, {LabelFont, TextSize},     {LabelFont, LabelText},
            {LabelTextStep, TextSize},  {GridArrowKey, GridFlags}, {JambDrag, Lock},
            {JambArrowKey, Lock},
        };
        const QList<std::pair<Later, const char *>> laters{
            {Lock, "jamb locked"},   {PartType, "jamb part type"}, {Units, "inches"},
            {TextSize, "text size"}, {LabelText, "label text"},    {GridFlags, "grid line flags"},
        };
        for (const auto &edit : edits) {
            for (const auto &later : laters) {
                // 30 edits times 6 later changes make 180 pairs; the 10 listed above drop out and
                // 170 rows remain. "jamb locked" followed by locking the jamb is skipped, for
                // example, while "jamb locked" followed by inches is kept.
                if (sameField.contains({edit.first, later.first}))
                    continue;
                QTest::addRow("%s, %s", edit.second, later.second)
                    << int(edit.first) << int(later.first);
            }
        }
    }
    void laterChangesStay()
    {
        QFETCH(int, edit);
        QFETCH(int, later);
        ArrangeFixture f;
        Window *w = f.window();
        ElevationView *view = f.view.get();
        Names names;
        // The right jamb is also the one the Jamb edits work on, so those rows put the edit and a
        // later lock or part type on one and the same item.
        names.jamb = f.jambR->objectName();
        names.label = view->addItem("Extras", "Label", QPointF(2200, -400))->objectName();
        names.grid =
            view->addItem("Extras", "Horizontal Grid Line", QPointF(0, 2300))->objectName();
        w->clearSelection();
        // An answer has to be queued before the call that opens its dialog, so some are queued
        // while preparing and others just before a menu entry is triggered.
        DialogAnswer answers;

        HMullion *free = nullptr;
        // Preparation only: whatever is added or selected here comes before the step count and the
        // first XML are taken, and so is no part of the edit under test.
        switch (edit) {
        case Connect:
            // A free transom in the right bay whose right edge meets the right jamb.
            free = freeHMullion(w, QPointF(1500, 1400), 400);
            selectInOrder({f.jambR, free});
            break;
        case Disconnect:
            selectInOrder({f.transom, f.vm2});
            break;
        case AlignTops:
        case AlignBottoms:
        case AlignLefts:
        case AlignRights:
        case EqualizeSize:
            // The five cases share this pair, the fixture's transom and a free one 200 long,
            // placed apart from it so that each alignment and the sizing have something to change.
            free = freeHMullion(w, QPointF(2100, 2300), 200);
            selectInOrder({f.transom, free});
            break;
        case EqualizeSpace:
            selectInOrder({f.vm1});
            break;
        case CenterGroup:
            selectInOrder({f.vm1, f.vm2});
            break;
        case ForceDistance:
            selectInOrder({f.vm2, f.jambL});
            answers.queue(answerFrameSize1200);
            break;
        case RunThrough:
            selectInOrder({f.vm1});
            break;
        case DeleteSelected:
            // Three items go at once, yet the deletion must still be a single undo step.
            selectInOrder({f.vm1, f.glass, f.transom});
            break;
        case AddMeasurement:
            selectInOrder({f.vm1, f.vm2});
            answers.queue(answerHorizontalCentres);
            break;
        case AddDoor: {
            // An opening under a head between two mullions, open below.
            VMullion *left = freeVMullion(w, QPointF(2400, 0), 2000);
            freeVMullion(w, QPointF(3400, 0), 2000);
            freeHMullion(w, QPointF(2500, 0), 100)->connect();
            // The mullion's upper end has to be free still after the head is connected, or the
            // opening would not be the one this case is meant to build.
            QCOMPARE(left->upperEnd(), nullptr);
            answers.queue(answerSingleDoor);
            break;
        }
        // The remaining edits place an item or act on one directly and need no selection.
        default:
            break;
        }

        QUndoStack *stack = w->undoStack();
        // Taken after the preparation, since adding the label, the grid line and the free members
        // may have put steps of their own on the stack.
        const int steps = stack->count();
        const QString before = w->toXml();
        switch (edit) {
        case Connect:
            w->connect2Items();
            break;
        case Disconnect:
            w->disconnect2Items();
            break;
        case AlignTops:
            w->alignTops();
            break;
        case AlignBottoms:
            w->alignBottoms();
            break;
        case AlignLefts:
            w->alignLefts();
            break;
        case AlignRights:
            w->alignRights();
            break;
        case EqualizeSize:
            w->equalizeSize();
            break;
        case EqualizeSpace:
            w->equalizeSpace();
            break;
        case CenterGroup:
            w->centerHorizontally();
            break;
        case ForceDistance:
            w->forceDistance();
            break;
        case RunThrough:
            w->changeRunThru();
            break;
        case DeleteSelected:
            w->deleteSelected();
            break;
        case AddMeasurement:
            w->addMeasurement();
            break;
        case GlassOfInitialHeight:
            QVERIFY(view->addItem("Glass", "GL-600", QPointF(950, 500)));
            // The edit reaches beyond the new pane: the transom's top must lie 600 from the head's
            // bottom, so undo has to restore the transom's place as well.
            QCOMPARE(f.transom->top(), f.head->bottom() + 600);
            break;
        case AddDoor:
            // The drop point is midway between the mullions placed at 2400 and 3400. The cast
            // fails both when nothing was added and when the new item is no door.
            QVERIFY(dynamic_cast<Door *>(view->addItem("Doors", "D-1", QPointF(2900, 1500))));
            break;
        case AddRow:
            menuEntry(f.transom, "Add Row")->trigger();
            break;
        case JambSize:
            answers.queue(answerLength(1800));
            menuEntry(f.jambR, "Adjust Size")->trigger();
            break;
        case JambDrag:
            dragBy(f.jambR, QPointF(30, 0));
            break;
        case JambArrowKey:
            pressKey(f.jambR, Qt::Key_Right);
            break;
        case JambPartType:
            menuEntry(f.jambR, "JAMB-2", "Change Part Type")->trigger();
            break;
        case JambLocked:
            menuEntry(f.jambR, "Locked")->trigger();
            break;
        case GridLabel:
            // The asker is static and stands in for the user's input; it is cleared again right
            // after the trigger so that it does not carry over into later rows.
            GridLine::setCaptionAsker([](QPoint, QString *text) {
                *text = QStringLiteral("G1");
                return true;
            });
            menuEntry(named<HGridLine>(w, names.grid), "set Label")->trigger();
            GridLine::setCaptionAsker({});
            break;
        case GridGap:
            answers.queue(answerGap(4));
            menuEntry(named<HGridLine>(w, names.grid), "set Gap")->trigger();
            break;
        case GridArrowKey:
            pressKey(named<HGridLine>(w, names.grid), Qt::Key_Up);
            break;
        case GridLock:
            menuEntry(named<HGridLine>(w, names.grid), "set Lock")->trigger();
            break;
        case LabelFont:
            answers.queue(answerFont);
            menuEntry(named<Label>(w, names.label), "Select Font")->trigger();
            break;
        case LabelColor:
            answers.queue(answerColor);
            menuEntry(named<Label>(w, names.label), "Select Color")->trigger();
            break;
        case LabelBorder:
            menuEntry(named<Label>(w, names.label), "Draw Border")->trigger();
            break;
        case LabelDrag:
            dragBy(named<Label>(w, names.label), QPointF(-40, 25));
            break;
        case LabelTextStep:
            answers.queue(answerLabelText);
            menuEntry(named<Label>(w, names.label), "Change Text")->trigger();
            break;
        }
        settle();
        // Exactly one step: with none there would be nothing to undo, and with two the single undo
        // below would take back only half of the edit.
        QCOMPARE(stack->count(), steps + 1);
        const QString edited = w->toXml();
        // An edit without effect would let the comparisons below pass without proving anything.
        QVERIFY(edited != before);
        w->clearSelection();

        change(w, Later(later), names);
        // Kept as the state that redo has to bring back. It must differ from the edited XML, or
        // the later change would not show in the comparisons.
        const QString changed = w->toXml();
        QVERIFY(changed != edited);
        checkChange(w, Later(later), names);

        // Undone: as if the later change had been made on the window from before the edit.
        stack->undo();
        settle();
        // QUndoStack counts undone steps too, so the number stays the same after undo. One more
        // would mean that the later change had pushed a step.
        QCOMPARE(stack->count(), steps + 1);
        checkChange(w, Later(later), names);
        if (QTest::currentTestFailed())
            return;
        // The later change is made by the same function on the old state, so whatever follows from
        // it, such as a new width from a new part, is in the expected window too.
        std::unique_ptr<ElevationView> expected = FramorTest::readAsUndo(before);
        change(expected->window(), Later(later), names);
        // Compared as lists of lines so that a failure points to the first line that differs
        // instead of showing two whole documents.
        QCOMPARE(w->toXml().split(u'\n'), expected->window()->toXml().split(u'\n'));

        stack->redo();
        settle();
        checkChange(w, Later(later), names);
        if (QTest::currentTestFailed())
            return;
        // The stored XML is read back and written again instead of being compared as it stands, so
        // a difference that comes from reading alone is not taken for a fault of redo.
        QCOMPARE(w->toXml().split(u'\n'),
                 FramorTest::readAsUndo(changed)->window()->toXml().split(u'\n'));
    }
};

FRAMOR_TEST_MAIN(EditUndoTest)
#include "tst_editundo.moc"
