/*
 * Tests the labels of a window and the lines that join a label to another item: their dialogs,
 * context menu, undo steps, XML and removal. Each test gets a freshly loaded catalogue and a new
 * current job from init(), then builds its own window with the helpers above the class. Lines are
 * drawn as a user would draw them, by selecting the target and triggering the label's menu entry.
 * Undo and XML reading can replace the objects, so the tests look items up again by name instead
 * of keeping old pointers. settle() has to run before a test may expect a deleted item to be gone.
 */
#include "tests/infills/GlassFixture.h"
#include "tests/support/Catalogue.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/MemberFixture.h"
#include "tests/support/TestMain.h"

#include "core/XmlText.h"
#include "infills/Label.h"
#include "infills/LineItem.h"
#include "infills/NewLabel.h"
#include "infills/Vent.h"
#include "scene/ElevationView.h"
#include "service/Job.h"

#include <QColorDialog>
#include <QDomDocument>
#include <QFontDialog>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QUndoStack>
#include <QXmlStreamWriter>

#include <memory>

namespace {

// One character within Latin-1 and two outside it, so storing the text as 8-bit characters needs
// both plain bytes and character references.
const QString foreignText = QString::fromUtf8("Öffnung € 漢");

QString domText(FrameItem *item)
{
    QDomDocument document;
    item->dumpDom(document);
    return document.toString(1);
}

// An item scheduled for deletion can still be in the scene until the event loop runs, so it is
// left out. The dynamic_cast also accepts classes derived from T.
template<typename T>
QList<T *> itemsOf(Window *window)
{
    QList<T *> list;
    for (QGraphicsItem *item : window->items()) {
        auto *found = dynamic_cast<T *>(item);
        if (found && !found->isScheduledForDeletion())
            list << found;
    }
    return list;
}

QStringList menuTexts(FrameItem *item)
{
    QStringList texts;
    for (QAction *action : item->buildContextMenu()->actions())
        texts << action->text();
    return texts;
}

// Asks the item for its menu anew on each call, so the entries match the current selection and
// border. Returns null when no entry has exactly this text; the callers use that to tell that an
// entry isn't offered.
QAction *menuAction(FrameItem *item, const QString &text)
{
    for (QAction *action : item->buildContextMenu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The rect is in item coordinates, so adding pos() gives scene coordinates as long as the item is
// neither rotated nor the child of another item.
QPointF centre(const FrameItem *item)
{
    return item->pos() + item->rect().center();
}

// A frame of jambs, head and sill around an opening of 600 x 950 at (50, 50).
void buildFrame(Window *window)
{
    window->setSeriesName(QStringLiteral("D100"));
    window->setMetric(true);
    window->setJobID(7);
    window->setWindowID(QStringLiteral("W2"));
    makeVMullion(window, "Jamb", "J-1", QPointF(0, 0), 1050)->setNAME(QStringLiteral("JambL"));
    makeVMullion(window, "Jamb", "J-1", QPointF(650, 0), 1050)->setNAME(QStringLiteral("JambR"));
    HMullion *head = makeHMullion(window, "Head", "H-1", QPointF(100, 0));
    head->setNAME(QStringLiteral("Head"));
    head->connect();
    HMullion *sill = makeHMullion(window, "Sill", "S-1", QPointF(100, 1000));
    sill->setNAME(QStringLiteral("Sill"));
    sill->connect();
}

// Inside LabelTest the test slot of the same name hides this function, so the tests call it as
// ::newLabel().
Label *newLabel(Window *window, QPointF at, const QString &name = QString())
{
    auto *label = new Label(nullptr, window);
    label->setPos(at);
    label->setNAME(name);
    return label;
}

// Draws a line through the label's menu and returns it. The target must be selected before the
// menu is built, because "Draw Line" is offered only while another item is selected. The action
// hands nothing back, so the new line is found by comparing the window's lines before and after.
// Returns null when the entry is missing or no line appears.
LineItem *drawLine(Label *from, FrameItem *to)
{
    from->window()->clearSelection();
    to->setSelected(true);
    QAction *action = menuAction(from, "Draw Line");
    if (!action)
        return nullptr;
    const QList<LineItem *> before = itemsOf<LineItem>(from->window());
    action->trigger();
    for (LineItem *line : itemsOf<LineItem>(from->window())) {
        if (!before.contains(line))
            return line;
    }
    return nullptr;
}

// Paints the whole scene, as a view would.
void paintScene(Window *window)
{
    // Nobody looks at the image; the call matters because it makes the items still in the scene
    // paint themselves, which would touch an item removed only halfway.
    QImage image(400, 400, QImage::Format_ARGB32);
    QPainter painter(&image);
    window->render(&painter);
}

} // namespace

class LabelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each data row too, so no row sees the job of the
    // row before.
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("vents.sql", &error), qPrintable(error));
        replaceCurrentJob();
    }
    void cleanup()
    {
        // Pending deletions are carried out while the job still exists; clearing it first would
        // let items be destroyed after their job.
        settle();
        clearCurrentJob();
    }

    void newLabel()
    {
        Window window;
        auto *label = new Label(nullptr, &window);
        QCOMPARE(label->text(), QString("New Label"));
        QVERIFY(!label->border());
        QCOMPARE(label->font().family(), QString("Helvetica [Cronyx]"));
        QCOMPARE(label->font().pointSize(), 75);
        const QFontMetricsF metrics(label->font());
        // The box is one average character wider than the text, and a tenth higher than ascent +
        // descent + 1. With an ascent of 70 and a descent of 17, the height would be 1.1 * 88 =
        // 96.8.
        QCOMPARE(label->rect().width(),
                 metrics.horizontalAdvance("New Label") + metrics.averageCharWidth());
        QCOMPARE(label->rect().height(), 1.1 * (metrics.ascent() + metrics.descent() + 1));
        QCOMPARE(label->rect().topLeft(), QPointF(0, 0));
        QCOMPARE(label->zValue(), 2.0);
        QVERIFY(label->flags() & QGraphicsItem::ItemIsMovable);
        QVERIFY(label->acceptDrops());

        // A label without a size of its own takes on the window's new size, and its box has to be
        // measured again with the larger font.
        window.increaseFontSize();
        QCOMPARE(label->font().pointSize(), int(window.fontSize()));
        QCOMPARE(label->rect().height(), 1.1 * (QFontMetricsF(label->font()).ascent() +
                                                QFontMetricsF(label->font()).descent() + 1));
    }

    // --- dialogs and undo --------------------------------------------------------------------

    void dialogs_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }
    // Runs the three dialog entries of the menu with scripted answers. The cancelled row must
    // leave text, font, colour and box as they were; the accepted row goes on to the border, the
    // undo steps, and deleting and restoring the label.
    void dialogs()
    {
        QFETCH(bool, accept);
        Window window;
        Label *label = ::newLabel(&window, QPointF(100, 200));
        const QRectF fresh = label->rect();
        QFont chosen(QStringLiteral("DejaVu Serif"), 31);
        chosen.setBold(true);
        // Wraps a function that fills in a dialog into one that also gives the result. On the
        // cancelled row the dialog is rejected without being filled in, so both rows can share one
        // list of answers.
        const auto answer = [accept](const std::function<void(QDialog *)> &fill) {
            return [accept, fill](QDialog *dialog) {
                if (!accept)
                    return int(QDialog::Rejected);
                fill(dialog);
                return int(QDialog::Accepted);
            };
        };
        // The answers are used in the order the dialogs open, so they must stay in step with the
        // menu entries triggered in the loop below.
        FramorTest::DialogAnswer answers(
            {answer([](QDialog *d) {
                 qobject_cast<NewLabel *>(d)->newlabel()->setText(foreignText);
             }),
             answer([&chosen](QDialog *d) {
                 auto *fonts = qobject_cast<QFontDialog *>(d);
                 fonts->setCurrentFont(chosen);
                 chosen = fonts->currentFont(); // what the dialog made of it
             }),
             answer([](QDialog *d) {
                 auto *colours = qobject_cast<QColorDialog *>(d);
                 // The label has no valid colour yet, as the cancelled row shows, but the dialog
                 // still starts at black. A failing QCOMPARE here leaves only this lambda, not the
                 // test.
                 QCOMPARE(colours->currentColor(), QColor(Qt::black));
                 colours->setCurrentColor(QColor("#1e90ff"));
             })});
        for (const char *entry : {"Change Text", "Select Font", "Select Color"}) {
            QAction *action = menuAction(label, entry);
            QVERIFY2(action, entry);
            action->trigger();
        }
        // Cancelling must not keep a dialog from opening, so both rows expect three titles.
        QCOMPARE(answers.titles().size(), 3);
        QCOMPARE(answers.titles().first(), QString("NewLabel"));
        if (!accept) {
            QCOMPARE(label->text(), QString("New Label"));
            QCOMPARE(label->font().pointSize(), 75);
            QVERIFY(!label->color().isValid());
            QCOMPARE(label->rect(), fresh);
            return;
        }
        QCOMPARE(label->text(), foreignText);
        QCOMPARE(label->font(), chosen);
        QCOMPARE(chosen.pointSize(), 31);
        QCOMPARE(label->color(), QColor("#1e90ff"));
        const QFontMetricsF metrics(chosen);
        QCOMPARE(label->rect().width(),
                 metrics.horizontalAdvance(foreignText) + metrics.averageCharWidth());
        menuAction(label, "Draw Border")->trigger();
        QVERIFY(label->border());
        QCOMPARE(window.undoStack()->count(), 4); // one step each

        // Deleted and undone: everything comes back.
        const QString name = label->objectName();
        const QString before = domText(label);
        menuAction(label, "Delete")->trigger();
        settle();
        QVERIFY(!window.findItem(name));
        window.undoStack()->undo();
        auto *back = qobject_cast<Label *>(window.findItem(name));
        QVERIFY(back);
        QCOMPARE(back->text(), foreignText);
        QCOMPARE(back->font(), chosen);
        QCOMPARE(back->color(), QColor("#1e90ff"));
        QVERIFY(back->border());
        QCOMPARE(back->pos(), QPointF(100, 200));
        QCOMPARE(domText(back), before);
    }

    // Styles > Increase Font and Decrease Font move every text of the window by the same step:
    // a label given a size of its own with Select Font keeps its difference to the window's
    // size, one that follows the window follows it, and one Undo gives back the window before.
    void windowTextStep_data()
    {
        QTest::addColumn<int>("own");   // chosen with Select Font; 0: the window's size
        QTest::addColumn<int>("steps"); // +1 Increase Font, -1 Decrease Font, each time
        QTest::addColumn<int>("expected");
        QTest::newRow("150 points, Increase") << 150 << 1 << 160;
        QTest::newRow("150 points, Increase twice") << 150 << 2 << 170;
        QTest::newRow("150 points, Decrease") << 150 << -1 << 140;
        QTest::newRow("30 points, Increase") << 30 << 1 << 40;
        QTest::newRow("30 points, Decrease twice") << 30 << -2 << 10;
        QTest::newRow("the window's size, Increase") << 0 << 1 << 85;
        QTest::newRow("the window's size, Decrease") << 0 << -1 << 65;
    }
    // One step is 10 points. A label set to 150 while the window has 75 goes to 160 as the window
    // goes to 85, so the difference of 75 stays. The second label has no size of its own and must
    // match the window throughout.
    void windowTextStep()
    {
        QFETCH(int, own);
        QFETCH(int, steps);
        QFETCH(int, expected);
        Window window;
        Label *label = ::newLabel(&window, QPointF(100, 200), "L");
        Label *plain = ::newLabel(&window, QPointF(100, 800), "P");
        // A value of 0 leaves the dialog out, so the label keeps following the window's size.
        if (own > 0) {
            FramorTest::DialogAnswer answers({[own](QDialog *d) {
                auto *fonts = qobject_cast<QFontDialog *>(d);
                QFont chosen = fonts->currentFont();
                chosen.setPointSize(own);
                fonts->setCurrentFont(chosen);
                return int(QDialog::Accepted);
            }});
            menuAction(label, "Select Font")->trigger();
            QCOMPARE(label->font().pointSize(), own);
        }
        // Taken after the font dialog, so that the undo steps counted and taken back below belong
        // to the size changes alone.
        const QString before = window.toXml();
        const int undoSteps = window.undoStack()->count();
        for (int i = 0; i < std::abs(steps); ++i) {
            if (steps > 0)
                window.increaseFontSize();
            else
                window.decreaseFontSize();
        }
        QCOMPARE(window.fontSize(), 75.0 + 10 * steps);
        QCOMPARE(label->font().pointSize(), expected);
        QCOMPARE(plain->font().pointSize(), 75 + 10 * steps);
        const QFontMetricsF metrics(label->font());
        QCOMPARE(label->rect().width(),
                 metrics.horizontalAdvance(label->text()) + metrics.averageCharWidth());
        // A change of size is one undo step for the whole window, however many labels it resizes.
        QCOMPARE(window.undoStack()->count(), undoSteps + std::abs(steps));

        for (int i = 0; i < std::abs(steps); ++i)
            window.undoStack()->undo();
        QCOMPARE(window.toXml(), before);
        // Looked up again because Undo may have rebuilt the label, in which case the old pointer
        // would no longer be valid.
        auto *back = qobject_cast<Label *>(window.findItem("L"));
        QVERIFY(back);
        QCOMPARE(back->font().pointSize(), own > 0 ? own : 75);
        // and the label read back from the step keeps its difference too
        window.increaseFontSize();
        back = qobject_cast<Label *>(window.findItem("L"));
        QCOMPARE(back->font().pointSize(), (own > 0 ? own : 75) + 10);
    }

    void menu_data()
    {
        QTest::addColumn<QString>("red");
        QTest::addColumn<bool>("border");
        QTest::addColumn<QStringList>("entries");
        // The entries are compared as a whole list, so their order counts as well. "Draw Line"
        // appears only with another item selected, since a line needs a second end, and the label
        // itself being selected doesn't count.
        const QStringList head{"Select Font", "Select Color", "Change Text"};
        const QStringList tail{"Delete", "Show Parts"};
        QTest::newRow("nothing selected")
            << "none" << false << head + QStringList{"Draw Border"} + tail;
        QTest::newRow("the label itself red")
            << "label" << false << head + QStringList{"Draw Border"} + tail;
        QTest::newRow("another item red")
            << "other" << false << head + QStringList{"Draw Border", "Draw Line"} + tail;
        QTest::newRow("with a border")
            << "other" << true << head + QStringList{"Hide Border", "Draw Line"} + tail;
    }
    void menu()
    {
        QFETCH(QString, red);
        QFETCH(bool, border);
        QFETCH(QStringList, entries);
        Window window;
        Label *label = ::newLabel(&window, QPointF(0, 0));
        Label *other = ::newLabel(&window, QPointF(1000, 0));
        if (border)
            label->setBorder();
        if (red == "label")
            label->setSelected(true);
        else if (red == "other")
            other->setSelected(true);
        QCOMPARE(menuTexts(label), entries);
    }

    // --- XML ---------------------------------------------------------------------------------

    void xmlRoundTrip()
    {
        Window window;
        buildFrame(&window);
        auto *vent = qobject_cast<Vent *>(
            Glass::createInOpening(&window, "Vents", "VT-1", QPointF(350, 525)));
        QVERIFY(vent);
        vent->setNAME("V");
        // Called by name through the meta-object system, which works whatever the access of
        // setHinge() but returns false if no such slot can be invoked.
        QVERIFY(QMetaObject::invokeMethod(vent, "setHinge", Q_ARG(QString, "RightSlider")));
        // Quarters and eighths are exact in binary, so a difference after reading back would come
        // from how the numbers are written, not from rounding here.
        Label *label = ::newLabel(&window, QPointF(1200.25, 300.125), "L");
        QFont chosen(QStringLiteral("DejaVu Sans"), 40);
        chosen.setItalic(true);
        FramorTest::DialogAnswer answers(
            {[&](QDialog *d) {
                 qobject_cast<NewLabel *>(d)->newlabel()->setText(foreignText);
                 return int(QDialog::Accepted);
             },
             [&](QDialog *d) {
                 auto *fonts = qobject_cast<QFontDialog *>(d);
                 fonts->setCurrentFont(chosen);
                 chosen = fonts->currentFont(); // what the dialog made of it
                 return int(QDialog::Accepted);
             },
             [&](QDialog *d) {
                 qobject_cast<QColorDialog *>(d)->setCurrentColor(QColor("#1e90ff"));
                 return int(QDialog::Accepted);
             }});
        // Each of the first three calls opens a dialog, so their order must match the list of
        // answers above.
        label->setText();
        label->setFont();
        label->setColor();
        label->setBorder();
        LineItem *line = drawLine(label, vent);
        QVERIFY(line);
        // The line stores its ends by item name, so the names L and V are set before the XML is
        // written and checked.
        line->setNAME("LN");

        const QString xml = window.toXml();
        QVERIFY(xml.contains("<Hinge>RightSlider</Hinge>"));
        QVERIFY(xml.contains("<Color>#1e90ff</Color>"));
        QVERIFY(xml.contains("<Border>yes</Border>"));
        QVERIFY(xml.contains("<StartItem>L</StartItem>"));
        QVERIFY(xml.contains("<EndItem>V</EndItem>"));
        // Rebuilt from the text alone (members add no measurements of their own here).
        auto copy = std::make_unique<Window>();
        QDomDocument document;
        QVERIFY(document.setContent(xml));
        // Job ID and metric setting are given by hand with the values buildFrame() used, before
        // the rebuild, so that the whole XML can be compared.
        copy->readJobAttributes(document.documentElement());
        copy->setJobID(7);
        copy->setMetric(true);
        QVERIFY(copy->rebuildFrom(xml));
        QCOMPARE(copy->toXml(), xml);
        for (const char *name : {"V", "L", "LN"})
            QCOMPARE(domText(copy->findItem(name)), domText(window.findItem(name)));

        // As the job file and the snapshots store it: 8-bit text, the rest as references.
        const QByteArray stored = toLatin1WithCharRefs(xml);
        // The euro sign is U+20AC, 8364 in decimal, and the Chinese character is U+6F22, 28450.
        // Neither fits in Latin-1.
        QVERIFY(stored.contains("&#8364;") && stored.contains("&#28450;"));
        Window fromStored;
        fromStored.readJobAttributes(document.documentElement());
        fromStored.setJobID(7);
        fromStored.setMetric(true);
        QVERIFY(fromStored.rebuildFrom(Window::decompressSnapshot(Window::compressSnapshot(xml))));
        QCOMPARE(fromStored.toXml(), xml);

        auto *label2 = qobject_cast<Label *>(copy->findItem("L"));
        QVERIFY(label2);
        QCOMPARE(label2->text(), foreignText);
        QCOMPARE(label2->font(), chosen);
        QCOMPARE(label2->color(), QColor("#1e90ff"));
        QVERIFY(label2->border());
        QCOMPARE(label2->rect(), label->rect());
        auto *line2 = qobject_cast<LineItem *>(copy->findItem("LN"));
        QVERIFY(line2);
        // Compares pointers: the rebuilt line must hold the items of its own window, not those of
        // the window it was written from.
        QCOMPARE(line2->startItem(), label2);
        QCOMPARE(line2->endItem(), copy->findItem("V"));
        QCOMPARE(line2->polygon(), line->polygon());
        QCOMPARE(qobject_cast<Vent *>(copy->findItem("V"))->hinge(), int(Vent::RightSlider));
    }

    void labelReading_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("border");
        QTest::addColumn<QRectF>("geometry");
        // The attributes stand in the order X, Y, H, W, while QRectF takes width before height;
        // H="30" W="40" therefore becomes QRectF(10, 20, 40, 30).
        const QString position = "<Position X=\"10\" Y=\"20\" H=\"30\" W=\"40\"/>";
        QTest::newRow("yes") << "<Border>yes</Border>" + position << true
                             << QRectF(10, 20, 40, 30);
        // Only the lower-case "yes" turns the border on; other spellings read as no border.
        QTest::newRow("Yes") << "<Border>Yes</Border>" + position << false
                             << QRectF(10, 20, 40, 30);
        QTest::newRow("YES") << "<Border>YES</Border>" + position << false
                             << QRectF(10, 20, 40, 30);
        // Without a Position the label ends up with an empty box at the origin, not with the box
        // its text would need.
        QTest::newRow("no Position") << "<Border>yes</Border>" << true << QRectF(0, 0, 0, 0);
    }
    void labelReading()
    {
        QFETCH(QString, content);
        QFETCH(bool, border);
        QFETCH(QRectF, geometry);
        QDomDocument document;
        QVERIFY(document.setContent("<Label><objectName>L</objectName><Text>T</Text>" + content +
                                    "</Label>"));
        Window window;
        auto *label = new Label(nullptr, &window);
        QVERIFY(label->processXML(document.documentElement()));
        QCOMPARE(label->objectName(), QString("L"));
        QCOMPARE(label->text(), QString("T"));
        QCOMPARE(label->border(), border);
        QCOMPARE(QRectF(label->pos(), label->rect().size()), geometry);
    }

    void lineReading_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("points");
        // A missing name makes postProcessXML() return false. A name that matches no item still
        // returns true, but the line is left without points.
        QTest::newRow("both found") << "A"
                                    << "B" << true << 2;
        QTest::newRow("no start name") << ""
                                       << "B" << false << 0;
        QTest::newRow("no end name") << "A"
                                     << "" << false << 0;
        QTest::newRow("end not found") << "A"
                                       << "Gone" << true << 0;
        QTest::newRow("start not found") << "Gone"
                                         << "B" << true << 0;
    }
    void lineReading()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, result);
        QFETCH(int, points);
        Window window;
        ::newLabel(&window, QPointF(0, 0), "A");
        ::newLabel(&window, QPointF(500, 500), "B");
        QDomDocument document;
        QVERIFY(document.setContent(QStringLiteral("<LineItem><StartItem>%1</StartItem>"
                                                   "<EndItem>%2</EndItem><objectName>LN"
                                                   "</objectName></LineItem>")
                                        .arg(start, end)));
        auto *line = new LineItem(nullptr, &window);
        // Reading takes two steps: processXML() takes in the names, and postProcessXML() turns
        // them into items, which must be in the window by then.
        QVERIFY(line->processXML(document.documentElement()));
        QCOMPARE(line->data(0).toString(), QString("Line"));
        QCOMPARE(line->postProcessXML(), result);
        QCOMPARE(line->polygon().size(), points);
        // The line stays at the origin, so its polygon points are scene coordinates and can be
        // compared with centre().
        QCOMPARE(line->pos(), QPointF(0, 0));
    }

    // --- lines -------------------------------------------------------------------------------

    void lineFollowsEitherItem()
    {
        Window window;
        Label *label = ::newLabel(&window, QPointF(0, 0));
        VMullion *jamb = makeVMullion(&window, "Jamb", "J-1", QPointF(2000, 0), 1000);
        LineItem *line = drawLine(label, jamb);
        QVERIFY(line);
        QVERIFY(line->objectName().startsWith("LineItem"));
        QCOMPARE(line->startItem(), label);
        QCOMPARE(line->endItem(), jamb);
        QCOMPARE(line->polygon(), (QPolygonF{centre(label), centre(jamb)}));
        // The label and jamb made by the helpers add no undo steps of their own.
        QCOMPARE(window.undoStack()->count(), 1); // the line's "Add Item"

        // Each end is moved in turn, because the line has to follow both. With a jamb 50 wide
        // moved to 2500, its end lands at 2500 + 25 = 2525.
        label->setL(300);
        QCOMPARE(line->polygon(), (QPolygonF{centre(label), centre(jamb)}));
        jamb->setL(2500);
        QCOMPARE(line->polygon().at(1), centre(jamb));
        QCOMPARE(line->polygon().at(1).x(), 2500 + jamb->rect().width() / 2);

        // The arrow tip is kept as a property and adds no points to the polygon.
        line->setArrow();
        QCOMPARE(line->property("ArrowTip").toBool(), true);
        QCOMPARE(line->polygon(), (QPolygonF{centre(label), centre(jamb)}));
    }

    void lineGoesWithEitherItem_data()
    {
        QTest::addColumn<QString>("gone");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("end item deleted by the user") << "end" << false;
        QTest::newRow("label deleted by the user") << "label" << false;
        QTest::newRow("end item destroyed") << "end" << true;
    }
    // Removes one end of a line in three ways and checks that the line goes too and that the rest
    // of the window still works. The QPointers turn null when their objects are destroyed, so the
    // test can ask about them safely afterwards.
    void lineGoesWithEitherItem()
    {
        QFETCH(QString, gone);
        QFETCH(bool, deleted);
        auto *view = new ElevationView;
        Window *window = view->window();
        buildFrame(window);
        auto *vent = qobject_cast<Vent *>(
            Glass::createInOpening(window, "Vents", "VT-1", QPointF(350, 525)));
        QVERIFY(vent);
        Label *label = ::newLabel(window, QPointF(1500, 100));
        QPointer<LineItem> line = drawLine(label, vent);
        QVERIFY(line);
        QPointer<Label> keptLabel = label;
        if (gone == "label")
            label->deleteIt();
        else if (deleted)
            delete vent;
        else
            vent->deleteIt();
        // Announced removals take the line at once, a plain deletion at the next event loop.
        QVERIFY(deleted || !line || line->isScheduledForDeletion());
        settle();
        QVERIFY(!line);
        // Moving the label that stays would reach the removed line if the label still held on to
        // it. When the label itself was removed, this part is skipped.
        if (keptLabel) {
            keptLabel->setL(1700);
            keptLabel->setT(400);
        }
        paintScene(window);
        const QString xml = window->toXml();
        QVERIFY(!xml.contains("<LineItem>"));
        delete view; // closing the tab
    }

    void lineComesBackWithItsItem_data()
    {
        QTest::addColumn<QString>("gone");
        QTest::newRow("end item") << "end";
        QTest::newRow("label") << "label";
    }
    void lineComesBackWithItsItem()
    {
        QFETCH(QString, gone);
        auto view = std::make_unique<ElevationView>();
        Window *window = view->window();
        buildFrame(window);
        auto *vent = qobject_cast<Vent *>(
            Glass::createInOpening(window, "Vents", "VT-1", QPointF(350, 525)));
        QVERIFY(vent);
        Label *label = ::newLabel(window, QPointF(1500, 100));
        LineItem *line = drawLine(label, vent);
        QVERIFY(line);
        const QString lineName = line->objectName();
        const QString ventName = vent->objectName();
        const QString labelName = label->objectName();
        // Everything needed later is saved as text, since the removal destroys the line and one of
        // its ends.
        const QString lineXml = domText(line);
        (gone == "label" ? static_cast<FrameItem *>(label) : vent)->deleteIt();
        settle();
        QVERIFY(!window->findItem(lineName));

        // One Undo must restore both the item and its line, with the line joined to the items now
        // in the window.
        window->undoStack()->undo();
        auto *back = qobject_cast<LineItem *>(window->findItem(lineName));
        QVERIFY(back);
        QCOMPARE(back->startItem(), window->findItem(labelName));
        QCOMPARE(back->endItem(), window->findItem(ventName));
        QCOMPARE(back->polygon(), (QPolygonF{centre(back->startItem()), centre(back->endItem())}));
        QCOMPARE(domText(back), lineXml);

        window->undoStack()->redo(); // the item goes again, and its line with it
        settle();
        QVERIFY(!window->findItem(lineName));
        QVERIFY(!window->toXml().contains("<LineItem>"));
    }

    // A line ends at the centre of its pane and so overlaps it by design; the collision marks must
    // leave such a pair out.
    void paneWithALineIsNotMarked()
    {
        Window window;
        buildFrame(&window);
        Glass *pane = Glass::createInOpening(&window, "Glass", "GL-1", QPointF(350, 525));
        QVERIFY(pane);
        Label *label = ::newLabel(&window, QPointF(1500, 100));
        LineItem *line = drawLine(label, pane);
        QVERIFY(line);
        QVERIFY(line->collidesWithItem(pane));
        // Moving the right jamb from 650 to 660 refits the pane to 660 - 50 = 610 wide. The
        // overlap is checked again afterwards, so the missing marks can't come from the two having
        // moved apart.
        window.findItem("JambR")->setL(660);
        QCOMPARE(pane->rect().width(), 610.0);
        QVERIFY(line->collidesWithItem(pane));
        QVERIFY(!pane->collisions());
        QVERIFY(!line->collisions());
    }
};

FRAMOR_TEST_MAIN(LabelTest)
#include "tst_label.moc"
