#include "tests/members/ArrangeFixture.h"
#include "tests/support/Catalogue.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include "infills/VMItem.h"
#include "scene/MeasureWidget.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QUndoStack>

using FramorTest::DialogAnswer;
using FramorTest::MessageRecorder;

namespace {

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

void select(std::initializer_list<FrameItem *> items)
{
    // The first one selected alone becomes the red item.
    for (FrameItem *item : items)
        item->setSelected(true);
}

QAction *menuEntry(FrameItem *item, const QString &text)
{
    for (QAction *action : item->buildContextMenu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Horizontal, centre to centre: the type button clicked, both sides set.
int answerHorizontalCentres(QDialog *dialog)
{
    dialog->findChild<QRadioButton *>("hozibtn")->click();
    dialog->findChild<QComboBox *>("selecteditem_location")->setCurrentText("Center");
    dialog->findChild<QComboBox *>("seconditem_location")->setCurrentText("Center");
    return QDialog::Accepted;
}

int answerFrameSize1200(QDialog *dialog)
{
    dialog->findChild<QRadioButton *>("frame_btn")->setChecked(true);
    dialog->findChild<MeasureWidget *>("measurewidget")->setValue(1200);
    return QDialog::Accepted;
}

QList<HMullion *> membersAtHeight(Window *window, qreal top)
{
    QList<HMullion *> found;
    for (HMullion *m : itemsOf<HMullion>(window)) {
        if (m->top() == top)
            found.append(m);
    }
    return found;
}

} // namespace

class OperationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
    }

    // Every operation is one step: undo gives back the XML from before, redo the XML after.
    void operations_data()
    {
        QTest::addColumn<int>("operation");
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
        ArrangeFixture f;
        // Joins and spacing work on members of their own, in a window of their own.
        ElevationView own;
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
            select({red, blue});
            group = {red, blue};
            break;
        }
        case Disconnect: {
            VMullion *red = freeVMullion(w, QPointF(1000, 0), 1000);
            HMullion *blue = freeHMullion(w, QPointF(500, 300), 500);
            // Ends of each other both ways fit no placement: linked as a rebuild links them.
            w->setReloading(true);
            blue->setUpperEnd(red);
            red->setLowerEnd(blue);
            w->setReloading(false);
            select({red, blue});
            group = {red, blue};
            break;
        }
        case AlignTop:
        case AlignBottom:
        case AlignLeft:
        case AlignRight:
        case EqualizeSize:
            blueTransom = freeHMullion(w, QPointF(2100, 2300), 200);
            select({f.transom, blueTransom});
            break;
        case SpaceByCentres:
            for (qreal centre : {100.0, 150.0, 400.0})
                group.append(freeHMullion(w, QPointF(0, centre - 25), 500));
            select({group.at(0), group.at(1), group.at(2)});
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
            group = {freeVMullion(w, QPointF(950, 0), 1000),
                     freeVMullion(w, QPointF(1200, 0), 1000, "VM-60"),
                     freeVMullion(w, QPointF(2000, 0), 1000)};
            QCOMPARE(group.at(1)->rectWidth(), 60.0);
            select({group.at(0), group.at(1), group.at(2)});
            break;
        }
        case SpaceLone:
            group = {freeHMullion(w, QPointF(0, 200), 500), freeHMullion(w, QPointF(0, -25), 500),
                     freeHMullion(w, QPointF(0, 975), 500)};
            select({group.at(0)});
            break;
        case CenterGroup:
            select({f.vm1, f.vm2});
            break;
        case CenterTransom:
            select({f.transom});
            break;
        case ForceDistance:
            select({f.vm2, f.jambL});
            answers.queue(answerFrameSize1200);
            break;
        case RunThrough:
            select({f.vm1});
            break;
        case DeleteDependentsFirst:
            select({f.vm1, f.glass, f.transom});
            group = {f.vm1, f.glass, f.transom};
            break;
        case DeleteHeld:
            select({f.vm1});
            break;
        case AddMeasurementOnce:
        case AddMeasurementAgain:
            select({f.vm1, f.vm2});
            answers.queue(answerHorizontalCentres);
            answers.queue(answerHorizontalCentres);
            if (operation == AddMeasurementAgain)
                w->addMeasurement();
            break;
        case AddRowOnce:
        case AddRowAgain:
            if (operation == AddRowAgain)
                menuEntry(f.transom, "Add Row")->trigger();
            break;
        }

        QUndoStack *stack = w->undoStack();
        const int before = stack->count();
        const QString xmlBefore = w->toXml();
        const qreal transomLength = f.transom->length();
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
        case AddMeasurementAgain:
            w->addMeasurement();
            break;
        case AddRowOnce:
        case AddRowAgain:
            menuEntry(f.transom, "Add Row")->trigger();
            break;
        }
        const QString xmlAfter = w->toXml();
        QCOMPARE(stack->count() - before, commands);
        if (commands == 0)
            QCOMPARE(xmlAfter, xmlBefore);

        switch (operation) {
        case Connect: {
            auto *red = static_cast<VMullion *>(group.at(0));
            auto *blue = static_cast<HMullion *>(group.at(1));
            QCOMPARE(blue->upperEnd(), red);
            QVERIFY(!blue->lowerEnd());
            red->setL(1100); // and it follows
            QCOMPARE(blue->right(), 1100.0);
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
            QCOMPARE(f.vm1->left() - f.jambL->right(), f.jambR->left() - f.vm2->right());
            QCOMPARE(f.vm2->left() - f.vm1->right(), 600.0);
            QCOMPARE(f.transom->left(), f.vm1->right());
            break;
        case ForceDistance:
            QCOMPARE(f.vm2->right(), 1200.0);
            QCOMPARE(f.transom->right(), f.vm2->left());
            break;
        case RunThrough: {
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
            QVERIFY(made.contains(static_cast<HMullion *>(f.glass->topItem())));
            QVERIFY(made.contains(static_cast<HMullion *>(f.glass->bottomItem())));
            QCOMPARE(f.glass->topItem()->top(), f.head->top());
            QCOMPARE(f.glass->bottomItem()->top(), f.sill->top());
            break;
        }
        case DeleteDependentsFirst:
            for (FrameItem *item : group)
                QVERIFY(item->isScheduledForDeletion());
            QVERIFY(!w->findItem(f.vm1->objectName()));
            QVERIFY(w->measurementsOf(f.vm1).isEmpty());
            break;
        case AddMeasurementOnce: {
            MItem *m = w->findMeasurement(f.vm1, "Center", f.vm2, "Center");
            QVERIFY(m);
            QCOMPARE(m->spanStart(), f.vm1->xCenter());
            QCOMPARE(m->spanEnd(), f.vm2->xCenter());
            QVERIFY(m->altLocation()); // "Top" starts checked
            QVERIFY(m->bottom() < w->frameRect().top());
            break;
        }
        case AddRowOnce: {
            const QList<HMullion *> row = membersAtHeight(w, f.transom->top());
            QCOMPARE(row.size(), 2);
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
        default:
            break;
        }
        if (commands == 0)
            return;

        stack->undo();
        QCOMPARE(w->toXml(), xmlBefore);
        stack->redo();
        QCOMPARE(w->toXml(), xmlAfter);
        stack->undo();
        QCOMPARE(w->toXml(), xmlBefore);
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
        MessageRecorder recorder;
        const QString xmlBefore = w->toXml();
        const int commands = w->undoStack()->count();
        if (situation == "connect one") {
            select({f.transom});
            w->connect2Items();
        } else if (situation == "connect three") {
            select({f.transom, f.vm1, f.vm2});
            w->connect2Items();
        } else if (situation == "disconnect one") {
            select({f.transom});
            w->disconnect2Items();
        } else if (situation == "overlap" || situation == "end taken") {
            // A free transom in the right bay, its right edge 0.1 mm into the jamb, or flush
            // with it while its right end is taken already.
            const bool overlap = situation == "overlap";
            HMullion *blue = freeHMullion(w, QPointF(1500, 500), overlap ? 400.1 : 400);
            if (!overlap)
                blue->setUpperEnd(f.vm2);
            select({f.jambR, blue});
            w->connect2Items();
            QVERIFY(overlap ? !blue->upperEnd() : blue->upperEnd() == f.vm2);
        } else if (situation == "red glass") {
            select({f.glass, f.vm1});
            w->connect2Items();
        } else if (situation == "disconnect glass") {
            select({f.glass, f.vm1});
            w->disconnect2Items();
        } else if (situation == "disconnect strangers") {
            select({f.vm2, f.jambL});
            w->disconnect2Items();
        } else if (situation == "align") {
            w->alignTops();
        }
        QCOMPARE(recorder.count(), 1);
        QCOMPARE(recorder.last().kind, Messages::Kind::Warning);
        QCOMPARE(recorder.last().title, title);
        QCOMPARE(recorder.last().text, text);
        if (situation != "overlap" && situation != "end taken") {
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
        QCOMPARE(transom.mid(0, 4),
                 QStringList({"Add Row", "Center Vertically", "Adjust Size", "Change Part Type"}));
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

        MItem *measurement = f.window()->measurements().first();
        const bool side = measurement->altLocation();
        menuEntry(measurement, "Top/Bottom")->trigger();
        QCOMPARE(measurement->altLocation(), !side);
        VMItem *vertical = f.window()->vMeasurements().first();
        menuEntry(vertical, "Left/Right")->trigger();
        QVERIFY(vertical->altLocation());
    }

    void selections()
    {
        ArrangeFixture f;
        f.window()->vertMullions();
        QCOMPARE(f.window()->selectedItems().size(), 4);
        f.window()->clearSelection();
        f.window()->allGlass();
        QCOMPARE(f.window()->selectedItems(), QList<QGraphicsItem *>{f.glass});
    }
};

FRAMOR_TEST_MAIN(OperationsTest)
#include "tst_operations.moc"
