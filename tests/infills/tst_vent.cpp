/*
 * Runs Vent items through a real Window and compares what comes out with literal values: part
 * rows, side offsets, hinge and label, caption font, XML, the Add Row command and DXF. Tests that
 * need an opening take the frame from buildFrame(), place a vent with newVent() or a simulated
 * drag, and turn its hinge through the setHinge() helpers. Edits made through drag, menu or
 * addToOpening() are also checked on the window's undo stack, whereas newVent() and setHinge()
 * leave that stack empty, so the expected command counts start from zero. init() must have loaded
 * the catalogue and replaced the current job before any item is made.
 */
#include "tests/infills/GlassFixture.h"
#include "tests/support/Catalogue.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/DxfReader.h"
#include "tests/support/MemberFixture.h"
#include "tests/support/Rebuild.h"
#include "tests/support/TestMain.h"
#include "tests/support/ViewDrag.h"

#include "service/Job.h"
#include "core/XmlWriter.h"
#include "infills/HingeGui.h"
#include "infills/Vent.h"
#include "scene/ElevationView.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QDomDocument>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QUndoStack>

#include <memory>

namespace {

// The vent tests' window on tests/fixtures/vents.sql: series D100 of SUP, job 7, window W2;
// jambs x 0..50 and 650..700 from y 0 to 1050, a head (y 0..50) and a sill (y 1000..1050)
// between them: an opening of 600 x 950 at (50, 50).
void buildFrame(Window *window)
{
    // The job and window ids set here come back as the "7|W2" columns of ventRows(), so the two
    // places have to change together.
    window->setSeriesName(QStringLiteral("D100"));
    window->setMetric(true);
    window->setJobID(7);
    window->setWindowID(QStringLiteral("W2"));
    makeVMullion(window, "Jamb", "J-1", QPointF(0, 0), 1050)->setNAME(QStringLiteral("JambL"));
    makeVMullion(window, "Jamb", "J-1", QPointF(650, 0), 1050)->setNAME(QStringLiteral("JambR"));
    // Head and sill are only dropped at x 100, somewhere between the jambs; connect() is what
    // makes them span from jamb to jamb and so closes the opening.
    HMullion *head = makeHMullion(window, "Head", "H-1", QPointF(100, 0));
    head->setNAME(QStringLiteral("Head"));
    head->connect();
    HMullion *sill = makeHMullion(window, "Sill", "S-1", QPointF(100, 1000));
    sill->setNAME(QStringLiteral("Sill"));
    sill->connect();
}

// Half of 600 x 950 added to the opening's corner: 50 + 300 = 350 and 50 + 475 = 525.
const QPointF openingCentre(350, 525);

// Gives null when nothing was created or the item is not a Vent, so callers verify the result
// before using it. No undo command is pushed.
Vent *newVent(Window *window, const QPointF &at = openingCentre)
{
    return qobject_cast<Vent *>(
        Glass::createInOpening(window, QStringLiteral("Vents"), QStringLiteral("VT-1"), at));
}

// Goes through the meta-object, so setHinge must stay a slot or invokable; the Q_ARG type picks
// the overload. A failing QVERIFY here marks the test as failed but returns only from this helper,
// and the caller runs on.
void setHinge(Vent *vent, const QString &name)
{
    QVERIFY(QMetaObject::invokeMethod(vent, "setHinge", Q_ARG(QString, name)));
}

// The overload by index, which takes the label from Vent::hingeNames() instead of from the
// caller's text.
void setHinge(Vent *vent, int index)
{
    QVERIFY(QMetaObject::invokeMethod(vent, "setHinge", Q_ARG(int, index)));
}

// A window of the frame's series with the given items in its XML.
std::unique_ptr<Window> windowWith(const QString &items)
{
    Window frame;
    buildFrame(&frame);
    QString xml = frame.toXml();
    // The items go in just before the closing tag, after the frame's own members. replace()
    // changes each match, so this counts on a single "</Window>" in the text.
    xml.replace("</Window>", items + "</Window>");
    return FramorTest::rebuildWindow(xml);
}

// The content is pasted in as raw XML between the name and the component type, so it has to be
// well formed already. The two-argument arg() fills both places in one pass, so a "%1" inside the
// name would not be replaced by the content.
QString ventElement(const QString &name, const QString &content)
{
    return QStringLiteral("<ITEM><Vent><objectName>%1</objectName>%2"
                          "<componentType>Vent</componentType></Vent></ITEM>")
        .arg(name, content);
}

// Leaves out vents already scheduled for deletion, which can still be in the scene. The order is
// the scene's, so the tests rely on the number of vents or on a list of one, not on positions in
// the list.
QList<Vent *> vents(Window *window)
{
    QList<Vent *> list;
    for (QGraphicsItem *item : window->items()) {
        auto *vent = dynamic_cast<Vent *>(item);
        if (vent && !vent->isScheduledForDeletion())
            list << vent;
    }
    return list;
}

// The root of the returned text is a wrapper around the item's own element, which is why
// xmlReading() steps down one level to reach "Vent".
QString itemXml(FrameItem *item)
{
    QString text;
    XmlWriter writer(&text);
    item->dumpXml(&writer);
    return text;
}

// Matches the whole text exactly and returns null when no entry has it. The action is triggered
// after this function has returned, so it depends on the menu built here still being alive.
QAction *menuAction(FrameItem *item, const QString &text)
{
    for (QAction *action : item->buildContextMenu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The sizes follow from the 600 x 950 opening and the catalogue offsets that offsets_data() lists.
// The sash grows by 12 at top and bottom and by 6 at each side: 950 + 24 = 974 and 600 + 12 = 612.
// The glass shrinks by 20 on each side: 950 - 40 = 910 and 600 - 40 = 560.
QStringList ventRows(const QString &name)
{
    return {name + "|VT-1(Left Hinge)|7|W2|974|1|612|SUP|Vent|Vent sash|NULL",
            name + "|VT-1(Left Hinge)|7|W2|910|1|560|SUP|Glass|Vent glass 6 mm|NULL"};
}

} // namespace

class VentTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so a row starts
    // from a freshly loaded catalogue and a new job. If the load fails, the test function is not
    // run.
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("vents.sql", &error), qPrintable(error));
        replaceCurrentJob();
    }
    // Runs after a failed test too, so the job set by init() does not carry over into the next
    // row.
    void cleanup() { clearCurrentJob(); }

    // --- parts -------------------------------------------------------------------------------

    void partRows_data()
    {
        QTest::addColumn<QString>("made");
        QTest::newRow("placed, hinge named") << "named";
        QTest::newRow("dropped, hinge by index") << "dropped";
        QTest::newRow("dropped, saved and reloaded") << "reloaded";
    }
    // Three ways to arrive at the same left-hinged vent, which must all end in the same part rows.
    // "reloaded" takes the drop route first and then goes once through XML.
    void partRows()
    {
        QFETCH(QString, made);
        ElevationView view;
        Window *window = view.window();
        buildFrame(window);
        // Reaches 100 beyond the frame at the top left, so the refused drag point (-50, -50) is
        // still inside the scene but outside the frame.
        window->setSceneRect(-100, -100, 1000, 1300);
        view.resize(800, 600);
        view.show();
        // The drag points come from mapFromScene(), which depends on the viewport's size, so the
        // view has to be shown and laid out before they are worked out.
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        Vent *vent = nullptr;
        if (made == "named") {
            vent = newVent(window);
            QVERIFY(vent);
            setHinge(vent, QStringLiteral("Left"));
        } else {
            // The first two drags pass false and do not drop: one is accepted over the opening,
            // the other refused outside the frame. Only the third drops, and the single vent and
            // single command checked below would show it if a mere hover had added something.
            const QPoint at = view.mapFromScene(openingCentre);
            QVERIFY(FramorTest::sendDrag(&view, "Vents,VT-1", at, false));
            QVERIFY(
                !FramorTest::sendDrag(&view, "Vents,VT-1", view.mapFromScene(-50, -50), false));
            QVERIFY(FramorTest::sendDrag(&view, "Vents,VT-1", at, true));
            QCOMPARE(vents(window).size(), 1);
            vent = vents(window).first();
            QCOMPARE(window->undoStack()->count(), 1);
            QCOMPARE(window->undoStack()->text(0), QString("Add Item"));
            // A dropped vent starts with the top hinge, so the left hinge compared later can only
            // come from the setHinge() call that follows.
            QCOMPARE(vent->hinge(), int(Vent::Top));
            QCOMPARE(vent->label(), QString("VT-1(Top Hinge)"));
            setHinge(vent, 1);
        }
        QCOMPARE(vent->rect(), QRectF(0, 0, 600, 950));
        QCOMPARE(vent->label(), QString("VT-1(Left Hinge)"));
        // Declared outside the branch because vent is pointed into the reloaded window, which must
        // live until the parts have been calculated.
        std::unique_ptr<Window> reloaded;
        if (made == "reloaded") {
            reloaded = FramorTest::rebuildWindow(window->toXml());
            const QString name = vent->objectName();
            vent = qobject_cast<Vent *>(reloaded->findItem(name));
            QVERIFY(vent);
            QCOMPARE(vent->hinge(), int(Vent::Left));
        }
        // Empties the parts first so that only this vent's rows are compared. They are read in
        // rowid order, so the sash row has to be written before the glass row.
        clearParts();
        FramorTest::calcParts(vent);
        QCOMPARE(partRowsByRowid(), ventRows(vent->objectName()));
    }

    // Placing VT-600 does two things, adding the vent and moving the sill, and both must go into
    // one command. Otherwise a single undo could not bring back the XML taken before.
    void initialHeightIsOneStep()
    {
        Window window;
        buildFrame(&window);
        const QString before = window.toXml();
        auto *vent = qobject_cast<Vent *>(
            Glass::addToOpening(&window, "Vents", "VT-600", QPointF(350, 525)));
        QVERIFY(vent);
        FrameItem *sill = window.findItem("Sill");
        // The vent is 600 high and the opening starts at y 50, so the sill's top moves from 1000
        // to 50 + 600 = 650.
        QCOMPARE(sill->top(), 650.0);
        QCOMPARE(vent->rect(), QRectF(0, 0, 600, 600));
        QCOMPARE(window.undoStack()->count(), 1);
        QCOMPARE(window.undoStack()->text(0), QString("Add Item"));
        const QString after = window.toXml();
        window.undoStack()->undo();
        QCOMPARE(window.toXml(), before);
        window.undoStack()->redo();
        // Redo has to restore the same XML, names included, without leaving a second vent behind.
        QCOMPARE(window.toXml(), after);
        QCOMPARE(vents(&window).size(), 1);
    }

    void offsets_data()
    {
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("partnum");
        QTest::addColumn<double>("offset");
        // This row and the next set the same parameters and ask for the same side; the part number
        // alone decides between the glass offset 12 and the vent offset 30.
        QTest::newRow("glass part: its own side's glass offset")
            << "GlassHOffset=12;VentHOffset=30"
            << "Left"
            << "VENT-GLASS" << 12.0;
        QTest::newRow("other part: the vent offset") << "GlassHOffset=12;VentHOffset=30"
                                                     << "Left"
                                                     << "VS-1" << 30.0;
        // A vent side offset that is set but is no number goes straight to the sizing table: the
        // result is 6, not the 5 of VentOffset. The glass offsets differ, as the GlassVOffset row
        // shows.
        QTest::newRow("vent offset no number: the sizing table") << "VentVOffset=abc;VentOffset=5"
                                                                 << "Up"
                                                                 << "VS-1" << 6.0;
        // Left and Right read the H parameters, Up and Down the V ones. With no usable value for
        // the side, the general VentOffset applies.
        QTest::newRow("vertical offset, across: the general one") << "VentOffset=5"
                                                                  << "Left"
                                                                  << "VS-1" << 5.0;
        QTest::newRow("catalogue defaults, vertical") << ""
                                                      << "Down"
                                                      << "VS-1" << 12.0;
        QTest::newRow("catalogue defaults, across: sizing") << ""
                                                            << "Right"
                                                            << "VS-1" << 6.0;
        QTest::newRow("glass part: the general glass offset") << ""
                                                              << "Up"
                                                              << "GLASS-6" << -20.0;
        // Here the unreadable side value does fall back to the general glass offset, the
        // catalogue's -20.
        QTest::newRow("glass side offset no number: the general one") << "GlassVOffset=x"
                                                                      << "Up"
                                                                      << "GLASS-6" << -20.0;
        // The empty value overrides the catalogue's -20, so nothing is left but the sizing table's
        // 6.
        QTest::newRow("no glass offset: sizing") << "GlassOffset="
                                                 << "Left"
                                                 << "glass-6" << 6.0;
    }
    void offsets()
    {
        QFETCH(QString, parameters);
        QFETCH(QString, direction);
        QFETCH(QString, partnum);
        QFETCH(double, offset);
        Window window;
        buildFrame(&window);
        Vent *vent = newVent(&window);
        QVERIFY(vent);
        // Overrides are laid over the catalogue's parameters, so an empty string changes nothing.
        // section() splits at the first '=', which makes "GlassOffset=" set an empty value rather
        // than leave the parameter alone.
        for (const QString &pair : parameters.split(';', Qt::SkipEmptyParts))
            vent->setParameterValue(pair.section('=', 0, 0), pair.section('=', 1));
        // getOffset() is given the neighbour on the side that the direction names. Any direction
        // other than the first three takes the right neighbour.
        FrameItem *neighbour = direction == "Up"     ? vent->topItem()
                               : direction == "Down" ? vent->bottomItem()
                               : direction == "Left" ? vent->leftItem()
                                                     : vent->rightItem();
        QCOMPARE(vent->getOffset(neighbour, direction, partnum), offset);
    }

    // --- hinge -------------------------------------------------------------------------------

    void hingeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("hinge");
        QTest::newRow("Top") << "Top" << 3;
        QTest::newRow("Bottom") << "Bottom" << 4;
        QTest::newRow("Left") << "Left" << 1;
        QTest::newRow("Right") << "Right" << 2;
        QTest::newRow("LeftSlider") << "LeftSlider" << 5;
        QTest::newRow("RightSlider") << "RightSlider" << 6;
        // Names are matched by case. An unknown name is not refused: it sets hinge 0.
        QTest::newRow("lower case") << "left" << 0;
        QTest::newRow("Unset is no name it reads") << "Unset" << 0;
    }
    void hingeNames()
    {
        QFETCH(QString, name);
        QFETCH(int, hinge);
        Window window;
        auto *vent = new Vent(nullptr, &window);
        // A new vent starts with the top hinge, 3, before any name has been read.
        QCOMPARE(vent->hinge(), 3);
        QCOMPARE(vent->componentType(), QString("Vent"));
        QVERIFY(vent->objectName().startsWith("Vent"));
        vent->setDetail("VT-1");
        setHinge(vent, name);
        QCOMPARE(vent->hinge(), hinge);
        // By name, the label keeps the text as it was given, even when it was not recognised:
        // "left" gives hinge 0 but "VT-1(left Hinge)". The call by index below then turns that
        // into "VT-1(Unset Hinge)".
        QCOMPARE(vent->label(), "VT-1(" + name + " Hinge)");
        // By index the label takes the index's own name.
        setHinge(vent, hinge);
        QCOMPARE(vent->label(), "VT-1(" + Vent::hingeNames().at(hinge) + " Hinge)");
    }

    void hingeIndexOutOfRange()
    {
        Window window;
        auto *vent = new Vent(nullptr, &window);
        vent->setDetail("VT-1");
        // The valid indexes run from 0 to 6, so 7 is the first one past the end. Setting 4 before
        // each try makes sure that the 0 comes from the bad index and is not left over from the
        // round before.
        for (int index : {7, -1}) {
            setHinge(vent, 4);
            setHinge(vent, index);
            QCOMPARE(vent->hinge(), 0);
            QCOMPARE(vent->label(), QString("VT-1(Unset Hinge)"));
        }
        // A new detail keeps the label in the hinge form.
        setHinge(vent, 2);
        vent->setDetail("VT-2");
        QCOMPARE(vent->label(), QString("VT-2(Right Hinge)"));
    }

    void hingeDialog_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("hinge");
        QTest::addColumn<int>("commands");
        // Accepting the dialog without a change must push no command, just as cancelling does.
        QTest::newRow("OK untouched") << "ok" << 4 << 0;
        QTest::newRow("Left Hinge clicked") << "left" << 1 << 1;
        QTest::newRow("Cancel") << "cancel" << 4 << 0;
    }
    void hingeDialog()
    {
        QFETCH(QString, answer);
        QFETCH(int, hinge);
        QFETCH(int, commands);
        Window window;
        buildFrame(&window);
        Vent *vent = newVent(&window);
        QVERIFY(vent);
        setHinge(vent, QStringLiteral("Bottom"));
        const QString before = window.toXml();
        bool preChecked = false;
        // The answer is set up before the action is triggered, because the dialog opens during
        // trigger(). The lambda only records preChecked: QVERIFY's bare return does not fit a
        // function returning int, so the check waits until the dialog has closed.
        FramorTest::DialogAnswer answers({[&](QDialog *dialog) {
            auto *gui = qobject_cast<HingeGui *>(dialog);
            if (!gui)
                return int(QDialog::Rejected);
            QAbstractButton *bottom = gui->findChild<QAbstractButton *>("bottom");
            // The dialog must open on the vent's present hinge; 4 is Bottom, both as button id and
            // as hinge index.
            preChecked = bottom && bottom->isChecked() && gui->buttons()->checkedId() == 4;
            if (answer == "cancel")
                return int(QDialog::Rejected);
            if (answer == "left")
                gui->findChild<QAbstractButton *>("left")->click();
            return int(QDialog::Accepted);
        }});
        QAction *action = menuAction(vent, "Set Hinge");
        QVERIFY(action);
        action->trigger();
        // Exactly one dialog may have opened. The list would also differ if none had.
        QCOMPARE(answers.titles(), QStringList{"HingeGui"});
        QVERIFY(preChecked);
        QCOMPARE(vent->hinge(), hinge);
        QCOMPARE(vent->label(), "VT-1(" + Vent::hingeNames().at(hinge) + " Hinge)");
        QCOMPARE(window.undoStack()->count(), commands);
        // The XML was taken after the hinge was set to Bottom, so undo has to return to Bottom and
        // not to the default Top.
        if (commands) {
            window.undoStack()->undo();
            QCOMPARE(window.toXml(), before);
        }
    }

    void hingeDialogButtons()
    {
        HingeGui gui;
        QCOMPARE(gui.hinge(), 0);
        const QStringList names{"left", "right", "top", "bottom", "leftSlider", "rightSlider"};
        // Button ids equal the hinge indexes. They start at 1 because 0 means that nothing is
        // checked, hence the id - 1 into the list of names.
        for (int id = 1; id <= 6; ++id) {
            gui.checkHinge(id);
            QCOMPARE(gui.hinge(), id);
            QCOMPARE(gui.buttons()->button(id)->objectName(), names.at(id - 1));
        }
        // Neither 0 nor 9 has a button, so both calls leave the last valid choice, 6, checked.
        gui.checkHinge(0);
        gui.checkHinge(9);
        QCOMPARE(gui.hinge(), 6); // nothing else checked
    }

    void menu()
    {
        Window window;
        buildFrame(&window);
        Vent *vent = newVent(&window);
        QVERIFY(vent);
        QStringList texts;
        for (QAction *action : vent->buildContextMenu()->actions())
            texts << action->text();
        // The lists are compared whole, so a new, missing or moved menu entry fails here.
        QCOMPARE(texts, (QStringList{"Set Hinge", "Add Row", "Delete", "Show Parts"}));
    }

    void captionFont_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("hinge");
        QTest::newRow("room for both lines") << "wide"
                                             << "Top";
        QTest::newRow("room for neither") << "none"
                                          << "Top";
        QTest::newRow("the detail fits, the hinge line does not") << "detail"
                                                                  << "RightSlider";
    }
    void captionFont()
    {
        QFETCH(QString, width);
        QFETCH(QString, hinge);
        Window window;
        auto *vent = new Vent(nullptr, &window);
        vent->setDetail("VT-1");
        setHinge(vent, hinge);
        const QString hingeLine = "(" + hinge + " Hinge)";
        // Fitting starts at 75 points and goes down in steps of two, so the sizes expected below
        // are odd numbers.
        QFont start("Helvetica", 75);
        qreal available = 1e9;
        if (width == "none")
            available = 0;
        else if (width == "detail")
            available = QFontMetricsF(start).horizontalAdvance("VT-1") + 1;
        vent->setWidth(available);
        vent->fitLabelFont();
        const int size = vent->labelFont().pointSize();
        QCOMPARE(vent->labelFont().family(), QString("Helvetica"));
        if (width == "wide") {
            // Even with ample room one step is taken: 75 fits and 75 - 2 = 73 is kept.
            QCOMPARE(size, 73);
        } else if (width == "none") {
            // With no room the size stops at the lower bound: 33 steps of two lead from 75 to 9.
            QCOMPARE(size, 9);
        } else {
            // The wider hinge line decides: smaller than the detail alone would need, and the
            // size measured last (two points up) fits.
            QVERIFY(size < 73);
            QFont measured = start;
            measured.setPointSize(size + 2);
            // At the lower bound the text may still be too wide, so the width is only checked for
            // sizes above 9.
            QVERIFY(size <= 9 ||
                    QFontMetricsF(measured).horizontalAdvance(hingeLine) <= available);
        }
        const QFontMetricsF metrics(vent->labelFont());
        // The height is checked against the font left by fitLabelFont(), not the starting font.
        QCOMPARE(vent->labelHeight(), metrics.ascent() + metrics.descent() + 1);
    }

    // --- XML ---------------------------------------------------------------------------------

    void xmlReading_data()
    {
        QTest::addColumn<QString>("hingeElement");
        QTest::addColumn<int>("hinge");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("written");
        QTest::newRow("RightSlider")
            << "<Hinge>RightSlider</Hinge>" << 6 << "VT-1(RightSlider Hinge)"
            << "RightSlider";
        // The label keeps the text that was read, but the hinge is 0, so "Unset" is written back
        // and not "left".
        QTest::newRow("lower case left") << "<Hinge>left</Hinge>" << 0 << "VT-1(left Hinge)"
                                         << "Unset";
        // Without the element the vent keeps the top hinge it was constructed with, and that hinge
        // is written out.
        QTest::newRow("no Hinge") << "" << 3 << "VT-1(Top Hinge)"
                                  << "Top";
        QTest::newRow("Hinge after the detail")
            << "<Hinge>Bottom</Hinge>" << 4 << "VT-1(Bottom Hinge)"
            << "Bottom";
    }
    void xmlReading()
    {
        QFETCH(QString, hingeElement);
        QFETCH(int, hinge);
        QFETCH(QString, label);
        QFETCH(QString, written);
        // The row's name chooses the order of the elements, so renaming that row would silently
        // make it test the ordinary order. The label has to be the same whether the hinge or the
        // detail is read first.
        const QString content = QString(QTest::currentDataTag()) == "Hinge after the detail"
                                    ? "<detail>VT-1</detail>" + hingeElement
                                    : hingeElement + "<detail>VT-1</detail>";
        // The Position disagrees with the frame on purpose. As the four neighbours are named, the
        // vent must fill the 600 x 950 opening and not keep 100 x 200.
        std::unique_ptr<Window> window = windowWith(ventElement(
            "V", content +
                     "<Left>JambL</Left><Right>JambR</Right><Top>Head</Top>"
                     "<Bottom>Sill</Bottom><Position X=\"60\" Y=\"70\" H=\"200\" W=\"100\"/>"));
        auto *vent = qobject_cast<Vent *>(window->findItem("V"));
        QVERIFY(vent);
        QCOMPARE(vent->hinge(), hinge);
        QCOMPARE(vent->label(), label);
        QCOMPARE(vent->rect(), QRectF(0, 0, 600, 950));
        QDomDocument stream;
        QVERIFY(stream.setContent(itemXml(vent)));
        const QDomElement element = stream.documentElement().firstChildElement("Vent");
        // The two writers put the element in different places: the stream writes Hinge first in
        // the vent, the DOM writes it last before ATTRIBUTES. Both must give the same text.
        QCOMPARE(element.firstChildElement().tagName(), QString("Hinge"));
        QCOMPARE(element.firstChildElement("Hinge").text(), written);
        QDomDocument dom;
        vent->dumpDom(dom);
        const QDomElement domVent = dom.documentElement().firstChildElement("Vent");
        QCOMPARE(domVent.firstChildElement("Hinge").text(), written);
        QCOMPARE(domVent.lastChildElement("ATTRIBUTES").previousSiblingElement().tagName(),
                 QString("Hinge"));

        // What was written reads back as the same hinge.
        std::unique_ptr<Window> again = FramorTest::rebuildWindow(window->toXml());
        auto *back = qobject_cast<Vent *>(again->findItem("V"));
        QVERIFY(back);
        QCOMPARE(back->hinge(), hinge);
        // Once the window has been loaded from its own XML, another round of writing and loading
        // must change nothing.
        QCOMPARE(again->toXml(), FramorTest::rebuildWindow(again->toXml())->toXml());
    }

    // --- row ---------------------------------------------------------------------------------

    void addRow()
    {
        Window window;
        window.setSeriesName("D100");
        window.setMetric(true);
        makeVMullion(&window, "Jamb", "J-1", QPointF(0, 0), 1050);
        makeVMullion(&window, "Jamb", "J-1", QPointF(1500, 0), 1050);
        HMullion *head = makeHMullion(&window, "Head", "H-1", QPointF(100, 0));
        HMullion *sill = makeHMullion(&window, "Sill", "S-1", QPointF(100, 1000));
        QVERIFY(head->connect() && sill->connect());
        // These need the connected head and sill to join to. They split the width into three bays,
        // with the left one ending at x 500; the pane goes into the right bay and the vent into
        // the middle one.
        for (qreal x : {500.0, 1000.0})
            QVERIFY(makeVMullion(&window, "VMullion", "V-1", QPointF(x, 500))->connect());
        Glass *glass = Glass::createInOpening(&window, "Glass", "GL-1", QPointF(1275, 525));
        QVERIFY(glass);
        Vent *middle = newVent(&window, QPointF(775, 525));
        QVERIFY(middle);
        setHinge(middle, QStringLiteral("Left"));
        // Confirms that the set-up pushed nothing, so the count of 1 further down belongs to Add
        // Row alone.
        QVERIFY(window.undoStack()->count() == 0);

        QAction *action = menuAction(middle, "Add Row");
        QVERIFY(action);
        action->trigger();
        QList<Vent *> all = vents(&window);
        // The left bay is the only free one. A total of two shows that the bay holding the pane
        // was passed over.
        QCOMPARE(all.size(), 2);
        all.removeOne(middle);
        Vent *made = all.first();
        // The rect is in the item's own coordinates, so its size is joined with pos(). The bay
        // runs from the jamb's edge at 50 to the mullion at 500, which gives the width of 450.
        QCOMPARE(QRectF(made->pos(), made->rect().size()), QRectF(50, 50, 450, 950));
        QCOMPARE(made->hinge(), int(Vent::Left));
        QCOMPARE(made->label(), QString("VT-1(Left Hinge)"));
        QCOMPARE(made->detail(), QString("VT-1"));
        QCOMPARE(window.undoStack()->count(), 1);
        QCOMPARE(window.undoStack()->text(0), QString("Add Row"));

        // Selecting all glass takes panes only.
        window.clearSelection();
        // A Vent is a Glass too, as newVent() casts down from what Glass creates, so a selection
        // by type alone would pick up both vents as well.
        window.allGlass();
        QCOMPARE(window.selectedItems(), QList<QGraphicsItem *>{glass});

        window.undoStack()->undo();
        QCOMPARE(vents(&window), QList<Vent *>{middle});
    }

    // --- DXF ---------------------------------------------------------------------------------

    void dxf()
    {
        // One vent of each hinge, 400 x 300, 500 apart, where their Position puts them.
        QString items;
        const QStringList names = Vent::hingeNames();
        // The index is both the hinge and the place: vent i starts at x 2000 + 500 * i, so V3, the
        // top hinge, covers 3500 to 3900. No neighbours are named, so Position stands, well clear
        // of the frame.
        for (int i = 0; i < names.size(); ++i) {
            items += ventElement(QStringLiteral("V%1").arg(i),
                                 QStringLiteral("<Hinge>%1</Hinge><detail>VT-1</detail>"
                                                "<Position X=\"%2\" Y=\"2000\" H=\"300\" "
                                                "W=\"400\"/>")
                                     .arg(names.at(i))
                                     .arg(2000 + 500 * i));
        }
        items += ventElement("Narrow", "<detail>ABCDEFGHIJ</detail>"
                                       "<Position X=\"2000\" Y=\"3000\" H=\"300\" W=\"100\"/>");
        std::unique_ptr<Window> window = windowWith(items);
        const QString path = QDir::temp().filePath("vents.dxf");
        QVERIFY(window->exportDxf(path));
        const QJsonObject read = FramorTest::readDxf(path);
        // The default of -1 keeps a missing key from passing as zero errors.
        QCOMPARE(read.value("auditErrors").toInt(-1), 0);

        // Where each symbol's lines meet: the one vertex off the corners.
        enum Side { LeftEdge, RightEdge, UpperEdge, LowerEdge };
        // Both tables are indexed by hinge, in the order of Vent::hingeNames(), and need an entry
        // for each name. The top and bottom symbols have 7 vertices, the others 8.
        const int vertexCounts[] = {8, 8, 8, 7, 7, 8, 8};
        const Side meeting[] = {LeftEdge,  LeftEdge, RightEdge, UpperEdge,
                                LowerEdge, LeftEdge, LeftEdge};
        const QJsonArray entities = read.value("entities").toArray();
        for (int i = 0; i < names.size(); ++i) {
            const double x1 = 2000 + 500 * i;
            const double x2 = x1 + 400;
            // DXF has y pointing up, so the vent's scene range 2000 to 2300 becomes -2300 to
            // -2000, and y1 is its lower edge.
            const double y1 = -2300;
            const double y2 = -2000;
            int symbols = 0;
            int texts = 0;
            for (const QJsonValue &value : entities) {
                const QJsonObject entity = value.toObject();
                if (entity.value("type") == "TEXT") {
                    const QJsonArray at = entity.value("insert").toArray();
                    // Texts are assigned to a vent by their centre. The narrow vent's lies at x
                    // 2050 and cannot be taken for V0's at 2200.
                    if (at.at(0).toDouble() != (x1 + x2) / 2)
                        continue;
                    QCOMPARE(at.at(1).toDouble(), (y1 + y2) / 2);
                    QCOMPARE(entity.value("text").toString(), QString("VT-1"));
                    QCOMPARE(entity.value("height").toDouble(), 75.0);
                    ++texts;
                    continue;
                }
                const QJsonArray vertices = entity.value("vertices").toArray();
                // Only the first vertex is tested. The x range leaves out the frame and the other
                // vents, and the lower y limit leaves out the narrow vent, which shares V0's x
                // range but lies below -3000.
                if (vertices.isEmpty() || vertices.at(0).toArray().at(0).toDouble() < x1 ||
                    vertices.at(0).toArray().at(0).toDouble() > x2 ||
                    vertices.at(0).toArray().at(1).toDouble() < y1)
                    continue;
                ++symbols;
                QVERIFY(entity.value("closed").toBool());
                QCOMPARE(vertices.size(), vertexCounts[i]);
                QList<QPointF> off;
                for (const QJsonValue &v : vertices) {
                    const QPointF p(v.toArray().at(0).toDouble(), v.toArray().at(1).toDouble());
                    // A corner has both its x and its y on the outline; a point that misses either
                    // one is kept as a meeting point.
                    if ((p.x() != x1 && p.x() != x2) || (p.y() != y1 && p.y() != y2))
                        off << p;
                }
                QVERIFY2(!off.isEmpty(), qPrintable(names.at(i)));
                // Indexed by Side, so the order must follow the enum. For V3 the upper edge gives
                // (3700, -2000).
                const QPointF expected[] = {{x1, (y1 + y2) / 2},
                                            {x2, (y1 + y2) / 2},
                                            {(x1 + x2) / 2, y2},
                                            {(x1 + x2) / 2, y1}};
                for (const QPointF &p : off)
                    QCOMPARE(p, expected[meeting[i]]);
            }
            // Exactly one of each: an undrawn vent would pass the loop without a single
            // comparison, and one drawn twice would match both times.
            QVERIFY2(symbols == 1, qPrintable(names.at(i)));
            QVERIFY2(texts == 1, qPrintable(names.at(i)));
        }
        bool narrow = false;
        for (const QJsonValue &value : entities) {
            const QJsonObject entity = value.toObject();
            if (entity.value("text") == "ABCDEFGHIJ") {
                // Ten characters in a width of 100 bring the text height down from the usual 75.
                // The flag makes sure that the text was found at all.
                QCOMPARE(entity.value("height").toDouble(), 7.5);
                narrow = true;
            }
        }
        QVERIFY(narrow);
    }
};

FRAMOR_TEST_MAIN(VentTest)
#include "tst_vent.moc"
