#include "tests/members/ArrangeFixture.h"
#include "tests/members/UserSteps.h"
#include "tests/support/Catalogue.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/Rebuild.h"
#include "tests/support/SampleData.h"
#include "tests/support/SampleJob.h"
#include "tests/support/TestMain.h"
#include "tests/support/WindowProbe.h"

#include "infills/Door.h"
#include "infills/Label.h"
#include "scene/MeasureWidget.h"
#include "scene/Measurement.h"

#include <QAction>
#include <QRadioButton>
#include <QUndoStack>

#include <memory>

using FramorTest::DialogAnswer;

namespace {

// The size dialog answered: the daylight, the top end moving, `mm` long.
DialogAnswer::Answer answerDaylightFromTop(double mm)
{
    return [mm](QDialog *dialog) {
        dialog->findChild<QRadioButton *>("dlo")->setChecked(true);
        dialog->findChild<QRadioButton *>("Lower")->setChecked(true);
        dialog->findChild<MeasureWidget *>("measurement")->setValue(mm);
        return int(QDialog::Accepted);
    };
}

template<typename T>
T *named(Window *window, const char *name)
{
    return dynamic_cast<T *>(window->findItem(QString::fromLatin1(name)));
}

// Selects `with`, then drags `dragged` (both selected) by `offset` as one step, and undoes it:
// the window's text is the one before the drag.
void dragUndone(Window *w, FrameItem *with, FrameItem *dragged, QPointF offset)
{
    const QString before = w->toXml();
    const int steps = w->undoStack()->count();
    selectInOrder({with, dragged});
    dragBy(dragged, offset);
    settle();
    QVERIFY(w->toXml() != before);
    QCOMPARE(w->undoStack()->count(), steps + 1);
    w->undoStack()->undo();
    settle();
    QCOMPARE(w->toXml().split(u'\n'), before.split(u'\n'));
}

// Door Bay's items: the left jamb, the head between the jambs, the door under it.
const char *const leftJamb = "VMullion360040";
const char *const rightJamb = "VMullion578360";
const char *const doorHead = "HMullion183106";
const char *const theDoor = "Door494961";
const char *const theLabel = "Label284708";

} // namespace

// Undo puts back the state its step stored, to the bit, whatever the placement rules would make
// of it now, and keeps the items it restores.
class UndoExactTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FramorTest::SampleJob> m_job;
    Window *m_window = nullptr;
    QString m_start;
    quint32 m_draws = 0;

private Q_SLOTS:
    void init()
    {
        // Generated names decide the order of the items' texts: the same ones on every run.
        m_draws = 0;
        FrameItem::setRandomSource([this] { return m_draws++ * 7919u; });
        QString error;
        QVERIFY2(FramorTest::loadSampleCatalogues(&error), qPrintable(error));
        m_job = std::make_unique<FramorTest::SampleJob>();
        QVERIFY(m_job->isRead());
        m_window = m_job->window(QStringLiteral("Door Bay"));
        QVERIFY(m_window);
        m_start = m_window->toXml();
    }
    void cleanup()
    {
        m_job.reset();
        FrameItem::setRandomSource({});
    }

    // A move that pulled the head onto its shortened jamb: undone, the head and the door stand
    // where they stood, and the items are those the window had.
    void moveOntoEndUndone()
    {
        Window *w = m_window;
        auto *jamb = named<Mullion>(w, leftJamb);
        auto *head = named<Mullion>(w, doorHead);
        auto *door = named<Door>(w, theDoor);
        QVERIFY(jamb && head && door);
        const QStringList parts = FramorTest::partRows(w);
        QUndoStack *stack = w->undoStack();
        {
            DialogAnswer answers({answerDaylightFromTop(916)});
            menuEntry(jamb, "Adjust Size")->trigger();
        }
        QCOMPARE(jamb->top(), 1370.0);
        pressKey(head, Qt::Key_Down);
        QCOMPARE(head->top(), 1370.0);
        QCOMPARE(door->rect().height(), 871.55);
        QCOMPARE(stack->count(), 2);

        stack->undo();
        stack->undo();
        settle();
        QCOMPARE(w->toXml().split(u'\n'), m_start.split(u'\n'));
        QCOMPARE(FramorTest::partRows(w), parts);
        QCOMPARE(named<Mullion>(w, doorHead), head);
        QCOMPARE(named<Door>(w, theDoor), door);

        stack->redo();
        stack->redo();
        settle();
        QCOMPARE(head->top(), 1370.0);
        QCOMPARE(door->rect().height(), 871.55);
    }

    // A drag of two selected members of the arranging fixture, the first one pressed: undone,
    // both are back, in whatever order they are restored.
    void dragOfSeveralUndone_data()
    {
        QTest::addColumn<int>("pressed");
        QTest::addColumn<int>("other");
        QTest::addColumn<QPointF>("offset");
        // The members by their place in ArrangeFixture: jambs 0 and 1, head 2, sill 3, the
        // mullions 4 and 5.
        QTest::newRow("left jamb with the head, down") << 0 << 2 << QPointF(0, 300);
        QTest::newRow("right jamb with the head, far down") << 1 << 2 << QPointF(0, 900);
        QTest::newRow("right jamb with the sill, far up") << 1 << 3 << QPointF(0, -900);
        QTest::newRow("mullion with the right jamb, left") << 4 << 1 << QPointF(-600, 0);
        QTest::newRow("mullion with the left jamb, right") << 5 << 0 << QPointF(600, 0);
    }
    void dragOfSeveralUndone()
    {
        QFETCH(int, pressed);
        QFETCH(int, other);
        QFETCH(QPointF, offset);
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
        ArrangeFixture f;
        Window *w = f.window();
        const QList<Mullion *> members{f.jambL, f.jambR, f.head, f.sill, f.vm1, f.vm2};
        dragUndone(w, members.at(other), members.at(pressed), offset);
    }

    // A drag of two selected items of the sample job (after a member was run through, where one
    // is named), undone: every figure's place is the one stored to the bit, not drawn again a
    // rounding away from it, and a grid line the drag pulled onto the member it is linked to
    // (the head, cut short by the run-through) stands where it stood, not where that member
    // would pull it now.
    void sampleDragUndone_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("runThrough");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("Clerestory's jambs, down") << "Clerestory" << QString() << "VMullion492208"
                                                  << "VMullion298594" << QPointF(-3, 127);
        QTest::newRow("Ribbon North's mullion with a jamb")
            << "Ribbon North" << QString() << "VMullion293692"
            << "VMullion428126" << QPointF(9, 11);
        QTest::newRow("Entrance Bay's grid line with its cut head")
            << "Entrance Bay"
            << "VMullion598575"
            << "VGridLine203223"
            << "HMullion220411" << QPointF(17, 0);
    }
    void sampleDragUndone()
    {
        QFETCH(QString, window);
        QFETCH(QString, runThrough);
        QFETCH(QString, pressed);
        QFETCH(QString, other);
        QFETCH(QPointF, offset);
        Window *w = m_job->window(window);
        QVERIFY(w);
        if (!runThrough.isEmpty()) {
            selectInOrder({w->findItem(runThrough)});
            w->changeRunThru();
            settle();
            w->clearSelection();
        }
        FrameItem *dragged = w->findItem(pressed);
        FrameItem *with = w->findItem(other);
        QVERIFY(dragged && with);
        dragUndone(w, with, dragged, offset);
    }

    // What an arrow key or a drag of a member changes in the items that follow it is part of
    // its step: the pane below the head and the measurements of both go back with it.
    void followersInTheStep_data()
    {
        QTest::addColumn<bool>("drag");
        QTest::newRow("arrow key") << false;
        QTest::newRow("drag") << true;
    }
    void followersInTheStep()
    {
        QFETCH(bool, drag);
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
        ArrangeFixture f;
        Window *w = f.window();
        w->clearSelection();
        settle();
        QUndoStack *stack = w->undoStack();
        const int steps = stack->count();
        const QString before = w->toXml();
        const qreal paneTop = f.glass->top();
        if (drag)
            dragBy(f.head, QPointF(0, 50));
        else
            pressKey(f.head, Qt::Key_Down);
        settle();
        QVERIFY(f.glass->top() != paneTop);
        QCOMPARE(f.glass->top(), f.head->bottom());
        QCOMPARE(stack->count(), steps + 1);
        stack->undo();
        settle();
        QCOMPARE(w->toXml().split(u'\n'), before.split(u'\n'));
    }

    // Add Row that fills two openings is one step, and its undo takes both panes.
    void addRowOneStep()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
        ArrangeFixture f;
        Window *w = f.window();
        f.transom->deleteIt();
        settle();
        w->undoStack()->clear();
        const QString before = w->toXml();
        const int panes = itemsOf<Glass>(w).size();
        menuEntry(f.glass, "Add Row")->trigger();
        settle();
        QCOMPARE(itemsOf<Glass>(w).size(), panes + 2);
        QCOMPARE(w->undoStack()->count(), 1);
        w->undoStack()->undo();
        settle();
        QCOMPARE(w->toXml().split(u'\n'), before.split(u'\n'));
    }

    // A member's Delete undone gives back the member and the measurements it had, and none it
    // had not: its own length, deleted by the user before, stays deleted.
    void deleteUndoneMakesNothing()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
        ArrangeFixture f;
        Window *w = f.window();
        Measurement *length = w->findMeasurement(f.vm1, "Right", f.vm2, "Left");
        QVERIFY(length);
        menuEntry(length, "Delete")->trigger();
        settle();
        const QString before = w->toXml();
        menuEntry(f.transom, "Delete")->trigger();
        settle();
        w->undoStack()->undo();
        settle();
        QCOMPARE(w->toXml().split(u'\n'), before.split(u'\n'));
    }

    // A member's measurement the user deleted does not come back when the window is read again,
    // nor any other it deleted.
    void deletedMeasurementStaysDeleted_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("selected"); // by Delete Selected, else the item's own menu
        for (const bool selected : {false, true}) {
            const char *how = selected ? ", Delete Selected" : ", its menu";
            QTest::addRow("a jamb's height%s", how)
                << "Door Bay" << leftJamb << leftJamb << leftJamb << selected;
            QTest::addRow("a mullion's daylight height%s", how) << "Entrance Bay"
                                                                << "VMullion550879"
                                                                << "HMullion220411"
                                                                << "HMullion333106" << selected;
        }
    }
    void deletedMeasurementStaysDeleted()
    {
        QFETCH(QString, window);
        QFETCH(QString, member);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, selected);
        Window *w = m_job->window(window);
        QVERIFY(w);
        FrameItem *first = w->findItem(from);
        FrameItem *second = w->findItem(to);
        QVERIFY(first && second && w->findItem(member));
        const QString top = first == second ? "Top" : "Bottom";
        const QString bottom = first == second ? "Bottom" : "Top";
        QVERIFY(w->findVMeasurement(first, top, second, bottom));
        const QString before = w->toXml();
        // The user deletes what shows of the measurement's chain until the measurement is gone:
        // where others span the same, one of them shows in its place.
        int deleted = 0;
        while (Measurement *height = w->findVMeasurement(first, top, second, bottom)) {
            Measurement *shown = w->measurementHead(height);
            QVERIFY(shown && shown->isVisible());
            if (selected) {
                w->clearSelection();
                shown->setSelected(true);
                w->deleteSelected();
            } else {
                menuEntry(shown, "Delete")->trigger();
            }
            settle();
            QVERIFY(++deleted < 4);
        }
        const QString written = w->toXml();
        const std::unique_ptr<Window> read = FramorTest::rebuildWindow(written);
        FrameItem *readFirst = read->findItem(from);
        FrameItem *readSecond = read->findItem(to);
        QVERIFY(readFirst && readSecond);
        QCOMPARE(read->findVMeasurement(readFirst, top, readSecond, bottom), nullptr);
        QCOMPARE(read->toXml().split(u'\n'), written.split(u'\n'));

        // Undone, the measurements are back and the members forget they lost them.
        for (int i = 0; i < deleted; ++i)
            w->undoStack()->undo();
        settle();
        QCOMPARE(w->toXml().split(u'\n'), before.split(u'\n'));
    }
};

FRAMOR_TEST_MAIN(UndoExactTest)
#include "tst_undoexact.moc"
