/*
 * Drops a door from the palette into an opening made of two jambs and a head, and checks what the
 * drop leaves behind. A drop runs through a size dialog and, where the jambs' floors differ, a
 * message box, so the answers are queued before the door is dropped. The chosen size then moves
 * the right jamb and the head, the jambs are levelled to one floor, and a vertical measurement may
 * be added. The tests compare these edges, the window's XML and the undo stack. The setup's uneven
 * jambs, 2500 and 2510 long, are what raise the floor question.
 */
#include "tests/support/Catalogue.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/MemberFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"
#include "tests/support/ViewDrag.h"

#include "core/ProgramEnd.h"
#include "infills/Door.h"
#include "infills/VMItem.h"
#include "scene/ElevationView.h"
#include "scene/ItemFactory.h"
#include "scene/Window.h"

#include <QApplication>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <memory>

using FramorTest::DialogAnswer;
using FramorTest::MessageRecorder;

namespace {

// Fills the door size dialog by clicking the named buttons, then accepts it.
DialogAnswer::Answer pressing(const QStringList &buttons)
{
    // The names are captured by value because the answer runs later, when the drop opens its
    // dialog, and by then the caller's list may be gone.
    return [buttons](QDialog *dialog) {
        for (const QString &name : buttons) {
            auto *button = dialog->findChild<QRadioButton *>(name);
            // A name the dialog doesn't have ends it as rejected, so a misspelt button shows up as
            // a cancelled size in the checks and not as a null pointer call.
            if (!button)
                return int(QDialog::Rejected);
            button->click();
        }
        return int(QDialog::Accepted);
    };
}

int rejecting(QDialog *)
{
    return QDialog::Rejected;
}

QList<Door *> doorsOf(Window *window)
{
    QList<Door *> doors;
    for (QGraphicsItem *item : window->items()) {
        // A door already marked for deletion can still be among the scene's items, for instance
        // after an undo, so it must not be counted.
        if (auto *door = dynamic_cast<Door *>(item); door && !door->isScheduledForDeletion())
            doors << door;
    }
    return doors;
}

} // namespace

class DoorPlaceTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ElevationView> m_view;
    // Plain pointers into the window's items, set again by init(). A test in which the members may
    // be made anew has to look them up by name instead.
    VMullion *m_jambL = nullptr;
    VMullion *m_jambR = nullptr;
    HMullion *m_head = nullptr;

    Window *window() const { return m_view->window(); }
    // Drags and clicks are sent in view coordinates, so the result depends on the view's size,
    // scale and centre, which init() must have set first.
    QPoint at(QPointF scenePos) const { return m_view->mapFromScene(scenePos); }
    bool dropDoor()
    {
        return FramorTest::sendDrag(m_view.get(), "Doors,D-1", at({650, 1500}), true);
    }

private Q_SLOTS:
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("doors.sql", &error), qPrintable(error));
        m_view = std::make_unique<ElevationView>();
        m_view->resize(800, 600);
        window()->setSceneRect(-500, -500, 4000, 4000);
        window()->setSeriesName("D100");
        window()->setMetric(true);
        window()->setWindowID("W1");
        m_view->setScale(100);
        m_view->centerOn(1300, 1250);
        m_jambL = makeVMullion(window(), "Jamb", "J-400", QPointF(0, 0), 2500);
        m_jambL->setNAME("JambL");
        // Ten longer than the left jamb, with both tops at 0, so the floors differ (2510 against
        // 2500) and an accepted size leads to the question of which jamb is correct.
        m_jambR = makeVMullion(window(), "Jamb", "J-400", QPointF(1250, 0), 2510);
        m_jambR->setNAME("JambR");
        m_head = makeHMullion(window(), "Head", "H-200", QPointF(100, 0));
        m_head->setNAME("Head");
        m_head->connect();
        // The jambs' own measurements, as a drop or a read gives them.
        m_jambL->createMeasurement();
        m_jambR->createMeasurement();
    }

    void cleanup()
    {
        // The view goes first, with the window's items, and then the program's end is taken back.
        // One test begins that end, and without the reset it would still hold in the next test.
        m_view.reset();
        ProgramEnd::resetForTests();
    }

    void placing_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("equalFloors");
        QTest::addColumn<int>("answer");          // the "Mullions" button pressed; -1: not asked
        QTest::addColumn<QList<double>>("jambs"); // right jamb left, its bottom, left bottom
        QTest::addColumn<double>("headBottom");
        QTest::addColumn<QList<double>>("door"); // width, length, hinge, swing, left leaf
        QTest::addColumn<QString>("doorType");
        QTest::addColumn<int>("measurements");

        // The expected edges follow from the size. The right jamb stands 100 past the door's width
        // (914.4 + 100 = 1014.4), and the head's bottom is the floor less the door's length less
        // 10 (2500 - 2133.6 - 10 = 356.4).
        const QStringList rightIn{"singledoor", "rightHinge", "openin"};
        QTest::newRow("single, right, in; left jamb is right")
            << rightIn << true << false << 0 << QList<double>{1014.4, 2500, 2500} << 356.4
            << QList<double>{914.4, 2133.6, 1, 0, 0} << "Generic" << 1;
        // The other jamb sets the floor here, so both bottoms become 2510 and the head sits 10
        // lower than in the row above: 2510 - 2133.6 - 10 = 366.4.
        QTest::newRow("right jamb is right")
            << rightIn << true << false << 1 << QList<double>{1014.4, 2510, 2510} << 366.4
            << QList<double>{914.4, 2133.6, 1, 0, 0} << "Generic" << 1;
        QTest::newRow("equal floors ask nothing")
            << rightIn << true << true << -1 << QList<double>{1014.4, 2500, 2500} << 356.4
            << QList<double>{914.4, 2133.6, 1, 0, 0} << "Generic" << 1;
        // The door takes the opening's size, so the right jamb stays at 1250 and the head at 50.
        // Only the floor changes: 2500 - 50 - 10 gives the length 2440. Without "openin" pressed
        // the swing is 1.
        QTest::newRow("fill-in moves only the levelled jamb")
            << QStringList{"fillin", "leftHinge"} << true << false << 0
            << QList<double>{1250, 2500, 2500} << 50.0 << QList<double>{1150, 2440, 0, 1, 0}
            << "Generic" << 1;
        // Both leaves together are 1828.8 wide and the left one is half of that, 914.4. The right
        // jamb moves outwards, from 1250 to 1928.8.
        QTest::newRow("standard double, double door")
            << QStringList{"doubledoor", "DoubleHinge"} << true << false << 0
            << QList<double>{1928.8, 2500, 2500} << 356.4
            << QList<double>{1828.8, 2133.6, 2, 1, 914.4} << "Generic" << 1;
        // Cancelling the size is an answer too: the door is still placed, filling the opening as
        // it stands. No floor is asked for, the jambs keep their uneven bottoms, no measurement is
        // added, and the length is reckoned from the right jamb: 2510 - 50 - 10 = 2450.
        QTest::newRow("cancelled")
            << QStringList() << false << false << -1 << QList<double>{1250, 2510, 2500} << 50.0
            << QList<double>{1150, 2450, 2, 1, 0} << "Generic" << 0;
    }
    void placing()
    {
        QFETCH(QStringList, buttons);
        QFETCH(bool, accept);
        QFETCH(bool, equalFloors);
        QFETCH(int, answer);
        QFETCH(QList<double>, jambs);
        QFETCH(double, headBottom);
        QFETCH(QList<double>, door);
        QFETCH(QString, doorType);
        QFETCH(int, measurements);
        // Done before the XML is taken, so that the undo further down is expected to return to the
        // levelled jambs and not to the uneven ones.
        if (equalFloors)
            m_jambR->setLength(2500);
        const QString before = window()->toXml();
        // The measurements present before the drop. Those found later and not in this list are the
        // ones the drop made.
        const QList<Measurement *> had = window()->vMeasurements();

        DialogAnswer dialogs;
        dialogs.queue(accept ? pressing(buttons) : DialogAnswer::Answer(rejecting));
        MessageRecorder boxes;
        if (answer >= 0)
            boxes.queueAnswers({Messages::namedButton(answer)});
        QVERIFY(dropDoor());

        QCOMPARE(dialogs.titles(), QStringList{"DoorSize"});
        if (answer < 0) {
            QVERIFY(boxes.isEmpty());
        } else {
            QCOMPARE(boxes.summary(),
                     QStringList{"warning: Mullions / The Left and Right Jambs have different "
                                 "floor heights\nWhich Mullion is Correct?"});
            QCOMPARE(boxes.last().buttonTexts, (QStringList{"Left", "Right"}));
            // The left jamb is the default, so pressing Enter in the box would level to the left
            // floor.
            QCOMPARE(Messages::namedIndex(boxes.last().defaultButton), 0);
        }
        const QList<Door *> doors = doorsOf(window());
        QCOMPARE(doors.size(), 1);
        Door *d = doors.first();
        QCOMPARE(m_jambR->left(), jambs.at(0));
        QCOMPARE(m_jambR->bottom(), jambs.at(1));
        QCOMPARE(m_jambL->bottom(), jambs.at(2));
        QCOMPARE(m_jambL->left(), 0.0);
        QCOMPARE(m_head->bottom(), headBottom);
        QCOMPARE(d->width(), door.at(0));
        QCOMPARE(d->length(), door.at(1));
        QCOMPARE(d->hinge(), int(door.at(2)));
        QCOMPARE(d->swingDir(), int(door.at(3)));
        QCOMPARE(d->doubleDoorSize(), door.at(4));
        QCOMPARE(d->doorType(), doorType);
        QCOMPARE(d->topItem(), m_head);
        QCOMPARE(d->rightItem(), m_jambR);

        QList<Measurement *> vertical;
        for (Measurement *m : window()->vMeasurements()) {
            if (!had.contains(m))
                vertical << m;
        }
        QCOMPARE(vertical.size(), measurements);
        // The new measurement runs from the head's bottom to the right jamb's bottom, which is the
        // height of the opening.
        if (measurements) {
            QCOMPARE(vertical.first()->firstItem(), m_head);
            QCOMPARE(vertical.first()->firstLocation(), QString("Bottom"));
            QCOMPARE(vertical.first()->secondItem(), m_jambR);
            QCOMPARE(vertical.first()->secondLocation(), QString("Bottom"));
        }

        // One step takes it all back, and brings it again.
        const QString after = window()->toXml();
        // The moved members, the door and its measurement form a single step. The XML after the
        // drop is taken before undoing, as redo has to reproduce it exactly.
        QCOMPARE(window()->undoStack()->count(), 1);
        window()->undoStack()->undo();
        QCOMPARE(window()->toXml(), before);
        QVERIFY(doorsOf(window()).isEmpty());
        window()->undoStack()->redo();
        QCOMPARE(window()->toXml(), after);
        QCOMPARE(doorsOf(window()).size(), 1);
    }

    // A question or dialog of the drop that ends without the user's own answer (a signal, the
    // session's end) is no answer: no door, the members where they were, no step.
    void noAnswerChangesNothing_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("floor question, no button") << "box";
        QTest::newRow("floor question, the real box ended without a button") << "real box";
        QTest::newRow("size dialog, the program ending") << "dialog";
    }
    void noAnswerChangesNothing()
    {
        QFETCH(QString, ending);
        const QString before = window()->toXml();
        DialogAnswer dialogs;
        if (ending == QLatin1String("dialog")) {
            // As its event loop ends on a signal: rejected, with the program's end begun.
            dialogs.queue([](QDialog *) {
                ProgramEnd::begin();
                return int(QDialog::Rejected);
            });
        } else {
            // Sized, so the door moves the right jamb and the head before it asks.
            dialogs.queue(pressing({"singledoor", "rightHinge", "openin"}));
        }
        // Only the "box" case gets a recorder. In the "real box" case it would answer in place of
        // the message box that is to be shown.
        std::unique_ptr<MessageRecorder> boxes;
        if (ending == QLatin1String("box")) {
            boxes = std::make_unique<MessageRecorder>();
            boxes->queueAnswers({QMessageBox::NoButton});
        }
        // Clearing the handler lets the real box open, and the handler that was set is kept for
        // putting back. In the other cases this stays empty and nothing is restored.
        const Messages::Handler guard =
            ending == QLatin1String("real box") ? Messages::setHandler({}) : Messages::Handler();
        QStringList shown;
        // The drop doesn't return while its box is open, so the box has to be ended from within
        // its own event loop. The timer keeps firing there and must be started before the drop.
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&shown] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box && box->isVisible() && !shown.contains(box->windowTitle())) {
                shown << box->windowTitle();
                box->done(0); // its loop ends, and no button was pressed
            }
        });
        probe.start(10);
        dropDoor();
        probe.stop();
        // Put back before the checks, since a failing check returns from the test at once and
        // would leave the handler cleared for later tests.
        if (guard)
            Messages::setHandler(guard);

        QCOMPARE(dialogs.titles(), QStringList{"DoorSize"});
        if (boxes)
            QCOMPARE(boxes->boxes().size(), 1);
        if (ending == QLatin1String("real box"))
            QCOMPARE(shown, QStringList{"Mullions"});
        // The members as they were (made again, if what the door moved was put back).
        FrameItem *jambL = window()->findItem("JambL");
        FrameItem *jambR = window()->findItem("JambR");
        QVERIFY(jambL && jambR);
        QCOMPARE(jambL->bottom(), 2500.0); // not levelled to the right jamb's floor
        QCOMPARE(jambR->bottom(), 2510.0);
        QCOMPARE(jambR->left(), 1250.0);
        QVERIFY(doorsOf(window()).isEmpty());
        QCOMPARE(window()->toXml(), before);
        QCOMPARE(window()->undoStack()->count(), 0);
    }

    void heightAlreadyMeasured()
    {
        // Bound from the jamb to the head, the reverse of the order in which the drop binds its
        // own. It must still count as the same height, so the drop adds none.
        auto *existing = new VMItem(nullptr, window());
        QVERIFY(existing->bind(m_jambR, "Bottom", m_head, "Bottom"));
        QList<Measurement *> had = window()->vMeasurements();
        DialogAnswer dialogs({pressing({"fillin"})});
        MessageRecorder boxes;
        QVERIFY(dropDoor());
        QCOMPARE(doorsOf(window()).size(), 1);
        QList<Measurement *> now = window()->vMeasurements();
        // Sorted by address, because the order of the list doesn't matter here. Equal lists mean
        // that nothing was added and nothing replaced.
        std::sort(had.begin(), had.end());
        std::sort(now.begin(), now.end());
        QCOMPARE(now, had);
    }

    void repeatInClosedOpening()
    {
        // A closed opening beside the door's.
        auto *left = makeVMullion(window(), "Jamb", "J-400", QPointF(2000, 0), 2500);
        auto *right = makeVMullion(window(), "Jamb", "J-400", QPointF(2800, 0), 2500);
        auto *top = makeHMullion(window(), "Head", "H-200", QPointF(2100, 0));
        top->connect();
        auto *sill = makeHMullion(window(), "Sill", "S-300", QPointF(2100, 2450));
        sill->connect();
        // A door is refused where a sill closes the opening. The vent accepted at the same point
        // shows that the point itself does lie in an opening.
        QVERIFY(!FramorTest::sendDrag(m_view.get(), "Doors,D-1", at({2400, 1200}), false));
        if (ItemFactory::hasKind("Vent"))
            QVERIFY(FramorTest::sendDrag(m_view.get(), "Vents,VT-1", at({2400, 1200}), false));

        // One queued answer suffices: a cancelled size still places the door and brings no floor
        // question.
        DialogAnswer dialogs({rejecting});
        QVERIFY(dropDoor());
        QCOMPARE(doorsOf(window()).size(), 1);
        const QString before = window()->toXml();
        const int steps = window()->undoStack()->count();

        // Ctrl and click would repeat the last placed item here. As the opening is closed to
        // doors, the click must open no dialog, add no step and move no member.
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          at({2400, 1200}));
        QCOMPARE(dialogs.titles(), QStringList{"DoorSize"}); // the drop's only
        QCOMPARE(doorsOf(window()).size(), 1);
        QCOMPARE(window()->undoStack()->count(), steps);
        QCOMPARE(window()->toXml(), before);
        QCOMPARE(left->pos(), QPointF(2000, 0));
        QCOMPARE(right->pos(), QPointF(2800, 0));
        QCOMPARE(sill->top(), 2450.0);
    }
};

FRAMOR_TEST_MAIN(DoorPlaceTest)
#include "tst_doorplace.moc"
