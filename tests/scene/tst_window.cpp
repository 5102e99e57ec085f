/*
 * Exercises a Window scene end to end: its XML text, the compressed snapshot stack, the rectangle
 * around its frame members, presses on bare canvas, the parts list and the DXF export. State
 * mostly travels one loop: toXml gives the text, pushUndo stores it, and pullState reads the last
 * stored entry and rebuilds the items from it. Because a pull replaces the items, tests look them
 * up by name afterwards instead of using the pointers they had. Each test builds its own Window;
 * only the item kind registered at the start is shared.
 */
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestItem.h"
#include "tests/support/TestMain.h"

#include "scene/Window.h"

#include <QDomDocument>
#include <QFile>
#include <QGraphicsSceneMouseEvent>
#include <QSignalSpy>

namespace {

// Delivers the event straight to the scene, so no view is needed. The current, last and
// button-down positions are one point, so a press never looks like a drag.
void sendMouse(QGraphicsScene *scene, QEvent::Type type, QPointF pos, Qt::MouseButton button)
{
    QGraphicsSceneMouseEvent e(type);
    e.setScenePos(pos);
    e.setScreenPos(pos.toPoint());
    e.setLastScenePos(pos);
    e.setButton(button);
    // buttons() is the state after the event: on a release the button is already up, while
    // button() still names the one that changed.
    e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : button);
    e.setButtonDownScenePos(button, pos);
    e.setButtonDownScreenPos(button, pos.toPoint());
    QCoreApplication::sendEvent(scene, &e);
}

// Makes geometry the item's rectangle in the scene: QRectF(950, 0, 50, 2000) gives a size of 50 by
// 2000 at x 950, so its right edge is at 1000.
TestItem *addItem(Window *window, QRectF geometry, const QString &name = QString())
{
    auto *item = new TestItem(window);
    item->setSize(geometry.width(), geometry.height());
    item->setPos(geometry.topLeft());
    if (!name.isEmpty())
        item->setNAME(name);
    return item;
}

// Text that does not parse gives a null element, with an empty tag name and no attributes. The
// element outlives the local document because QDom nodes are reference counted.
QDomElement rootOf(const QString &xml)
{
    QDomDocument document;
    document.setContent(xml);
    return document.documentElement();
}

} // namespace

// QtTest runs a slot that has a _data twin once per row of that table, so a new case there usually
// needs only a new row.
class WindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests, so that pulls which rebuild a TestItem element from text find
    // its kind registered.
    void initTestCase() { TestItem::registerKind(); }

    void roundTripThroughASnapshot()
    {
        Window first;
        first.setWindowID("W1");
        // XML 1.0 does not allow the character 0x07, so the writer has to drop it for the text to
        // be readable again.
        first.setNotes(QString::fromUtf8("Sill \u20ac 12") + QChar(0x07) + "end");
        first.setCount(3);
        first.setRain(true);
        // 1500 * 0.79375 is 1190.625, the X the text is searched for below.
        TestItem *a = addItem(&first, QRectF(1500 * 0.79375, 0, 50.8, 2000), "A");
        // As a double 0.1 + 0.2 is 0.30000000000000004, and 1/3 has no finite decimal form, so
        // these coordinates put the number formatting to the test.
        TestItem *b = addItem(&first, QRectF(0.1 + 0.2, 1.0 / 3.0, 50.8, 304.8), "B");
        TestItem *c = addItem(&first, QRectF(10, 20, 30, 40), "C");
        // In a cycle, whichever item is rebuilt first names one that does not exist yet, so the
        // links can only be settled once both are there.
        a->setNeighbour(b);
        b->setNeighbour(a); // two items linking each other
        c->setNeighbour(a);
        c->setNote(QString::fromUtf8("Ö \u20ac"));

        const QString xml = first.toXml();
        QVERIFY(!xml.contains(QChar(0x07)));
        QVERIFY(xml.contains(QStringLiteral("X=\"1190.625\"")));
        QVERIFY(xml.contains(QStringLiteral("W=\"50.8\"")));

        Window second;
        second.readJobAttributes(rootOf(xml));
        // This is the only entry, and a pull keeps a lone entry, which is why the stack can still
        // be read at the end of the test.
        second.pushUndo(xml);
        second.pullState();
        // Compares the whole text, so a lost attribute, a changed digit or another item order
        // fails here. QCOMPARE on two doubles, as used below, is a fuzzy comparison and would miss
        // a difference in the last digits.
        QCOMPARE(second.toXml(), xml);

        auto *a2 = dynamic_cast<TestItem *>(findItemByName("A", second.items()));
        auto *b2 = dynamic_cast<TestItem *>(findItemByName("B", second.items()));
        auto *c2 = dynamic_cast<TestItem *>(findItemByName("C", second.items()));
        QVERIFY(a2 && b2 && c2);
        QCOMPARE(a2->neighbour(), b2);
        QCOMPARE(b2->neighbour(), a2);
        QCOMPARE(c2->neighbour(), a2);
        // A points at B, while B and C point at A. B is linked both ways but counts once, hence
        // two.
        QCOMPARE(a2->connectedItems().size(), 2);
        QCOMPARE(c2->note(), QString::fromUtf8("Ö \u20ac"));
        QCOMPARE(a2->pos().x(), 1500 * 0.79375);
        QCOMPARE(b2->pos().x(), 0.1 + 0.2);
        QVERIFY(second.notes().contains(QString::fromUtf8("\u20ac")));
        QCOMPARE(second.count(), 3);
        QVERIFY(second.rain());

        // The stored snapshot is Latin-1 with references for what Latin-1 lacks.
        const QByteArray raw = qUncompress(second.snapshots().constFirst());
        // The euro sign U+20AC is 8364 in decimal and lies beyond Latin-1, which ends at U+00FF; Ö
        // is U+00D6 and fits in one byte.
        QVERIFY(raw.contains("&#8364;"));
        QVERIFY(raw.contains("\xd6")); // Ö as one Latin-1 byte
    }

    // The setup names the one setter called before the window is written; an empty setup means a
    // new window.
    void windowElement_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("value");
        QTest::newRow("new: series") << ""
                                     << "SeriesName"
                                     << "";
        QTest::newRow("new: id") << ""
                                 << "WindowID"
                                 << "";
        QTest::newRow("new: job") << ""
                                  << "JobID"
                                  << "0";
        QTest::newRow("new: metric") << ""
                                     << "Metric"
                                     << "No";
        QTest::newRow("new: step") << ""
                                   << "StepSize"
                                   << "0.79375";
        QTest::newRow("new: rain") << ""
                                   << "RainCaulking"
                                   << "No";
        QTest::newRow("new: vapour") << ""
                                     << "VapourSeal"
                                     << "No";
        QTest::newRow("new: pvc") << ""
                                  << "PVCFiller"
                                  << "No";
        QTest::newRow("new: inner") << ""
                                    << "InnerCaulking"
                                    << "No";
        QTest::newRow("new: font") << ""
                                   << "fontSize"
                                   << "75";
        QTest::newRow("new: count") << ""
                                    << "count"
                                    << "1";
        QTest::newRow("new: notes") << ""
                                    << "description"
                                    << "";
        // setMetric alone takes the step from 0.79375 to 0.1; no separate call sets it.
        QTest::newRow("metric step") << "metric"
                                     << "StepSize"
                                     << "0.1";
        QTest::newRow("metric flag") << "metric"
                                     << "Metric"
                                     << "Yes";
        // One increase adds 10 to the initial 75.
        QTest::newRow("font 85") << "font"
                                 << "fontSize"
                                 << "85";
        QTest::newRow("vapour on") << "vapour"
                                   << "VapourSeal"
                                   << "Yes";
    }
    void windowElement()
    {
        QFETCH(QString, setup);
        QFETCH(QString, attribute);
        QFETCH(QString, value);
        Window window;
        if (setup == "metric")
            window.setMetric(true);
        if (setup == "font")
            window.increaseFontSize();
        if (setup == "vapour")
            window.setVapour(true);
        const QDomElement root = rootOf(window.toXml());
        QCOMPARE(root.tagName(), QString("Window"));
        // attribute() also returns an empty string for a missing attribute, so without this check
        // the rows that expect an empty value would pass on a name that was never written.
        QVERIFY(root.hasAttribute(attribute));
        QCOMPARE(root.attribute(attribute), value);
    }

    // Compares the element as a single string, so the order and spelling of the attributes count,
    // and a window without items must close its own tag.
    void attributeOrder()
    {
        Window window;
        QCOMPARE(window.toXml().trimmed(),
                 QString("<Window SeriesName=\"\" WindowID=\"\" JobID=\"0\" Metric=\"No\" "
                         "StepSize=\"0.79375\" RainCaulking=\"No\" VapourSeal=\"No\" "
                         "PVCFiller=\"No\" InnerCaulking=\"No\" fontSize=\"75\" count=\"1\" "
                         "description=\"\"/>"));
    }

    // Each row gives the window expected after the pull. It starts out metric with one item, so a
    // row expecting false and 0 items shows that both were replaced by what the text says.
    void pullStateReadsTheRoot_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("metric");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<int>("items");
        QTest::addColumn<double>("step");
        QTest::newRow("Metric Yes")
            << "<Window Metric=\"Yes\" fontSize=\"90\"/>" << true << 90.0 << 0 << 0.1;
        // Only the exact "Yes" switches to metric; "yes" reads as imperial, just as a missing
        // attribute does.
        QTest::newRow("Metric yes") << "<Window Metric=\"yes\"/>" << false << 75.0 << 0 << 0.79375;
        // The step is the units' whatever StepSize says (older files kept the imperial one).
        QTest::newRow("Metric Yes, imperial StepSize")
            << "<Window Metric=\"Yes\" StepSize=\"0.79375\"/>" << true << 75.0 << 0 << 0.1;
        QTest::newRow("Metric No, metric StepSize")
            << "<Window Metric=\"No\" StepSize=\"0.1\"/>" << false << 75.0 << 0 << 0.79375;
        QTest::newRow("empty fontSize")
            << "<Window fontSize=\"\"/>" << false << 75.0 << 0 << 0.79375;
        // A size the program would refuse leaves the window's own (the job reader names it).
        QTest::newRow("unreadable fontSize")
            << "<Window fontSize=\"big\"/>" << false << 75.0 << 0 << 0.79375;
        QTest::newRow("fontSize 0") << "<Window fontSize=\"0\"/>" << false << 75.0 << 0 << 0.79375;
        QTest::newRow("fontSize -1")
            << "<Window fontSize=\"-1\"/>" << false << 75.0 << 0 << 0.79375;
        QTest::newRow("fontSize nan")
            << "<Window fontSize=\"nan\"/>" << false << 75.0 << 0 << 0.79375;
        // Hexadecimal 3E8 is 1000, a usable size, but the prefixed form is refused and 75 stands.
        QTest::newRow("fontSize 0x3E8")
            << "<Window fontSize=\"0x3E8\"/>" << false << 75.0 << 0 << 0.79375;
        // An element of an unknown kind is skipped without ending the read: the nameless TestItem
        // after it still counts, so three ITEM elements give 2 items.
        QTest::newRow("items") << "<Window><ITEM><TestItem><objectName>T1</objectName>"
                                  "</TestItem></ITEM><ITEM><Unknown/></ITEM>"
                                  "<ITEM><TestItem/></ITEM></Window>"
                               << false << 75.0 << 2 << 0.79375;
        QTest::newRow("not XML") << "<Window" << true << 75.0 << 1 << 0.1; // left as it was
    }
    void pullStateReadsTheRoot()
    {
        QFETCH(QString, xml);
        QFETCH(bool, metric);
        QFETCH(double, fontSize);
        QFETCH(int, items);
        QFETCH(double, step);
        Window window;
        window.setMetric(true); // the flag and step come from the text, not from before
        addItem(&window, QRectF(0, 0, 10, 10), "Existing");
        window.pushUndo(xml);
        window.pullState();
        QCOMPARE(window.isMetric(), metric);
        QCOMPARE(window.fontSize(), fontSize);
        QCOMPARE(window.items().size(), items);
        QCOMPARE(window.step(), step);
        // The count of 1 would also hold if the item had been swapped for another; the name shows
        // that the old one survived the failed parse.
        if (xml == "<Window")
            QVERIFY(findItemByName("Existing", window.items()));
    }

    // A positive state is the x given to the single item, so equal numbers mean equal window text.
    void snapshotStack_data()
    {
        QTest::addColumn<QList<int>>("states"); // -1: pushUndo(QString) of state 0
        QTest::addColumn<int>("entries");
        QTest::newRow("unchanged twice") << QList<int>{1, 1} << 1;
        // The third push equals the first entry, not the latest, and still adds nothing: a push is
        // checked against older entries too.
        QTest::newRow("back to an earlier state") << QList<int>{1, 2, 1} << 2;
        QList<int> many;
        for (int i = 1; i <= 25; ++i)
            many << i;
        // Entries 0 to 19 end up holding states 1 to 20 and entry 20 holds state 25. States 21 to
        // 24 are gone, which makes 21.
        QTest::newRow("25 states") << many << 21;
        // The overload that takes a text stores it without looking for an equal entry.
        QTest::newRow("seeding keeps duplicates") << QList<int>{-1, -1, -1} << 3;
    }
    void snapshotStack()
    {
        QFETCH(QList<int>, states);
        QFETCH(int, entries);
        Window window;
        TestItem *item = addItem(&window, QRectF(0, 0, 10, 10), "I");
        QList<QByteArray> expected;
        for (int state : states) {
            if (state < 0) {
                window.pushUndo(window.toXml());
                continue;
            }
            item->setPos(state, 0);
            window.pushUndo();
            // Has to be taken while the item is still at x 1, since toXml describes the window as
            // it is now.
            if (state == 1)
                expected.prepend(Window::compressSnapshot(window.toXml()));
        }
        QCOMPARE(window.snapshots().size(), entries);
        if (states.size() == 25) {
            // The oldest twenty stay, then the newest.
            QCOMPARE(window.snapshots().first(), expected.first());
            QCOMPARE(Window::decompressSnapshot(window.snapshots().last()), window.toXml());
            // Putting the item back at x 20 makes toXml give the text of state 20 again, to
            // compare with the entry at index 19.
            item->setPos(20, 0);
            QCOMPARE(Window::decompressSnapshot(window.snapshots().at(19)), window.toXml());
        }
    }

    // A pull removes the entry it reads unless that is the only one, and an empty stack leaves the
    // window alone.
    void pullStateTakesTheLastEntry_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("left");
        QTest::addColumn<qreal>("x");
        QTest::newRow("one: read and kept") << 1 << 1 << 1.0;
        QTest::newRow("three: the third, two left") << 3 << 2 << 3.0;
        QTest::newRow("none: nothing happens") << 0 << 0 << 99.0;
    }
    void pullStateTakesTheLastEntry()
    {
        QFETCH(int, entries);
        QFETCH(int, left);
        QFETCH(qreal, x);
        Window window;
        TestItem *item = addItem(&window, QRectF(0, 0, 10, 10), "I");
        for (int i = 1; i <= entries; ++i) {
            item->setPos(i, 0);
            window.pushUndo();
        }
        // No pushed state has x 99, so the x found after the pull tells whether an entry was
        // applied, and which.
        item->setPos(99, 0);
        window.pullState();
        QCOMPARE(window.snapshots().size(), left);
        // The pull may have deleted the original item, so its pointer must not be used from here
        // on.
        FrameItem *now = findItemByName("I", window.items());
        QVERIFY(now);
        QCOMPARE(now->pos().x(), x);
    }

    // The items refer to each other and both belong to the frame, so while one is destroyed the
    // other still points at it. A mistake here is likelier to show as a crash than as a failed
    // comparison.
    void cyclesAreTornDown()
    {
        auto *window = new Window;
        TestItem *a = addItem(window, QRectF(0, 0, 10, 10), "A");
        TestItem *b = addItem(window, QRectF(20, 0, 10, 10), "B");
        a->setNeighbour(b);
        b->setNeighbour(a);
        a->makeFrameMember();
        b->makeFrameMember();
        window->pushUndo(window->toXml());
        window->pullState(); // deletes a cycle, then rebuilds it
        QCOMPARE(window->items().size(), 2);
        // The first pull kept the lone entry, so this one tears down the rebuilt pair and reads
        // the same text again.
        window->pullState();
        QCOMPARE(window->items().size(), 2);
        delete window; // destructors see a window being torn down
    }

    // With members present, the frame is the smallest rectangle around them, and a side's signal
    // is due only when that side moves. The steps build on each other, so changing one position
    // alters the numbers after it.
    void frameRectangle()
    {
        Window window;
        QSignalSpy left(&window, &Window::FrameLeftSideMoved);
        QSignalSpy right(&window, &Window::FrameRightSideMoved);
        QSignalSpy top(&window, &Window::FrameTopSideMoved);
        QSignalSpy bottom(&window, &Window::FrameBottomSideMoved);
        TestItem *jambL = addItem(&window, QRectF(0, 0, 50, 2000));
        TestItem *jambR = addItem(&window, QRectF(950, 0, 50, 2000));
        jambL->makeFrameMember();
        jambR->makeFrameMember();
        QCOMPARE(window.frameRect(), QRectF(0, 0, 1000, 2000));
        // Forming the frame may already have moved sides, so the spies are emptied before anything
        // is counted.
        left.clear();
        right.clear();
        top.clear();
        bottom.clear();

        TestItem *inside = addItem(&window, QRectF(100, 100, 50, 50));
        inside->makeFrameMember();
        QCOMPARE(left.size() + right.size() + top.size() + bottom.size(), 0);

        // A member inside the frame moves: nothing changes until it passes a side, and once it
        // holds that side the frame follows it back in.
        inside->setPos(400, 400);
        QCOMPARE(window.frameRect(), QRectF(0, 0, 1000, 2000));
        QCOMPARE(left.size() + right.size() + top.size() + bottom.size(), 0);
        // The inner member now ends at 1100 + 50 = 1150, beyond the jamb's 1000.
        inside->setPos(1100, 400);
        QCOMPARE(window.frameRect(), QRectF(0, 0, 1150, 2000));
        QCOMPARE(right.size(), 1);
        // The right edge is now 950, so the jamb's 1000 counts again, while 2100 + 50 puts the
        // bottom at 2150.
        inside->setPos(900, 2100);
        QCOMPARE(window.frameRect(), QRectF(0, 0, 1000, 2150));
        // The jamb ends at 850, short of the inner member's 950.
        jambR->setPos(800, 0); // the right side now held by the inner member
        QCOMPARE(window.frameRect(), QRectF(0, 0, 950, 2150));
        inside->setPos(100, 100);
        QCOMPARE(window.frameRect(), QRectF(0, 0, 850, 2000));
        jambR->setPos(950, 0);
        QCOMPARE(window.frameRect(), QRectF(0, 0, 1000, 2000));
        left.clear();
        right.clear();
        top.clear();
        bottom.clear();

        // The width grows to 1100 although the right side stays at 1000, so a signal for the right
        // side would be wrong.
        jambL->setPos(-100, 0); // moved outwards: the left side only
        QCOMPARE(window.frameRect(), QRectF(-100, 0, 1100, 2000));
        QCOMPARE(left.size(), 1);
        QCOMPARE(right.size() + top.size() + bottom.size(), 0);

        // The inner member at x 100 is now leftmost, and the right jamb still ends at 1000, which
        // leaves a width of 900.
        delete jambL;
        QCOMPARE(window.frameRect(), QRectF(100, 0, 900, 2000));
        delete jambR;
        delete inside;
        // No member left: the rectangle stays.
        QCOMPARE(window.frameRect(), QRectF(100, 100, 50, 50));
    }

    // The press at (500, 500) misses the item, which covers 0 to 100. Either button emits the four
    // side signals although no side has moved, but only the left one clears the selection, the red
    // item and the focus.
    void pressOnEmptyCanvas()
    {
        Window window;
        QEvent activate(QEvent::WindowActivate); // as when its view is shown
        QCoreApplication::sendEvent(&window, &activate);
        TestItem *item = addItem(&window, QRectF(0, 0, 100, 100));
        // Selecting is enough to make the item red and give it the focus; nothing else is called
        // for that.
        item->setSelected(true);
        QCOMPARE(window.redItem(), item);
        QCOMPARE(window.focusItem(), item);
        QSignalSpy left(&window, &Window::FrameLeftSideMoved);
        QSignalSpy right(&window, &Window::FrameRightSideMoved);
        QSignalSpy top(&window, &Window::FrameTopSideMoved);
        QSignalSpy bottom(&window, &Window::FrameBottomSideMoved);

        sendMouse(&window, QEvent::GraphicsSceneMousePress, QPointF(500, 500), Qt::RightButton);
        QVERIFY(item->isSelected());
        QCOMPARE(left.size(), 1);
        QCOMPARE(right.size(), 1);
        QCOMPARE(top.size(), 1);
        QCOMPARE(bottom.size(), 1);
        // Ends the first press, so the next one does not arrive with a button still held.
        sendMouse(&window, QEvent::GraphicsSceneMouseRelease, QPointF(500, 500), Qt::RightButton);

        sendMouse(&window, QEvent::GraphicsSceneMousePress, QPointF(500, 500), Qt::LeftButton);
        QVERIFY(!item->isSelected());
        QVERIFY(!window.focusItem());
        QVERIFY(!window.redItem());
        QCOMPARE(left.size(), 2);
    }

    // One item gives three strings: an opening tag with its type and name, a body line and a
    // closing tag.
    void partsListOfBaseItems()
    {
        Window window;
        addItem(&window, QRectF(0, 0, 10, 10), "Label1");
        const QStringList lines = window.partsList();
        QCOMPARE(lines, (QStringList{"<ITEM TYPE=\"TestItem\" NAME=\"Label1\">",
                                     "NEEDS IMPLEMENTING", "</ITEM>"}));
    }

    void exportHook()
    {
        Window window;
        addItem(&window, QRectF(0, 0, 10, 10));
        addItem(&window, QRectF(20, 0, 10, 10));
        const QString path = QDir::tempPath() + "/w.dxf";
        QVERIFY(window.exportDxf(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is opened without the Text flag, so a carriage return would stay on its line
        // and fail the comparison. The final newline leaves an empty last piece, which puts EOF at
        // size - 2 and its group code at size - 3.
        const QList<QByteArray> lines = file.readAll().split('\n');
        QVERIFY(lines.size() > 4);
        QCOMPARE(lines.at(lines.size() - 3), QByteArray(" 0"));
        QCOMPARE(lines.at(lines.size() - 2), QByteArray("EOF"));
        // A missing directory makes the export fail, and the directory must not be created on the
        // way.
        QVERIFY(!window.exportDxf(QDir::tempPath() + "/missing/dir/w.dxf"));
        QVERIFY(!QFile::exists(QDir::tempPath() + "/missing"));
        // The writer's reason comes back for the window code to tell.
        QString reason;
        QVERIFY(!window.exportDxf(QDir::tempPath() + "/missing/dir/w.dxf", &reason));
        QVERIFY(!reason.isEmpty());
        QVERIFY(window.exportDxf(path, &reason));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included after
// it.
FRAMOR_TEST_MAIN(WindowTest)
#include "tst_window.moc"
