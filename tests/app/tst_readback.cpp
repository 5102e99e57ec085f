#include "infills/Door.h"
#include "infills/Label.h"
#include "members/GridLine.h"
#include "members/VMullion.h"
#include "scene/ElevationView.h"
#include "scene/MeasureWidget.h"
#include "scene/Measurement.h"
#include "scene/Window.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/Figures.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SampleData.h"
#include "tests/support/SampleJob.h"
#include "tests/support/SceneMouse.h"
#include "tests/support/TestMain.h"
#include "tests/support/WindowProbe.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QRadioButton>
#include <QUndoStack>

using FramorTest::named;
using FramorTest::SampleJob;

// A window written and read back, as a job load and a window-wide Undo read it, is the window
// written: the same text, the same parts. The sequences are the sample job's, as a user edits
// it.
namespace {

QAction *menuEntry(FrameItem *item, const QString &text)
{
    for (QAction *action : item->buildContextMenu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The window's figures, and the window against itself read back (as a job load and a
// window-wide Undo read it): text, parts and figures.
void checkReadBack(Window *window, const char *moment)
{
    const FramorTest::Fault fault = FramorTest::checkWindow(window);
    QVERIFY2(!fault, qPrintable(FramorTest::described(fault, QLatin1String(moment))));
}

// A press on the item, a move by `offset` with the button down, the release: the selected
// items move with it.
void dragBy(QGraphicsScene *scene, FrameItem *item, QPointF offset)
{
    const QPointF at = item->sceneBoundingRect().center();
    FramorTest::sendMouse(scene, QEvent::GraphicsSceneMousePress, at);
    FramorTest::sendMouse(scene, QEvent::GraphicsSceneMouseMove, at + offset);
    FramorTest::sendMouse(scene, QEvent::GraphicsSceneMouseRelease, at + offset);
}

// The measurement dialog answered: the direction's button, the sides of the red and blue item.
FramorTest::DialogAnswer::Answer measuring(const char *direction, const QString &red,
                                           const QString &blue)
{
    return [direction, red, blue](QDialog *dialog) {
        dialog->findChild<QRadioButton *>(QString::fromLatin1(direction))->click();
        dialog->findChild<QComboBox *>(QStringLiteral("selecteditem_location"))
            ->setCurrentText(red);
        dialog->findChild<QComboBox *>(QStringLiteral("seconditem_location"))
            ->setCurrentText(blue);
        return int(QDialog::Accepted);
    };
}

bool hasRow(const QStringList &rows, const QString &start)
{
    return std::any_of(rows.begin(), rows.end(),
                       [&start](const QString &row) { return row.startsWith(start); });
}

// Door Bay's items.
const QString doorName = QStringLiteral("Door494961");
const QString leftJambName = QStringLiteral("VMullion360040");
const QString rightJambName = QStringLiteral("VMullion578360");
const QString labelName = QStringLiteral("Label284708");
// The door's glass as the job opens.
const QString doorGlass = QStringLiteral("Door494961|Door Glass|1001|Door Bay|1925.64|");

} // namespace

class ReadBackTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(FramorTest::loadSampleCatalogues(&error), qPrintable(error));
    }

    void theJobAsItOpens()
    {
        SampleJob job;
        QVERIFY(job.isRead());
        for (Window *window : job.windows())
            checkReadBack(window, qPrintable(window->windowID()));
    }

    // The jamb aligned to the label's right stops at the other jamb: head and door are then
    // nothing wide, and the door keeps its head.
    void alignRightsOfLabelAndJamb()
    {
        SampleJob job;
        Window *w = job.window(QStringLiteral("Door Bay"));
        QVERIFY(w);
        named<FrameItem>(w, labelName)->setSelected(true);
        named<FrameItem>(w, leftJambName)->setSelected(true);
        QCOMPARE(w->redItem(), named<FrameItem>(w, labelName));
        w->alignRights();
        QCOMPARE(named<Door>(w, doorName)->topItem()->objectName(),
                 QStringLiteral("HMullion183106"));
        QVERIFY(hasRow(FramorTest::partRows(w), doorGlass));
        checkReadBack(w, "aligned");
    }

    // A mullion dropped just below the window beside the door's right jamb stands in the door's
    // opening; the door keeps its jambs, through a window-wide Undo too.
    void memberDroppedBesideTheDoor()
    {
        SampleJob job;
        Window *w = job.window(QStringLiteral("Door Bay"));
        QVERIFY(w);
        auto *dropped = qobject_cast<VMullion *>(w->elevation()->addItem(
            QStringLiteral("VMullions"), QStringLiteral("NL-VMUL"), QPointF(978, 2466)));
        QVERIFY(dropped);
        checkReadBack(w, "dropped");
        auto *jamb = named<FrameItem>(w, leftJambName);
        Measurement *height =
            w->findVMeasurement(jamb, QStringLiteral("Top"), jamb, QStringLiteral("Bottom"));
        QVERIFY(height);
        QAction *side = menuEntry(height, QStringLiteral("Left/Right"));
        QVERIFY(side);
        side->trigger();
        checkReadBack(w, "its side changed");
        w->undoStack()->undo();
        auto *door = named<Door>(w, doorName);
        QVERIFY(door);
        QCOMPARE(door->rightItem()->objectName(), rightJambName);
        QVERIFY(hasRow(FramorTest::partRows(w), doorGlass));
        checkReadBack(w, "undone");
    }

    // An Align of the selection, the first item selected the red one. A pane its members
    // place and a line between its items stay where they are (`stays`); what moves takes the
    // place a read of the window gives it (the grid line across a frame whose left side moved
    // starts 200 mm before it, to the bit).
    void alignments_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("edge");
        QTest::addColumn<QString>("stays");
        QTest::newRow("a pane to the jamb's top")
            << "Clerestory" << QStringList{"VMullion298594", "Glass464258"} << "Top"
            << "Glass464258";
        QTest::newRow("a pane to another pane's left")
            << "Entrance Bay" << QStringList{"Glass184004", "Glass63672"} << "Left"
            << "Glass63672";
        QTest::newRow("a line and the head to the label's top")
            << "Door Bay" << QStringList{labelName, "LineItem71934", "HMullion183106"} << "Top"
            << "LineItem71934";
        QTest::newRow("the jamb to the pane's left")
            << "Clerestory" << QStringList{"Glass464258", "VMullion298594"} << "Left" << QString();
    }
    void alignments()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, selected);
        QFETCH(QString, edge);
        QFETCH(QString, stays);
        SampleJob job;
        Window *w = job.window(window);
        QVERIFY(w);
        const QPointF at = stays.isEmpty() ? QPointF() : named<FrameItem>(w, stays)->pos();
        w->clearSelection();
        for (const QString &name : selected)
            named<FrameItem>(w, name)->setSelected(true);
        QCOMPARE(w->redItem(), named<FrameItem>(w, selected.first()));
        const QHash<QString, void (Window::*)()> aligns{{"Top", &Window::alignTops},
                                                        {"Left", &Window::alignLefts}};
        (w->*aligns.value(edge))();
        if (!stays.isEmpty())
            QCOMPARE(named<FrameItem>(w, stays)->pos(), at);
        checkReadBack(w, "aligned");
    }

    // A step that gives a member other ends (a run-through, an unjoin) leaves it wanting a
    // span of its own as a read makes one: the live window makes it too, in the same step.
    void endsChanged_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("edit");
        QTest::newRow("the mullion run through")
            << "Ribbon North" << QStringList{"VMullion262793"} << "Change RunThru";
        QTest::newRow("the mullion run through, its transoms split")
            << "Entrance Bay" << QStringList{"VMullion598575"} << "Change RunThru";
        QTest::newRow("the mullion parted from its sill")
            << "Ribbon North" << QStringList{"HMullion382247", "VMullion262793"}
            << "unJoin 2 Items";
        QTest::newRow("the mullion parted from its head")
            << "Entrance Bay" << QStringList{"VMullion598575", "HMullion220411"}
            << "unJoin 2 Items";
    }
    void endsChanged()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, selected);
        QFETCH(QString, edit);
        SampleJob job;
        Window *w = job.window(window);
        QVERIFY(w);
        for (const QString &name : selected)
            named<FrameItem>(w, name)->setSelected(true);
        const int steps = w->undoStack()->count();
        const QHash<QString, void (Window::*)()> edits{
            {"Change RunThru", &Window::changeRunThru},
            {"unJoin 2 Items", &Window::disconnect2Items}};
        (w->*edits.value(edit))();
        QCOMPARE(w->undoStack()->count(), steps + 1);
        checkReadBack(w, qPrintable(edit));
    }

    // The label dragged down with the head and the right jamb: the door, read from the job,
    // stands on that jamb's floor as a door dropped there does, and follows it.
    void doorFollowsItsRightJamb()
    {
        SampleJob job;
        Window *w = job.window(QStringLiteral("Door Bay"));
        QVERIFY(w);
        auto *jamb = named<FrameItem>(w, rightJambName);
        auto *label = named<FrameItem>(w, labelName);
        for (const QString &name : {QStringLiteral("HMullion183106"), rightJambName, labelName})
            named<FrameItem>(w, name)->setSelected(true);
        dragBy(w, label, QPointF(0, 19));
        QCOMPARE(jamb->pos().y(), 19.0);
        QCOMPARE(named<Door>(w, doorName)->sceneBoundingRect().bottom(), jamb->bottom());
        checkReadBack(w, "dragged");
    }

    // A grid line moved along with the sill dragged: a measurement to its centre follows it.
    void measuredGridLineMovedAlong()
    {
        SampleJob job;
        Window *w = job.window(QStringLiteral("Clerestory"));
        QVERIFY(w);
        auto *jamb = named<FrameItem>(w, QStringLiteral("VMullion492208"));
        auto *grid = named<FrameItem>(w, QStringLiteral("HGridLine99043"));
        auto *sill = named<FrameItem>(w, QStringLiteral("HMullion362305"));
        jamb->setSelected(true);
        grid->setSelected(true);
        FramorTest::DialogAnswer answers(
            {measuring("vertbtn", QStringLiteral("Center"), QStringLiteral("Center"))});
        w->addMeasurement();
        QVERIFY(
            w->findVMeasurement(jamb, QStringLiteral("Center"), grid, QStringLiteral("Center")));
        w->clearSelection();
        grid->setSelected(true);
        sill->setSelected(true);
        const qreal was = grid->pos().y();
        dragBy(w, sill, QPointF(0, -5));
        QCOMPARE(grid->pos().y(), was - 5);
        checkReadBack(w, "dragged");
    }

    // A measurement aligned to another item stays in its lane, where a read of the window
    // puts it.
    void alignOfAMeasurement()
    {
        SampleJob job;
        Window *w = job.window(QStringLiteral("Entrance Bay"));
        QVERIFY(w);
        auto *jamb = named<FrameItem>(w, QStringLiteral("VMullion274688"));
        auto *mullion = named<FrameItem>(w, QStringLiteral("VMullion550879"));
        Measurement *height =
            w->findVMeasurement(jamb, QStringLiteral("Top"), jamb, QStringLiteral("Bottom"));
        Measurement *width =
            w->findMeasurement(jamb, QStringLiteral("Right"), mullion, QStringLiteral("Left"));
        QVERIFY(height && width);
        const QRectF lane = width->sceneBoundingRect();
        w->clearSelection();
        height->setSelected(true);
        width->setSelected(true);
        w->alignBottoms();
        QCOMPARE(width->sceneBoundingRect(), lane);
        checkReadBack(w, "measurement aligned to a height's bottom");
    }

    // Once the left jamb has moved a step, a sill dropped on the pane makes nothing (it has no
    // place there), and one dropped beside the window ends on the jamb: the jamb lists it, as a
    // read of the window does.
    void sillDroppedOnTheJamb()
    {
        SampleJob job;
        Window *w = job.window(QStringLiteral("Clerestory"));
        QVERIFY(w);
        w->clearSelection();
        auto *jamb = named<FrameItem>(w, QStringLiteral("VMullion298594"));
        FramorTest::pressKey(jamb, Qt::Key_Left);
        w->clearSelection();
        const QString moved = w->toXml();
        QVERIFY(!w->elevation()->addItem(QStringLiteral("Sill"), QStringLiteral("NL-SILL"),
                                         QPointF(2253.33, 333.33)));
        QCOMPARE(w->toXml(), moved);
        FrameItem *sill = w->elevation()->addItem(
            QStringLiteral("Sill"), QStringLiteral("NL-SILL"), QPointF(-300, 333.33));
        QVERIFY(sill);
        QCOMPARE(sill->upperEnd(), jamb);
        QVERIFY(jamb->connectedItems().contains(sill));
        checkReadBack(w, "sill dropped");
    }

    // The sill parted from the left jamb follows the right one, its only end, though the left
    // jamb stands in its way: a read of the window puts it against its end too.
    void sillFollowsItsOnlyEnd()
    {
        SampleJob job;
        Window *w = job.window(QStringLiteral("Clerestory"));
        QVERIFY(w);
        auto *sill = named<FrameItem>(w, QStringLiteral("HMullion362305"));
        w->clearSelection();
        named<FrameItem>(w, QStringLiteral("VMullion298594"))->setSelected(true);
        sill->setSelected(true);
        w->disconnect2Items();
        w->clearSelection();
        QVERIFY(w->elevation()->addItem(QStringLiteral("Jamb"), QStringLiteral("NL-JAMB"),
                                        QPointF(1033.33, 920)));
        w->clearSelection();
        named<FrameItem>(w, QStringLiteral("HGridLine99043"))->setSelected(true);
        named<FrameItem>(w, QStringLiteral("VMullion492208"))->setSelected(true);
        w->alignLefts();
        checkReadBack(w, "right jamb aligned to the grid line");
    }

    // A measurement is not measured: it stands in a lane, not where its items are, and moves
    // with the lanes. Add Measurement with one selected says so and makes none.
    void measurementOfAMeasurement()
    {
        SampleJob job;
        Window *w = job.window(QStringLiteral("Door Bay"));
        QVERIFY(w);
        auto *left = named<FrameItem>(w, leftJambName);
        Measurement *opening =
            w->findMeasurement(left, QStringLiteral("Right"), named<FrameItem>(w, rightJambName),
                               QStringLiteral("Left"));
        QVERIFY(opening);
        const int count = w->vMeasurements().size();
        w->clearSelection();
        named<FrameItem>(w, doorName)->setSelected(true);
        opening->setSelected(true);
        FramorTest::MessageRecorder messages;
        FramorTest::DialogAnswer answers({[](QDialog *dialog) {
            dialog->findChild<QRadioButton *>(QStringLiteral("vertbtn"))->click();
            dialog->findChild<QComboBox *>(QStringLiteral("selecteditem_location"))
                ->setCurrentText(QStringLiteral("Center"));
            dialog->findChild<QComboBox *>(QStringLiteral("seconditem_location"))
                ->setCurrentText(QStringLiteral("Top"));
            return int(QDialog::Accepted);
        }});
        w->addMeasurement();
        w->clearSelection();
        QAction *side = menuEntry(opening, QStringLiteral("Top/Bottom"));
        QVERIFY(side);
        side->trigger();
        const QStringList figures = FramorTest::figureFaults(w);
        QVERIFY2(figures.isEmpty(), qPrintable(figures.join(QLatin1Char('\n'))));
        QCOMPARE(w->vMeasurements().size(), count);
        QCOMPARE(answers.titles().size(), 0);
        QCOMPARE(messages.count(), 1);
        checkReadBack(w, "refused");
    }

    // The left jamb put 251 mm from the right one, centre to centre, passes both mullions: the
    // pane beside it keeps its head and sill.
    void forceDistanceOfTheJamb()
    {
        SampleJob job;
        Window *w = job.window(QStringLiteral("Ribbon North"));
        QVERIFY(w);
        named<FrameItem>(w, QStringLiteral("VMullion85176"))->setSelected(true);
        named<FrameItem>(w, QStringLiteral("VMullion428126"))->setSelected(true);
        FramorTest::DialogAnswer answers({[](QDialog *dialog) {
            dialog->findChild<QRadioButton *>(QStringLiteral("centers_btn"))->setChecked(true);
            dialog->findChild<MeasureWidget *>(QStringLiteral("measurewidget"))->setValue(251);
            return int(QDialog::Accepted);
        }});
        w->forceDistance();
        QCOMPARE(answers.titles().size(), 1);
        QVERIFY(
            hasRow(FramorTest::partRows(w),
                   QStringLiteral("Glass187637|GL-2502:U-HD-SR-ML-J|1001|Ribbon North|1155.7|")));
        checkReadBack(w, "moved");
    }

    // A label dropped where the vertical dimension lines stand, a line from it to the door, both
    // undone step by step: the dimension lines stand where a read of the window puts them at
    // every step, and back where they were at the end.
    void lanesOfALabelAndItsLine()
    {
        SampleJob job;
        Window *w = job.window(QStringLiteral("Door Bay"));
        QVERIFY(w);
        const QString start = w->toXml();
        FrameItem *label = w->elevation()->addItem(QStringLiteral("Extras"),
                                                   QStringLiteral("Label"), QPointF(2100, 500));
        QVERIFY(label);
        checkReadBack(w, "label dropped");
        w->clearSelection();
        named<FrameItem>(w, doorName)->setSelected(true);
        QAction *line = menuEntry(label, QStringLiteral("Draw Line"));
        QVERIFY(line);
        line->trigger();
        checkReadBack(w, "line drawn");
        w->undoStack()->undo();
        checkReadBack(w, "line undone");
        w->undoStack()->undo();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        checkReadBack(w, "label undone");
        const QString end = FramorTest::textDiff(start, w->toXml());
        QVERIFY2(end.isEmpty(), qPrintable(end));
    }

    // Locked and its Undo leave every dimension line where it stood.
    void lockedAndItsUndo()
    {
        SampleJob job;
        Window *w = job.window(QStringLiteral("Door Bay"));
        QVERIFY(w);
        QVERIFY(w->elevation()->addItem(QStringLiteral("Extras"), QStringLiteral("Label"),
                                        QPointF(2100, 500)));
        w->clearSelection();
        const QString before = w->toXml();
        QAction *locked = menuEntry(named<FrameItem>(w, rightJambName), QStringLiteral("Locked"));
        QVERIFY(locked);
        locked->trigger();
        checkReadBack(w, "locked");
        w->undoStack()->undo();
        const QString undone = FramorTest::textDiff(before, w->toXml());
        QVERIFY2(undone.isEmpty(), qPrintable(undone));
        checkReadBack(w, "undone");
    }

    // A measurement from the door's left side follows the door when the door's left jamb moves
    // it.
    void doorFigureFollowsItsJamb()
    {
        SampleJob job;
        Window *w = job.window(QStringLiteral("Door Bay"));
        QVERIFY(w);
        named<FrameItem>(w, doorName)->setSelected(true);
        named<FrameItem>(w, rightJambName)->setSelected(true);
        FramorTest::DialogAnswer answers(
            {measuring("hozibtn", QStringLiteral("Left"), QStringLiteral("Center"))});
        w->addMeasurement();
        QVERIFY(w->findMeasurement(named<FrameItem>(w, doorName), QStringLiteral("Left"),
                                   named<FrameItem>(w, rightJambName), QStringLiteral("Center")));
        checkReadBack(w, "measured");
        w->clearSelection();
        FramorTest::pressKey(named<FrameItem>(w, leftJambName), Qt::Key_Left);
        checkReadBack(w, "jamb moved left");
    }
};

FRAMOR_TEST_MAIN(ReadBackTest)
#include "tst_readback.moc"
