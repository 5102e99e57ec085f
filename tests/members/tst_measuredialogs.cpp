/*
 * Drives the dialogs that move, measure and size members, and checks what they leave in the
 * window. Each test builds its own window of series S100 with members placed at known coordinates,
 * so every expected value follows from a starting position, a member width of 50 and the number
 * entered. The distance and measurement dialogs are mostly built directly and given the red item,
 * the blue item and then the window. Where a member or the window opens the dialog itself, a
 * DialogAnswer set up beforehand supplies the reply. The results are read back from member edges,
 * the measurement lists, the XML and the undo stack.
 */
#include "tests/members/ArrangeFixture.h"
#include "tests/members/UserSteps.h"
#include "tests/support/Catalogue.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include "infills/VMItem.h"
#include "members/VGridLine.h"
#include "scene/AddMeasurement.h"
#include "scene/AdvancedDistance.h"
#include "scene/MeasureWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QUndoStack>

using FramorTest::DialogAnswer;

namespace {

// Looks the button up by object name, so the names in the tests must match those set in the
// dialogs. findChild gives null when nothing matches, and the callers use the result without
// checking: a renamed button shows up as a crash, not as a failed comparison.
QRadioButton *radio(QDialog *dialog, const char *name)
{
    return dialog->findChild<QRadioButton *>(QString::fromLatin1(name));
}

// Gives the member's dumped state as text, which can be compared even after the member object
// itself has been replaced, as the undo in sizing() does.
QString memberXml(FrameItem *item)
{
    QDomDocument document;
    item->dumpDom(document);
    return document.toString(1);
}

} // namespace

// Qt Test pairs a function with its data by name: moveItem() runs once for each row of
// moveItem_data(). Renaming one means renaming the other, and the columns must keep the names and
// types that QFETCH asks for.
class MeasureDialogsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row as well as each plain test, so every case starts with the
    // catalogue loaded afresh. If loading fails, the case is not run.
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
    }

    // --- the distance dialog -----------------------------------------------------------------

    void moveItem_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<qreal>("red");  // the red member's smaller edge
        QTest::addColumn<qreal>("blue"); // the blue member's
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("entry"); // millimetres, or inches when it ends in '"'
        QTest::addColumn<QString>("edge");  // of the red member
        QTest::addColumn<qreal>("expected");
        // Frame size is taken over the outer edges: from the blue left edge at 0 to the red right
        // edge at 1200.
        QTest::newRow("frame size") << true << 1000.0 << 0.0 << "frame_btn"
                                    << "1200"
                                    << "right" << 1200.0;
        // Daylight is the clear gap between facing edges. The blue member covers 0 to 50, so 600
        // of daylight puts the red left edge at 650.
        QTest::newRow("daylight") << true << 1000.0 << 0.0 << "dlo_btn"
                                  << "600"
                                  << "left" << 650.0;
        // With the red member on the other side, the outer edges swap: the blue right edge is at
        // 1050, and 400 back from it puts the red left edge at 650.
        QTest::newRow("frame size, red on the left") << true << 0.0 << 1000.0 << "frame_btn"
                                                     << "400"
                                                     << "left" << 1050.0 - 400;
        // The blue centre is 100 + 25 = 125, so the red centre lands at 1025. The red member
        // starts below the blue one and has to stay below.
        QTest::newRow("centres below") << false << 1500.0 << 100.0 << "centers_btn"
                                       << "900"
                                       << "centre" << 125.0 + 900;
        // The same pick with the red member above: the distance is subtracted from the blue centre
        // at 1525, giving 625.
        QTest::newRow("centres above") << false << 100.0 << 1500.0 << "centers_btn"
                                       << "900"
                                       << "centre" << 1525.0 - 900;
        // 47 1/4 inches is 47.25 * 25.4 = 1200.15 mm. Positions stay in millimetres even when the
        // entry is imperial.
        QTest::newRow("frame size in inches") << true << 1000.0 << 0.0 << "frame_btn"
                                              << "47 1/4\""
                                              << "right" << 1200.15;
    }
    void moveItem()
    {
        QFETCH(bool, vertical);
        QFETCH(qreal, red);
        QFETCH(qreal, blue);
        QFETCH(QString, pick);
        QFETCH(QString, entry);
        QFETCH(QString, edge);
        QFETCH(qreal, expected);
        // The trailing inch mark of the entry selects the unit for the whole case: the window is
        // made imperial, and the dialog is expected to take that over from it.
        const bool inches = entry.endsWith('"');
        Window w;
        w.setSeriesName("S100");
        w.setMetric(!inches);
        FrameItem *redItem = nullptr;
        FrameItem *blueItem = nullptr;
        if (vertical) {
            redItem = freeVMullion(&w, QPointF(red, 0), 1000);
            blueItem = freeVMullion(&w, QPointF(blue, 0), 1000);
        } else {
            redItem = freeHMullion(&w, QPointF(0, red), 1000);
            blueItem = freeHMullion(&w, QPointF(0, blue), 1000);
        }
        AdvancedDistance dialog;
        dialog.setRed(redItem);
        dialog.setBlue(blueItem);
        dialog.setWindow(&w);
        QCOMPARE(dialog.isMetric(), !inches);
        QCOMPARE(dialog.findChild<QCheckBox *>("isMetric")->isChecked(), !inches);
        // The side buttons are worded for the direction of the members: left and right for
        // mullions, top and bottom for transoms.
        QCOMPARE(radio(&dialog, "first_to")->text(), QString(vertical ? "Left" : "Top"));
        QCOMPARE(radio(&dialog, "third_from")->text(), QString(vertical ? "Right" : "Bottom"));
        // click() emits clicked() as a user's click would; setChecked() would not, and handlers
        // tied to that signal would be skipped.
        radio(&dialog, qPrintable(pick))->click();
        auto *widget = dialog.findChild<MeasureWidget *>("measurewidget");
        auto *field = widget->findChild<QLineEdit *>("measurement");
        if (inches) {
            // As typed: the inches, then the fraction chosen.
            const QStringList parts = entry.chopped(1).split(' ');
            // Selecting the old text first makes the typed digits replace it instead of being
            // added to it. For 47 1/4" the mark is chopped off and the rest split at the space, so
            // 47 is typed here and 1/4 is chosen in the combo box.
            field->selectAll();
            QTest::keyClicks(field, parts.at(0));
            auto *fraction = widget->findChild<QComboBox *>("fraction");
            fraction->setCurrentText(parts.at(1));
            // Setting the text from code does not emit activated(), which Qt keeps for a user's
            // choice, so it is sent by hand.
            Q_EMIT fraction->activated(fraction->currentIndex());
        } else {
            field->selectAll();
            QTest::keyClicks(field, entry);
            // editingFinished() normally comes with Return or loss of focus. The key clicks cause
            // neither, so the signal is sent by hand before the move.
            Q_EMIT field->editingFinished();
        }
        dialog.moveItem();
        const qreal got = edge == "left"    ? redItem->left()
                          : edge == "right" ? redItem->right()
                          : vertical        ? redItem->xCenter()
                                            : redItem->yCenter();
        QCOMPARE(got, expected);
        // Only the red member may move. Both transoms were placed at x = 0, hence the 0 for the
        // horizontal rows.
        QCOMPARE(blueItem->left(), vertical ? blue : 0.0);
    }

    // With the quick pick, "Centers" always measures centre to centre; without it, the sides
    // chosen count, whatever the quick pick last said.
    void centers_data()
    {
        QTest::addColumn<bool>("quickPick");
        QTest::addColumn<qreal>("expectedLeft");
        // The blue centre is 1000 + 25 = 1025. The red centre goes to 1525 and its left edge, 25
        // before that, to 1500.
        QTest::newRow("quick pick on") << true << 1025.0 + 500 - 25; // centre to centre
        // The blue right edge is 1050, so the red left edge goes to 1550. The 50 between the two
        // rows shows which rule was applied.
        QTest::newRow("quick pick off") << false << 1050.0 + 500;    // left to right edge
    }
    void centers()
    {
        QFETCH(bool, quickPick);
        QFETCH(qreal, expectedLeft);
        Window w;
        w.setSeriesName("S100");
        w.setMetric(true);
        VMullion *red = freeVMullion(&w, QPointF(2000, 0), 1000);
        VMullion *blue = freeVMullion(&w, QPointF(1000, 0), 1000);
        AdvancedDistance dialog;
        dialog.setRed(red);
        dialog.setBlue(blue);
        dialog.setWindow(&w);
        auto *quick = dialog.findChild<QGroupBox *>("quickpick_group");
        auto *to = dialog.findChild<QGroupBox *>("to_group");
        auto *from = dialog.findChild<QGroupBox *>("from_group");
        QVERIFY(!to->isEnabled() && !from->isEnabled()); // as the checked quick pick says
        radio(&dialog, "centers_btn")->setChecked(true); // not clicked: nothing else changes
        // The side buttons still say left edge although the centres button is checked. The two now
        // disagree, which is what lets the result show which of them moveItem() follows.
        QVERIFY(radio(&dialog, "first_to")->isChecked());
        if (!quickPick) {
            // setChecked() on a group box emits toggled() but not clicked(), so the latter is sent
            // by hand to enable the two side groups.
            quick->setChecked(false);
            Q_EMIT quick->clicked(false);
            QVERIFY(to->isEnabled() && from->isEnabled());
            radio(&dialog, "first_to")->click();
            radio(&dialog, "third_from")->click(); // the blue one's right edge, 1050
        }
        dialog.findChild<MeasureWidget *>("measurewidget")->setValue(500);
        dialog.moveItem();
        QCOMPARE(red->left(), expectedLeft);
        if (quickPick)
            QCOMPARE(red->xCenter() - blue->xCenter(), 500.0);
    }

    // --- the measurement dialog --------------------------------------------------------------

    void addMeasurementUntouched()
    {
        // Nothing is picked in the dialog here, so this pins down its defaults for two transoms: a
        // vertical measurement, centre to centre, at the alternate location.
        Window w;
        w.setSeriesName("S100");
        w.setMetric(true);
        HMullion *red = freeHMullion(&w, QPointF(0, 1000), 500);
        HMullion *blue = freeHMullion(&w, QPointF(0, 0), 500);
        AddMeasurement dialog;
        dialog.setRedItem(red);
        dialog.setBlueItem(blue);
        dialog.setWindow(&w);
        dialog.createMeasurement();
        QCOMPARE(w.vMeasurements().size(), 1);
        QVERIFY(w.measurements().isEmpty());
        Measurement *m = w.vMeasurements().first();
        QCOMPARE(m->firstItem(), red);
        QCOMPARE(m->firstLocation(), QString("Center"));
        QCOMPARE(m->secondItem(), blue);
        QCOMPARE(m->secondLocation(), QString("Center"));
        QVERIFY(m->altLocation());
        w.restackMeasurements();
        // The alternate location of a vertical measurement is left of the frame. Its place is
        // checked only after the lanes have been stacked.
        QVERIFY(m->x() + m->rect().width() < w.frameRect().left());
        // The span runs from the lower coordinate to the higher, whichever item is first: the blue
        // centre at 25 starts it although red is the first item.
        QCOMPARE(m->spanStart(), 25.0);
        QCOMPARE(m->spanEnd(), 1025.0);
    }

    void addMeasurementHorizontal()
    {
        Window w;
        w.setSeriesName("S100");
        w.setMetric(true);
        VMullion *red = freeVMullion(&w, QPointF(0, 0), 1000);
        VMullion *blue = freeVMullion(&w, QPointF(1000, 0), 1000);
        AddMeasurement dialog;
        dialog.setRedItem(red);
        dialog.setBlueItem(blue);
        dialog.setWindow(&w);
        radio(&dialog, "hozibtn")->click();
        QCOMPARE(dialog.measureType(), QString("H"));
        auto *first = dialog.findChild<QComboBox *>("selecteditem_location");
        auto *second = dialog.findChild<QComboBox *>("seconditem_location");
        // Choosing a direction presets the facing edges for the way the items lie: red is on the
        // left, so its right edge is measured to the left edge of blue.
        QCOMPARE(first->currentText(), QString("Right"));
        QCOMPARE(second->currentText(), QString("Left"));
        QCOMPARE(first->count(), 3);
        QCOMPARE(radio(&dialog, "altLocation")->text(), QString("Top"));
        radio(&dialog, "defaultLocation")->click(); // below the frame
        dialog.createMeasurement();
        Measurement *m = w.findMeasurement(red, "Right", blue, "Left");
        QVERIFY(m);
        QVERIFY(!m->altLocation());
        // From the red right edge at 50 to the blue left edge at 1000.
        QCOMPARE(m->spanEnd() - m->spanStart(), 950.0);
        dialog.createMeasurement(); // the same one again
        QCOMPARE(w.measurements().size(), 1);
        // Changing direction replaces the locations in both combo boxes, since Right and Left mean
        // nothing for a vertical measurement.
        radio(&dialog, "vertbtn")->click();
        QCOMPARE(first->currentText(), QString("Bottom"));
        QCOMPARE(second->currentText(), QString("Top"));
    }

    // Add Measurement of a measurement the drawing has: nothing is made, no step is pushed, the
    // one shown for it is selected and the user is told. With another item's measurement of
    // the same span, the one shown is that measurement's head.
    void addMeasurementOnTheDrawing_data()
    {
        QTest::addColumn<bool>("swapped"); // red and blue the other way round the second time
        QTest::addColumn<bool>("shownByAnother");
        QTest::newRow("the same red and blue") << false << false;
        QTest::newRow("red and blue the other way round") << true << false;
        QTest::newRow("shown by a measurement of the same span") << false << true;
    }
    void addMeasurementOnTheDrawing()
    {
        QFETCH(bool, swapped);
        QFETCH(bool, shownByAnother);
        Window w;
        w.setSeriesName("S100");
        w.setMetric(true);
        VMullion *left = freeVMullion(&w, QPointF(0, 0), 1000);
        VMullion *right = freeVMullion(&w, QPointF(1000, 0), 1000);
        // Beside the right one, its centre at the same x: its measurement spans the same.
        VMullion *twin = freeVMullion(&w, QPointF(1000, 1200), 500);
        left->setNAME("B");
        right->setNAME("C");
        twin->setNAME("A");
        // Each call of addMeasurement() on the window uses one answer. The third is needed only
        // when the twin's measurement is made first.
        DialogAnswer answers(
            {answerHorizontalCentres, answerHorizontalCentres, answerHorizontalCentres});
        FramorTest::MessageRecorder recorder;
        if (shownByAnother) {
            // The twin's centre is at 1025 like that of the right member, so both measurements
            // span 25 to 1025. The selection is cleared so that the next one holds just the left
            // and right members.
            selectInOrder({twin, left});
            w.addMeasurement();
            w.clearSelection();
        }
        selectInOrder({left, right});
        w.addMeasurement();
        Measurement *made = w.findMeasurement(left, "Center", right, "Center");
        QVERIFY(made);
        QVERIFY(recorder.isEmpty());
        // The first by name heads a chain: the other one, when there is one.
        made->setNAME("M2");
        // M1 sorts before M2, so the twin's measurement becomes the head and the one under test is
        // hidden behind it. Fixed names keep the outcome from depending on generated ones.
        if (Measurement *other = w.findMeasurement(twin, "Center", left, "Center")) {
            other->setNAME("M1");
            other->calcPos();
        }
        made->calcPos();
        w.restackMeasurements();
        Measurement *shown = w.measurementHead(made);
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        QCOMPARE(shown == made, !shownByAnother);

        // Taken after the renaming and restacking, so that any difference found later can come
        // only from the repeated request.
        const QString before = w.toXml();
        const int steps = w.undoStack()->count();
        const int count = int(w.measurements().size());
        w.clearSelection();
        if (swapped)
            selectInOrder({right, left});
        else
            selectInOrder({left, right});
        w.addMeasurement();
        // The dialog still opens for the repeated request; the duplicate is found only after it
        // has been answered.
        QCOMPARE(answers.titles().size(), shownByAnother ? 3 : 2);
        QCOMPARE(w.measurements().size(), count);
        QCOMPARE(w.toXml(), before);
        QCOMPARE(w.undoStack()->count(), steps);
        // The selection must hold the shown measurement alone: the two members selected for the
        // request are dropped from it.
        QCOMPARE(w.selectedItems(), QList<QGraphicsItem *>{shown});
        QCOMPARE(recorder.summary(),
                 QStringList{"information: Add Measurement / This measurement is already on the "
                             "drawing; it is selected."});
    }

    void noVerticalMeasurementOnAVerticalGridLine()
    {
        Window w;
        w.setSeriesName("S100");
        w.setMetric(true);
        VMullion *member = freeVMullion(&w, QPointF(0, 0), 1000);
        auto *line = new VGridLine(nullptr, &w);
        line->placeAt(QPointF(500, 0));
        AddMeasurement dialog;
        dialog.setRedItem(line);
        dialog.setBlueItem(member);
        dialog.setWindow(&w);
        // The direction is left untouched, as in addMeasurementUntouched(), but a vertical line
        // has no height to measure to, so the request must end with nothing made.
        dialog.createMeasurement();
        QVERIFY(w.vMeasurements().isEmpty());
        // Looks for the items themselves, so one that was created but never entered in the
        // vertical list would be noticed too.
        QCOMPARE(itemsOf<MItem>(&w).size(), 0);
    }

    // --- sizing ------------------------------------------------------------------------------

    void sizing_data()
    {
        // The lower end is the one with the smaller coordinate: left for a transom, top for a
        // mullion. A member held at one end gets no choice, and its free end moves; a free member
        // moves the end picked in the dialog.
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<QString>("ends"); // "", "lower" or "upper"
        QTest::addColumn<bool>("changeLower");
        QTest::addColumn<bool>("choiceEnabled");
        QTest::addColumn<QString>("fixedEdge"); // the edge that stays
        QTest::newRow("free transom, left end moves") << true << "" << true << true << "right";
        QTest::newRow("free transom, right end moves") << true << "" << false << true << "left";
        QTest::newRow("transom held at its right") << true << "upper" << false << false << "right";
        QTest::newRow("transom held at its left") << true << "lower" << false << false << "left";
        QTest::newRow("free mullion, top moves") << false << "" << true << true << "bottom";
        QTest::newRow("free mullion, bottom moves") << false << "" << false << true << "top";
        QTest::newRow("mullion hanging from a head")
            << false << "lower" << false << false << "top";
    }
    void sizing()
    {
        QFETCH(bool, horizontal);
        QFETCH(QString, ends);
        QFETCH(bool, changeLower);
        QFETCH(bool, choiceEnabled);
        QFETCH(QString, fixedEdge);
        Window w;
        w.setSeriesName("S100");
        w.setMetric(true);
        Mullion *member = nullptr;
        if (horizontal) {
            member = freeHMullion(&w, QPointF(500, 500), 400);
            // The holding members are placed to touch the transom, which covers 500 to 900: one
            // starts at 900, the other covers 450 to 500.
            if (ends == "upper")
                member->setUpperEnd(freeVMullion(&w, QPointF(900, 0), 2000));
            else if (ends == "lower")
                member->setLowerEnd(freeVMullion(&w, QPointF(450, 0), 2000));
        } else {
            member = freeVMullion(&w, QPointF(500, 500), 400);
            if (ends == "lower")
                member->setLowerEnd(freeHMullion(&w, QPointF(0, 450), 2000));
        }
        // Reads the member anew at each call, so the same function gives the edge before and after
        // sizing.
        const auto edge = [&] {
            if (fixedEdge == "left")
                return member->left();
            if (fixedEdge == "right")
                return member->right();
            if (fixedEdge == "top")
                return member->top();
            return member->bottom();
        };
        const qreal fixed = edge();
        const QString before = memberXml(member);
        bool enabled = false;
        // Runs while the dialog is open, which is the only time its widgets can be read. When the
        // left end of the free transom moves, 400 becomes 250 with the right edge still at 900, so
        // the left edge goes from 500 to 650.
        DialogAnswer answers({[&](QDialog *dialog) {
            enabled = dialog->findChild<QGroupBox *>("anchorpoint")->isEnabled();
            if (changeLower)
                radio(dialog, "Lower")->setChecked(true);
            dialog->findChild<MeasureWidget *>("measurement")->setValue(250);
            return int(QDialog::Accepted);
        }});
        // The slot is called by name, so a rename is not caught when compiling; invokeMethod()
        // then returns false and the check fails.
        QVERIFY(QMetaObject::invokeMethod(member, "setSize"));
        QCOMPARE(enabled, choiceEnabled);
        QCOMPARE(member->length(), 250.0);
        QCOMPARE(edge(), fixed);
        QCOMPARE(w.undoStack()->count(), 1);
        // Kept before the undo, because the pointer is no use afterwards and the name is how the
        // rebuilt member is found.
        const QString name = member->objectName();
        w.undoStack()->undo();
        // The step is the window's (what ends on the member follows it): the undo rebuilds it.
        member = qobject_cast<Mullion *>(w.findItem(name));
        QVERIFY(member);
        QCOMPARE(member->length(), 400.0);
        QCOMPARE(memberXml(member), before);
    }

    void sizingKeepsAnUntouchedLength_data()
    {
        QTest::addColumn<bool>("horizontal");
        QTest::newRow("transom") << true;
        QTest::newRow("mullion") << false;
    }
    // 1234.5678 mm is about 1555.36 thirty-seconds of an inch. Taking the length back from a value
    // rounded to 1555 of them would shrink the member to 1234.28 mm, so accepting without an edit
    // must leave the stored length alone.
    void sizingKeepsAnUntouchedLength()
    {
        QFETCH(bool, horizontal);
        Window w;
        w.setSeriesName("S100");
        w.setMetric(false);
        const qreal length = 1234.5678; // no whole 32nd of an inch
        // The two branches have different pointer types, so one is cast to the shared base to give
        // the conditional a single type.
        Mullion *member = horizontal
                              ? static_cast<Mullion *>(freeHMullion(&w, QPointF(0, 0), length))
                              : freeVMullion(&w, QPointF(0, 0), length);
        DialogAnswer answers({[](QDialog *) { return int(QDialog::Accepted); }});
        QVERIFY(QMetaObject::invokeMethod(member, "setSize"));
        QCOMPARE(member->length(), length);
        QCOMPARE(answers.titles(), QStringList{"SizeIt"});
    }

    void gridPointDialogChangesNothing()
    {
        Window w;
        w.setSeriesName("S100");
        VMullion *member = freeVMullion(&w, QPointF(0, 0), 1000);
        DialogAnswer answers({[](QDialog *) { return int(QDialog::Accepted); }});
        QVERIFY(QMetaObject::invokeMethod(member, "addGridPoint"));
        // Proves that the dialog did open; without this, the empty list below would also pass if
        // the slot had done nothing.
        QCOMPARE(answers.titles(), QStringList{"AddGridPoint"});
        QVERIFY(member->gridPoints().isEmpty());
    }
};

// The class has Q_OBJECT in a source file, so its moc output must be included after it, as below,
// for the test to link.
FRAMOR_TEST_MAIN(MeasureDialogsTest)
#include "tst_measuredialogs.moc"
