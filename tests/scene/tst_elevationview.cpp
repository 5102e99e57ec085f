/*
 * Drives a shown ElevationView with synthetic drags and mouse events and checks what its Window
 * then holds: items, undo commands, snapshots, selection and pens. Each test, and each row of a
 * data table, gets a new view at a known scale from init, and cleanup takes it away again. The
 * tests think in scene millimetres, and at() turns these into the pixels the events need. The
 * kinds and drop steps of ItemFactory and the random source of FrameItem are shared by the whole
 * program and outlive the view, so whatever a test changes there has to be put back before the
 * next one runs.
 */
#include "infills/Label.h"
#include "scene/ElevationView.h"
#include "scene/FrameItem.h"
#include "scene/ItemFactory.h"
#include "scene/Window.h"
#include "scene/commands/AddItem_Command.h"
#include "tests/support/TestItem.h"
#include "tests/support/TestMain.h"
#include "tests/support/ViewDrag.h"

#include <QMimeData>
#include <QUndoStack>

#include <memory>

namespace {

const QString labelClass = QStringLiteral("Label");

// The program's own label kind, registered again after a test took it away.
void registerLabel()
{
    // Both init and cleanup call this, so it also runs while the kind is still registered;
    // registering the same name twice has to work.
    ItemFactory::registerKind(labelClass, [](Window *w) { return new Label(nullptr, w); });
}

// A press on empty canvas is left to the widgets behind the view; Qt Test warns about that.
void expectPressOnEmptyCanvas()
{
    // An expected message that never arrives fails the test too, so this is called once before
    // each press that lands on empty canvas, and not for other presses.
    QTest::ignoreMessage(QtWarningMsg,
                         "Mouse event \"MousePress\" not accepted by receiving widget");
}

QList<FrameItem *> frameItems(Window *window)
{
    // The order is that of QGraphicsScene::items(), topmost first, not the order of adding. Tests
    // that need a certain item must therefore look for it by pointer or name.
    QList<FrameItem *> found;
    for (QGraphicsItem *item : window->items()) {
        if (auto *frameItem = dynamic_cast<FrameItem *>(item))
            found.append(frameItem);
    }
    return found;
}

} // namespace

using FramorTest::sendDrag;

class ElevationViewTest : public QObject
{
    Q_OBJECT

private:
    // Rebuilt for every row. The view owns its window, and the window its items, so resetting this
    // pointer also ends the items the tests create with a bare new.
    std::unique_ptr<ElevationView> m_view;

    Window *window() const { return m_view->window(); }
    // The result is in whole pixels. At 0.1 pixel per millimetre one pixel covers 10 mm, so
    // mapping back with mapToScene need not give exactly the point that went in.
    QPoint at(QPointF scenePos) const { return m_view->mapFromScene(scenePos); }

private Q_SLOTS:
    void init()
    {
        registerLabel();
        m_view = std::make_unique<ElevationView>();
        m_view->resize(800, 600);
        // A fixed scene rectangle keeps the mapping still while items are added.
        window()->setSceneRect(0, 0, 8000, 6000);
        // The scale factor is (position + 25) / 1500, here 150 / 1500 = 0.1. The 8000 by 6000
        // scene thus takes 800 by 600 pixels, the size of the view, and the points used below lie
        // inside it.
        m_view->setScale(125); // 0.1 pixel per millimetre
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void cleanup()
    {
        // Qt Test calls cleanup after a failed check as well, so the steps here cannot be skipped
        // by a test that returns early. The random source may hold a reference to a local list of
        // the test that set it, which is gone by now.
        m_view.reset();
        registerLabel();
        FrameItem::setRandomSource({});
    }

    void zoomRoundTrip_data()
    {
        QTest::addColumn<int>("position");
        // The position is recovered from a floating-point factor: 24 gives 49 / 1500 = 0.03266...,
        // which has no exact double. A conversion back that cut off instead of rounding could land
        // on 23, and the integer comparison would show it.
        for (int n : {1, 2, 24, 100, 999})
            QTest::addRow("%d", n) << n;
    }

    void zoomRoundTrip()
    {
        QFETCH(int, position);
        m_view->setScale(position);
        QCOMPARE(m_view->transform().m11(), (position + 25) / 1500.0);
        QCOMPARE(m_view->transform().m22(), (position + 25) / 1500.0);
        QCOMPARE(m_view->scaleValue(), position);
    }

    void freshViewAndItsWindow()
    {
        // A view of its own, because init has already moved m_view away from the starting scale.
        // Position 200 gives (200 + 25) / 1500 = 0.15.
        ElevationView view;
        QCOMPARE(view.transform().m11(), 0.15);
        QCOMPARE(view.scaleValue(), 200);
        QVERIFY(view.acceptDrops());
        QCOMPARE(view.window()->elevation(), &view);
        QCOMPARE(view.window()->views(), QList<QGraphicsView *>{&view});
    }

    void viewDeletesItsWindow()
    {
        auto *view = new ElevationView;
        // QPointer turns null when the window is destroyed, so it can be asked after the delete.
        // The item is there so that the window goes with something in it.
        QPointer<Window> scene = view->window();
        new TestItem(scene);
        delete view;
        QVERIFY(scene.isNull());
    }

    void resetSizeFitsTheItems()
    {
        // The window is still empty here, and a fit to an empty rectangle has no usable scale, so
        // resetSize has to leave the transform alone.
        const QTransform before = m_view->transform();
        m_view->resetSize();
        QCOMPARE(m_view->transform(), before); // nothing to fit

        auto *item = new TestItem(window());
        item->setSize(1000, 1000);
        item->setPos(3000, 2000);
        m_view->resetSize();
        QVERIFY(window()->sceneRect() != QRectF(0, 0, 8000, 6000)); // automatic again
        const QRect shown = m_view->mapFromScene(item->sceneBoundingRect()).boundingRect();
        const QRect viewport = m_view->viewport()->rect();
        QVERIFY2(viewport.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                          .arg(shown.x())
                                                          .arg(shown.y())
                                                          .arg(shown.width())
                                                          .arg(shown.height())));
        // The item fills about 1/1.3 of the tighter side of the viewport.
        const int side = qMin(viewport.width(), viewport.height());
        // The item is square, so the shorter side of the viewport decides: a side of 598 pixels
        // would give a height of 598 / 1.3 = 460. The margin of 6 pixels takes up the rounding to
        // whole pixels.
        QVERIFY(qAbs(shown.height() - side / 1.3) < 6);
    }

    void dragMove_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one part") << "Glass" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("horizontal mullion") << "HMullions,X" << true;
        QTest::newRow("extras label") << "Extras,Label" << true;
        // Acceptance while dragging promises no item: a three-part text passes here, yet the drop
        // of one in dropThatMakesNothing adds nothing.
        QTest::newRow("three parts") << "VMullions,V,extra" << true;
        // The window has no items in this test, so there is no opening for glass, vents or doors
        // to go into. Members and labels need none.
        QTest::newRow("glass without an opening") << "Glass,G" << false;
        QTest::newRow("vent without an opening") << "Vents,V" << false;
        QTest::newRow("door without an opening") << "Doors,D" << false;
    }

    void dragMove()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(sendDrag(m_view.get(), text, at({4000, 3000}), false), accepted);
    }

    void dropMakesOneItemWithItsCommand()
    {
        // The first number drawn names an item that exists: the drop must pick another name.
        QList<quint32> draws{7, 7, 9};
        // The 7 comes twice so that the second draw repeats a number already used. Once the list
        // is empty every draw gives 11, since takeFirst must not be called on an empty list.
        FrameItem::setRandomSource([&draws] { return draws.isEmpty() ? 11 : draws.takeFirst(); });
        auto *existing = new Label(nullptr, window());
        existing->setNAME(QString());
        existing->setPos(100, 100);

        const int snapshots = window()->snapshots().size();
        const QPointF scenePos(4000, 3000);
        // The events carry this pixel and not scenePos, so the item and the command are compared
        // with mapToScene(pos), which includes the rounding.
        const QPoint pos = at(scenePos);
        QVERIFY(sendDrag(m_view.get(), QStringLiteral("Extras,Label"), pos, true));

        const QList<FrameItem *> items = frameItems(window());
        QCOMPARE(items.size(), 2);
        // The stacking order of the two labels is not part of this test, so the new one is found
        // as the one that is not existing.
        FrameItem *made = items.at(0) == existing ? items.at(1) : items.at(0);
        QCOMPARE(made->className(), labelClass);
        QCOMPARE(made->pos(), m_view->mapToScene(pos));
        QVERIFY(made->objectName().startsWith(labelClass));
        QVERIFY(made->objectName() != existing->objectName());
        QCOMPARE(window()->snapshots().size(), snapshots + 1);
        QCOMPARE(window()->undoStack()->count(), 1);
        const auto *command =
            dynamic_cast<const AddItem_Command *>(window()->undoStack()->command(0));
        // QVERIFY leaves the test when the cast gave null, which keeps the lines below from
        // reading through a null pointer.
        QVERIFY(command);
        QCOMPARE(command->text(), QStringLiteral("Add Item"));
        QCOMPARE(command->itemName(), made->objectName());
        QCOMPARE(command->type(), QStringLiteral("Extras"));
        QCOMPARE(command->detail(), QStringLiteral("Label"));
        QCOMPARE(command->position(), m_view->mapToScene(pos));
        QCOMPARE(m_view->lastDrop(), (QStringList{"Extras", "Label"}));
    }

    void dropThatMakesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("registered");
        // The palette text is the valid one from the test above; what fails is the factory, which
        // no longer knows the class. The other rows keep the class and fail on the text.
        QTest::newRow("class not registered") << "Extras,Label" << false;
        QTest::newRow("unknown extra") << "Extras,Arrow" << true;
        QTest::newRow("unknown palette") << "Nothing,X" << true;
        QTest::newRow("three parts") << "Extras,Label,x" << true;
        QTest::newRow("one part") << "Extras" << true;
    }

    void dropThatMakesNothing()
    {
        QFETCH(QString, text);
        QFETCH(bool, registered);
        if (!registered)
            ItemFactory::unregisterKind(labelClass);
        const int snapshots = window()->snapshots().size();
        sendDrag(m_view.get(), text, at({4000, 3000}), true);
        QVERIFY(frameItems(window()).isEmpty());
        QCOMPARE(window()->snapshots().size(), snapshots);
        QCOMPARE(window()->undoStack()->count(), 0);
        // The text is remembered even though nothing was made, split at the commas, so a single
        // part gives a list of one. A later Ctrl click works from this list.
        QCOMPARE(m_view->lastDrop(), text.split(QLatin1Char(',')));
    }

    void paletteEntryGoesToItsDropStep_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("step");
        QTest::newRow("transom") << "HMullions"
                                 << "T"
                                 << "HMullion";
        QTest::newRow("head") << "Head"
                              << "H"
                              << "HMullion";
        QTest::newRow("sill") << "Sill"
                              << "S"
                              << "HMullion";
        QTest::newRow("mullion") << "VMullions"
                                 << "M"
                                 << "VMullion";
        QTest::newRow("jamb") << "Jamb"
                              << "J"
                              << "VMullion";
        // A type may name two palettes. This row and "glass before door" fix which wins: a member
        // comes before glass, and glass before a door.
        QTest::newRow("member before glass") << "Jamb Glass"
                                             << "J"
                                             << "VMullion";
        QTest::newRow("glass") << "Glass"
                               << "G"
                               << "Glass";
        QTest::newRow("vent") << "Vents"
                              << "V"
                              << "Glass";
        QTest::newRow("glass before door") << "Glass Doors"
                                           << "G"
                                           << "Glass";
        QTest::newRow("door") << "Doors"
                              << "D"
                              << "Door";
        QTest::newRow("horizontal grid line") << "Extras"
                                              << "Horizontal Grid Line"
                                              << "HGridLine";
        QTest::newRow("vertical grid line") << "Extras"
                                            << "Vertical Grid Line"
                                            << "VGridLine";
        QTest::newRow("label") << "Extras"
                               << "Label"
                               << "Label";
    }

    void paletteEntryGoesToItsDropStep()
    {
        QFETCH(QString, type);
        QFETCH(QString, detail);
        QFETCH(QString, step);
        const ItemFactory::DropStep *real = ItemFactory::dropStep(step);
        QVERIFY(real);
        const ItemFactory::DropStep saved = *real;
        QStringList calls;
        ItemFactory::registerDropStep(
            step,
            {[&calls, step](Window *, const QString &t, const QString &d, QPointF p) {
                 calls << QStringLiteral("%1 %2 %3 %4,%5").arg(step, t, d).arg(p.x()).arg(p.y());
                 return nullptr;
             },
             {},
             {}});
        QVERIFY(!m_view->createNewItem(type, detail, QPointF(40, 30)));
        ItemFactory::registerDropStep(step, saved);
        QCOMPARE(calls, QStringList{QStringLiteral("%1 %2 %3 40,30").arg(step, type, detail)});
    }

    void dropStepThatRecordsAndJudgesItself()
    {
        const ItemFactory::DropStep saved = *ItemFactory::dropStep(QStringLiteral("Door"));
        QList<QPointF> judged;
        // The three functions are the plain maker, the maker that records its own undo step, and
        // the judge of a drag. The plain one returns null here, so an item in the window can only
        // have come from the second.
        ItemFactory::registerDropStep(
            QStringLiteral("Door"),
            {[](Window *, const QString &, const QString &, QPointF) { return nullptr; },
             [](Window *w, const QString &, const QString &, QPointF p) -> FrameItem * {
                 auto *item = new TestItem(w);
                 item->setPos(p);
                 return item;
             },
             [&judged](Window *, const QString &palette, QPointF p) {
                 // With the real step "Doors,D" is refused in an empty window, as dragMove shows,
                 // so acceptance here comes from this judge.
                 judged << p;
                 return palette == QLatin1String("Doors");
             }});
        const QPointF scenePos(4000, 3000);
        const bool accepted =
            sendDrag(m_view.get(), QStringLiteral("Doors,D"), at(scenePos), false);
        const bool dropped = sendDrag(m_view.get(), QStringLiteral("Doors,D"), at(scenePos), true);
        // Put back before the checks, because a failing check returns at once and would leave a
        // step behind that refers to the local list judged.
        ItemFactory::registerDropStep(QStringLiteral("Door"), saved);
        QVERIFY(accepted);
        QVERIFY(dropped);
        // Two drags were sent but the list holds one point: the judge is asked once in all, with
        // the scene position of the pixel.
        QCOMPARE(judged, QList<QPointF>{m_view->mapToScene(at(scenePos))});
        // The step's own record stands: the view adds no "Add Item".
        QCOMPARE(frameItems(window()).size(), 1);
        QCOMPARE(window()->undoStack()->count(), 0);
    }

    void ctrlClickRepeatsTheLastDrop_data()
    {
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("band");
        QTest::addColumn<bool>("repeated");
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("ctrl click") << "Extras,Label" << ctrl << false << true;
        // The drop itself makes nothing, but the click repeats only its first two parts, "Extras"
        // and "Label", and so does make a label.
        QTest::newRow("after a three-part drop") << "Extras,Label,x" << ctrl << false << true;
        // Ctrl has to be the only modifier held; Shift added to it stops the repeat.
        QTest::newRow("ctrl shift click")
            << "Extras,Label" << int(ctrl | Qt::ShiftModifier) << false << false;
        QTest::newRow("plain click") << "Extras,Label" << int(Qt::NoModifier) << false << false;
        QTest::newRow("ctrl rubber band") << "Extras,Label" << ctrl << true << false;
    }

    void ctrlClickRepeatsTheLastDrop()
    {
        QFETCH(QString, dropped);
        QFETCH(int, modifiers);
        QFETCH(bool, band);
        QFETCH(bool, repeated);
        sendDrag(m_view.get(), dropped, at({1000, 1000}), true);
        // Counted after the drop, since the rows differ: "Extras,Label" leaves one item and one
        // command, "Extras,Label,x" leaves none.
        const int before = frameItems(window()).size();
        const int commands = window()->undoStack()->count();

        const auto mods = Qt::KeyboardModifiers(modifiers);
        const QPointF scenePos(5000, 4000);
        const QPoint pos = at(scenePos);
        expectPressOnEmptyCanvas();
        if (band) {
            QTest::mousePress(m_view->viewport(), Qt::LeftButton, mods, pos);
            QTest::mouseMove(m_view->viewport(), pos + QPoint(40, 40));
            // The release is 40 pixels away from the press in both directions, so this is a rubber
            // band and no click, and Ctrl must not repeat the drop.
            QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, mods, pos + QPoint(40, 40));
        } else {
            QTest::mouseClick(m_view->viewport(), Qt::LeftButton, mods, pos);
        }

        const QList<FrameItem *> items = frameItems(window());
        QCOMPARE(items.size(), before + (repeated ? 1 : 0));
        QCOMPARE(window()->undoStack()->count(), commands + (repeated ? 1 : 0));
        if (repeated) {
            // Undo indices start at 0, so the old count is the index of the command the click
            // pushed.
            const auto *command =
                dynamic_cast<const AddItem_Command *>(window()->undoStack()->command(commands));
            QVERIFY(command);
            FrameItem *made = findItemByName(command->itemName(), window()->items());
            QVERIFY(made);
            QCOMPARE(made->pos(), m_view->mapToScene(pos));
            QCOMPARE(command->detail(), QStringLiteral("Label"));
        }
    }

    void rubberBandKeepsTheRedItemRed()
    {
        auto *red = new TestItem(window());
        red->setSize(400, 400);
        red->setPos(500, 500);
        auto *inside = new TestItem(window());
        inside->setSize(300, 300);
        inside->setPos(2000, 2000);
        auto *partly = new TestItem(window());
        partly->setSize(600, 300);
        partly->setPos(3000, 2000);
        red->setSelected(true);
        QCOMPARE(window()->redItem(), red);

        // The band covers x 1800 to 3300 and y 1800 to 2500. It holds inside (2000 to 2300) whole,
        // cuts partly (3000 to 3600) at 3300 and misses red (500 to 900).
        const QPoint from = at({1800, 1800});
        const QPoint to = at({3300, 2500});
        expectPressOnEmptyCanvas();
        QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(m_view->viewport(), (from + to) / 2);
        QTest::mouseMove(m_view->viewport(), to);
        // Must be asked between press and release: the window counts as dragging only while the
        // band is open.
        QVERIFY(window()->dragging());
        QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, to);

        QVERIFY(!window()->dragging());
        QCOMPARE(window()->redItem(), red);
        // A plain rubber band in Qt replaces the selection, and red lies outside this one, so it
        // stays selected only because the view sees to it.
        QVERIFY(red->isSelected());
        QCOMPARE(red->pen().color(), redPen().color());
        QVERIFY(inside->isSelected());
        QCOMPARE(inside->pen().color(), bluePen().color());
        // The band selects what it contains, not what it touches.
        QVERIFY(!partly->isSelected());
        QCOMPARE(partly->pen().color(), blackPen().color());
    }

    void rubberBandWithoutARedItem()
    {
        auto *first = new TestItem(window());
        first->setSize(300, 300);
        first->setPos(2000, 2000);
        auto *second = new TestItem(window());
        second->setSize(300, 300);
        second->setPos(2500, 2000);

        const QPoint from = at({1800, 1800});
        const QPoint to = at({3300, 2500});
        expectPressOnEmptyCanvas();
        QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(m_view->viewport(), to);
        QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, to);

        // Reselected after the band: one of them red, the other blue.
        QVERIFY(first->isSelected() && second->isSelected());
        // Which of the two turns red is left open; the rule is that exactly one does and the other
        // is blue.
        QVERIFY(window()->redItem() == first || window()->redItem() == second);
        auto *blue = window()->redItem() == first ? second : first;
        QCOMPARE(blue->pen().color(), bluePen().color());
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the moc file has to be included below
// it for the test to link.
FRAMOR_TEST_MAIN(ElevationViewTest)
#include "tst_elevationview.moc"
