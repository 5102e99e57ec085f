/*
 * Checks that a window's undo stack takes back and repeats the changes made to its items. A test
 * fills a window, changes it by a drag, a recorded edit, a deletion or a pushed command, and steps
 * through the stack. The window's XML, taken between the changes, is the main measure: after an
 * undo or redo it must equal the text taken at that point before. Items are found by name, and
 * removed ones go only when their deferred deletion is carried out, so settle() comes before the
 * XML is compared after a removal.
 */
#include "tests/support/SceneMouse.h"
#include "tests/support/TestItem.h"
#include "tests/support/TestMain.h"

#include "scene/Window.h"
#include "scene/commands/AddItem_Command.h"
#include "scene/commands/AlterItem_Command.h"

#include <QUndoStack>

using FramorTest::sendMouse;

namespace {

// Puts the item in directly, with no undo step, so a test starts with an empty stack. The name is
// what findItemByName() looks for later.
TestItem *addItem(Window *window, QRectF geometry, const QString &name)
{
    auto *item = new TestItem(window);
    item->setSize(geometry.width(), geometry.height());
    item->setPos(geometry.topLeft());
    item->setNAME(name);
    return item;
}

// A press on the item, a move made while the mouse is down, and the release.
void dragBy(Window *window, const QString &name, QPointF offset)
{
    // Found by name each time, since an undo or redo may have put another object in the item's
    // place. A failed check leaves only this function; the test that called it goes on, marked as
    // failed.
    FrameItem *item = findItemByName(name, window->items());
    QVERIFY(item);
    const QPointF at = item->sceneBoundingRect().center();
    sendMouse(window, QEvent::GraphicsSceneMousePress, at);
    // The move has to fall between press and release: a drag is recorded by what changed from one
    // to the other. The release is sent at the shifted point, so the mouse is still over the item.
    item->setPos(item->pos() + offset);
    sendMouse(window, QEvent::GraphicsSceneMouseRelease, at + offset);
}

// Objects given to deleteLater() go only when their event is handled, and no event loop runs
// between a test's lines. The null receiver means the events of all objects.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Each test makes windows of its own, and with them new undo stacks; only the registered item kind
// is shared.
class UndoTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestItem::registerKind(); }

    // A press and release without a move must leave the stack empty, or each click would become a
    // step. The move by (25, 5) then gives exactly one.
    void pressAndReleaseRecordChangesOnly()
    {
        Window window;
        addItem(&window, QRectF(0, 0, 100, 100), "I");
        const QString before = window.toXml();
        dragBy(&window, "I", QPointF(0, 0));
        QCOMPARE(window.undoStack()->count(), 0);
        QCOMPARE(window.toXml(), before);
        dragBy(&window, "I", QPointF(25, 5));
        QCOMPARE(window.undoStack()->count(), 1);
        QCOMPARE(window.undoStack()->text(0), QString("Alter Item Command"));
        QVERIFY(window.toXml() != before);
    }

    // An edit recorded for one item is one step when it changed the item's XML, none otherwise.
    void recordPushesChangesOnly_data()
    {
        // The text picks what the edit does, by its start and its end: "move and back" starts with
        // "move" and so moves first, and "same note" ends with "note".
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("inWindow");
        QTest::addColumn<bool>("pushed");
        QTest::newRow("moved") << "move" << true << true;
        QTest::newRow("moved and back") << "move and back" << true << false;
        QTest::newRow("property") << "note" << true << true;
        QTest::newRow("property to its value") << "same note" << true << false;
        QTest::newRow("nothing") << "" << true << false;
        // Without a window there is no stack to push to: the edit is still made, but record()
        // returns false.
        QTest::newRow("moved, no window given") << "move" << false << false;
    }
    void recordPushesChangesOnly()
    {
        QFETCH(QString, edit);
        QFETCH(bool, inWindow);
        QFETCH(bool, pushed);
        Window window;
        TestItem *item = addItem(&window, QRectF(0, 0, 100, 100), "I");
        // Set before the first XML is taken, so that setting "first" again in the edit is no
        // change.
        item->setNote("first");
        const QString s0 = window.toXml();
        bool ran = false;
        const bool result = AlterItem_Command::record(inWindow ? &window : nullptr, item, [&] {
            ran = true;
            if (edit.startsWith("move"))
                item->setPos(30.5, -2);
            // Back at (0, 0), where the item was made, so its XML is the same before and after the
            // edit.
            if (edit == "move and back")
                item->setPos(0, 0);
            if (edit.endsWith("note"))
                item->setNote(edit == "note" ? "second" : "first");
        });
        // The edit has to run whether or not a step comes of it.
        QVERIFY(ran);
        QCOMPARE(result, pushed);
        QUndoStack *stack = window.undoStack();
        QCOMPARE(stack->count(), pushed ? 1 : 0);
        const QString s1 = window.toXml();
        if (!pushed)
            return;
        QCOMPARE(stack->text(0), QString("Alter Item Command"));
        stack->undo();
        QCOMPARE(window.toXml(), s0);
        stack->redo();
        QCOMPARE(window.toXml(), s1);
    }

    // An item's step takes back only the fields it changed: what changed on the item since
    // without a step of its own stays, on undo and on redo.
    void alterTakesBackItsOwnChangeOnly_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("later");
        // Three edits by four later changes, less the three pairs of the same kind, make nine
        // rows. In a pair of the same kind both would change the same field, and the rule is about
        // different ones.
        for (const char *edit : {"move", "note", "size"}) {
            for (const char *later : {"move", "note", "size", "neighbour"}) {
                if (qstrcmp(edit, later) != 0)
                    QTest::addRow("%s, then %s", edit, later) << edit << later;
            }
        }
    }
    // For "move, then note" the undo must give position (0, 0) with the note "third", and the redo
    // (12.5, -3) with "third" still there. A step that put back the item's whole old state would
    // bring back the note "first".
    void alterTakesBackItsOwnChangeOnly()
    {
        QFETCH(QString, edit);
        QFETCH(QString, later);
        // The edit's value, or the later one.
        const auto change = [](Window *window, const QString &what, bool again) {
            // Looked up in the window passed in, since the same changes are made in the tested
            // window and in those built for comparison. The cast holds because made() adds a
            // TestItem by this name.
            auto *item = static_cast<TestItem *>(findItemByName("I", window->items()));
            if (what == "move")
                item->setPos(again ? QPointF(30, 40) : QPointF(12.5, -3));
            else if (what == "note")
                item->setNote(again ? "third" : "second");
            else if (what == "size")
                item->setSize(again ? 80 : 120, 90);
            else
                item->setNeighbour(findItemByName("Other", window->items()));
        };
        const auto made = [&](Window *window) {
            addItem(window, QRectF(0, 0, 100, 100), "I")->setNote("first");
            addItem(window, QRectF(500, 0, 10, 10), "Other");
        };
        // The window the later change alone, or the edit and then it, would have made.
        const auto expected = [&](bool edited) {
            // Built from nothing, without any undo step, so the expected XML does not rest on the
            // command under test.
            Window window;
            made(&window);
            if (edited)
                change(&window, edit, false);
            change(&window, later, true);
            return window.toXml();
        };
        Window window;
        made(&window);
        FrameItem *item = findItemByName("I", window.items());
        QVERIFY(AlterItem_Command::record(&window, item, [&] { change(&window, edit, false); }));
        change(&window, later, true); // no step of its own
        QUndoStack *stack = window.undoStack();
        QCOMPARE(stack->count(), 1);
        stack->undo();
        QCOMPARE(window.toXml(), expected(false));
        stack->redo();
        QCOMPARE(window.toXml(), expected(true));
    }

    // The second undo shows that a redo leaves the step fit to be undone again.
    void alterUndoRedoUndo()
    {
        Window window;
        addItem(&window, QRectF(0, 0, 100, 100), "I");
        const QString s0 = window.toXml();
        // 40.0625 is 40 and 1/16, exact in binary, so the position can be compared without a
        // rounding error from the sum.
        dragBy(&window, "I", QPointF(40.0625, -3));
        const QString s1 = window.toXml();
        QUndoStack *stack = window.undoStack();
        stack->undo();
        QCOMPARE(window.toXml(), s0);
        stack->redo();
        QCOMPARE(window.toXml(), s1);
        stack->undo();
        QCOMPARE(window.toXml(), s0);
    }

    // Two steps on one item, the move and then the deletion, are undone in turn and redone. The
    // older step has to work on the item that the undone deletion brought back.
    void deleteUndoRedo()
    {
        Window window;
        addItem(&window, QRectF(0, 0, 100, 100), "I");
        addItem(&window, QRectF(500, 0, 10, 10), "Other");
        const QString s0 = window.toXml();
        dragBy(&window, "I", QPointF(10, 10));
        const QString s1 = window.toXml();
        findItemByName("I", window.items())->deleteIt();
        // The item must really be gone before the XML is taken as the deleted state.
        settle();
        const QString s2 = window.toXml();
        // Looks for an XML element whose whole text is the name "I".
        QVERIFY(!s2.contains(">I<"));
        QUndoStack *stack = window.undoStack();
        QCOMPARE(stack->count(), 2);
        QCOMPARE(stack->text(1), QString("Delete Item"));

        stack->undo(); // the item comes back with its old name
        QCOMPARE(window.toXml(), s1);
        stack->undo(); // so the older alter finds it
        QCOMPARE(window.toXml(), s0);
        stack->redo();
        QCOMPARE(window.toXml(), s1);
        stack->redo(); // deleted again
        settle();
        QCOMPARE(window.toXml(), s2);
        // Undo and redo only move along the stack; deleting again by redo must not push another
        // step.
        QCOMPARE(stack->count(), 2);
    }

    void addUndoRedo()
    {
        Window window;
        addItem(&window, QRectF(500, 0, 10, 10), "Other");
        const QString without = window.toXml();
        TestItem *added = addItem(&window, QRectF(20, 30, 40, 50), "New1");
        // The item is already in the window when the command comes, and QUndoStack::push() calls
        // redo() at once, so that first redo must not leave a second item behind.
        window.undoStack()->push(
            new AddItem_Command(&window, added->objectName(), "Extras", "Label", QPointF(20, 30)));
        const QString with = window.toXml();
        QCOMPARE(window.undoStack()->count(), 1);

        window.undoStack()->undo();
        settle();
        QCOMPARE(window.toXml(), without);
        QCOMPARE(window.undoStack()->count(), 1); // no "Delete Item" pushed from the undo
        QVERIFY(window.undoStack()->canRedo());

        window.undoStack()->redo();
        QCOMPARE(window.toXml(), with);
        // This undo must find the item that the redo made. The first undo took the original away,
        // so the pointer from addItem() is not used again.
        window.undoStack()->undo();
        settle();
        QCOMPARE(window.toXml(), without);
    }

    // Two steps on different items: redoing the first must bring A back so that the window equals
    // the state before the move, and the second must then still find B.
    void addThenAlterAnotherThenUndoTwiceRedoTwice()
    {
        Window window;
        addItem(&window, QRectF(500, 0, 10, 10), "B");
        const QString s0 = window.toXml();
        TestItem *a = addItem(&window, QRectF(0, 0, 10, 10), "A");
        window.undoStack()->push(
            new AddItem_Command(&window, a->objectName(), "Extras", "Label", QPointF()));
        const QString s1 = window.toXml();
        dragBy(&window, "B", QPointF(7, 0));
        const QString s2 = window.toXml();
        QUndoStack *stack = window.undoStack();
        stack->undo();
        QCOMPARE(window.toXml(), s1);
        stack->undo();
        settle();
        QCOMPARE(window.toXml(), s0);
        stack->redo();
        QCOMPARE(window.toXml(), s1);
        stack->redo();
        QCOMPARE(window.toXml(), s2);
    }

    // The item is taken away by deleteInternally() and not by deleteIt(), so the move is the step
    // that undo meets. With no item of that name left, undo and redo must leave the window as it
    // is.
    void alterOfAGoneItemDoesNothing()
    {
        Window window;
        addItem(&window, QRectF(0, 0, 100, 100), "I");
        dragBy(&window, "I", QPointF(5, 5));
        findItemByName("I", window.items())->deleteInternally();
        settle();
        const QString now = window.toXml();
        window.undoStack()->undo();
        QCOMPARE(window.toXml(), now);
        window.undoStack()->redo();
        QCOMPARE(window.toXml(), now);
    }

    void relinkingTwiceAddsNothing()
    {
        Window window;
        TestItem *a = addItem(&window, QRectF(0, 0, 10, 10), "A");
        TestItem *b = addItem(&window, QRectF(20, 0, 10, 10), "B");
        // Linked before the drag, so the link is the same before and after the recorded step.
        a->setNeighbour(b);
        dragBy(&window, "A", QPointF(1, 0));
        window.undoStack()->undo();
        window.undoStack()->redo();
        window.undoStack()->undo();
        // The list would hold the item twice if an undo or redo linked it again without looking
        // for the link already there.
        QCOMPARE(b->connectedItems(), QList<FrameItem *>{a});
        QCOMPARE(a->neighbour(), b);
    }
};

FRAMOR_TEST_MAIN(UndoTest)
#include "tst_undo.moc"
