/*
 * Checks how a FrameItem moves, names itself, reacts to selection, builds its menu, deletes
 * itself, is found by lookups and passes through XML, with TestItem as the concrete kind. Each
 * test builds its own Window and fills it through addItem or the factory, so no item is carried
 * from one test to the next. The random source behind generated names belongs to FrameItem as a
 * whole and would outlive a test, which is why it is reset after each one. The table-driven tests
 * take their inputs and expected results from the slot of the same name ending in _data.
 */
#include "tests/support/TestItem.h"
#include "tests/support/TestMain.h"

#include "scene/ItemFactory.h"
#include "scene/Window.h"

#include <QDomDocument>
#include <QGraphicsSimpleTextItem>
#include <QMenu>
#include <QSignalSpy>
#include <QUndoStack>

namespace {

// Puts a TestItem of the given size at geometry's top left corner. Handing the window to the
// constructor is enough for window.items() to list it later. With an empty name the item keeps the
// one it generated, which generatedNamesAreUnique relies on.
TestItem *addItem(Window *window, QRectF geometry, const QString &name = QString())
{
    auto *item = new TestItem(window);
    item->setSize(geometry.width(), geometry.height());
    item->setPos(geometry.topLeft());
    if (!name.isEmpty())
        item->setNAME(name);
    return item;
}

QStringList actionTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text();
    return texts;
}

// Serialises a node with an indent of 1, so two DOM trees can be compared as text and a mismatch
// shows up readably in the test output.
QString nodeText(const QDomNode &node)
{
    QString text;
    QTextStream stream(&text);
    node.save(stream, 1);
    return text;
}

// Turns a failed lookup into the word "null", so a table row can expect "no item" in the same
// string column as a name. No test item may therefore be called "null".
QString name(const FrameItem *item)
{
    return item ? item->objectName() : QStringLiteral("null");
}

// The type a lookup's word names, as a list of one (of no item's type for an unknown word).
QList<int> typesNamed(const QString &word)
{
    if (word == QLatin1String("HMullion"))
        return {HMullionType};
    if (word == QLatin1String("TestItem"))
        return {TestItem::Type};
    // An empty list would not do here: itemInDirection takes it to mean any type, so a misspelt
    // word in a row would match everything instead of nothing.
    return {-1};
}

} // namespace

// Qt Test runs each private slot as a test, except the _data slots and the two fixed hooks at the
// top. Because Q_OBJECT stands in a .cpp file, the generated .moc has to be included after the
// class, under the name of this source file.
class FrameItemTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestItem::registerKind(); }
    // Runs after every test function and every table row, also when one fails. The source set in
    // generatedNamesAreUnique captures a local list by reference, so it must not stay installed
    // once that function has returned.
    void cleanup() { FrameItem::setRandomSource({}); }

    // Every row starts from an item at (100, 200) that is 100 wide and 50 high. The setters move
    // it without resizing: setR(500) puts the left edge at 500 - 100 = 400, and setYC(100) puts
    // the top at 100 - 25 = 75.
    void setters_data()
    {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<qreal>("value");
        QTest::addColumn<QPointF>("position");
        QTest::newRow("setL") << "L" << 10.0 << QPointF(10, 200);
        QTest::newRow("setR") << "R" << 500.0 << QPointF(400, 200);
        QTest::newRow("setXC") << "XC" << 300.0 << QPointF(250, 200);
        QTest::newRow("setT") << "T" << 5.0 << QPointF(100, 5);
        QTest::newRow("setB") << "B" << 100.0 << QPointF(100, 50);
        QTest::newRow("setYC") << "YC" << 100.0 << QPointF(100, 75);
    }
    void setters()
    {
        QFETCH(QString, setter);
        QFETCH(qreal, value);
        QFETCH(QPointF, position);
        Window window;
        TestItem *item = addItem(&window, QRectF(100, 200, 100, 50));
        // The spies are created after addItem has placed the item, so they count only the signals
        // of the one setter call below.
        QSignalSpy left(item, &FrameItem::newLeftPos);
        QSignalSpy right(item, &FrameItem::newRightPos);
        QSignalSpy top(item, &FrameItem::newTopPos);
        QSignalSpy bottom(item, &FrameItem::newBottomPos);
        QSignalSpy center(item, &FrameItem::newCenter);
        QSignalSpy xmoved(item, &FrameItem::xmoved);
        QSignalSpy ymoved(item, &FrameItem::ymoved);
        // The last branch takes any word not listed, so a new row needs its own branch or it will
        // silently exercise setYC.
        if (setter == "L")
            item->setL(value);
        else if (setter == "R")
            item->setR(value);
        else if (setter == "XC")
            item->setXC(value);
        else if (setter == "T")
            item->setT(value);
        else if (setter == "B")
            item->setB(value);
        else
            item->setYC(value);
        QCOMPARE(item->pos(), position);
        // Holds for the vertical setters too: one move reports all edges and the centre, including
        // those whose value did not change. After setT(5), newLeftPos still arrives with 100.
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().first().toReal(), position.x());
        QCOMPARE(right.first().first().toReal(), position.x() + 100);
        QCOMPARE(top.first().first().toReal(), position.y());
        QCOMPARE(bottom.first().first().toReal(), position.y() + 50);
        QCOMPARE(center.first().first().toPointF(), position + QPointF(50, 25));
        // xmoved and ymoved both fire once per call, whichever axis the setter works on.
        QCOMPARE(xmoved.size(), 1);
        QCOMPARE(ymoved.size(), 1);
        QCOMPARE(item->left(), position.x());
        QCOMPARE(item->right(), position.x() + 100);
        QCOMPARE(item->xCenter(), position.x() + 50);
        QCOMPARE(item->yCenter(), position.y() + 25);
        QCOMPARE(item->rectWidth(), 100.0);
    }

    void generatedNamesAreUnique()
    {
        Window window;
        // Four draws serve three items, because the second 5 repeats a name and forces another
        // draw. takeFirst needs a non-empty list, so an extra item that generates a name here
        // needs an extra value.
        QList<quint32> values{5, 5, 9, 32767};
        FrameItem::setRandomSource([&values] { return values.takeFirst(); });
        TestItem *first = addItem(&window, QRectF(0, 0, 1, 1));
        TestItem *second = addItem(&window, QRectF(0, 0, 1, 1));
        QCOMPARE(first->objectName(), QString("TestItem98"));
        // The second draw of 5 gives 98 again, so the next value, 9, is used and gives 176.
        QCOMPARE(second->objectName(), QString("TestItem176")); // 98 was taken
        TestItem *third = addItem(&window, QRectF(0, 0, 1, 1));
        QCOMPARE(third->objectName(), QString("TestItem639981"));
        third->setNAME("Given");
        QCOMPARE(third->objectName(), QString("Given"));
    }

    void selectionColours()
    {
        Window window;
        TestItem *a = addItem(&window, QRectF(0, 0, 10, 10));
        TestItem *b = addItem(&window, QRectF(20, 0, 10, 10));
        a->setSelected(true);
        QCOMPARE(a->pen().color(), QColor(Qt::red));
        QCOMPARE(window.redItem(), a);
        b->setSelected(true);
        QCOMPARE(b->pen().color(), QColor(Qt::blue));
        // A later selection does not take over the red role; it stays with the item selected
        // first.
        QCOMPARE(window.redItem(), a);
        a->setSelected(false);
        QCOMPARE(a->pen().color(), QColor(Qt::black));
        // Losing the red item promotes no other, although b is still selected at this point.
        QVERIFY(!window.redItem());

        // While a rubber band runs every item selected turns blue.
        window.clearSelection();
        window.setDragging(true);
        // Nothing is selected and there is no red item, as at the start of the test, where the
        // same call gave red. Only the dragging flag makes the difference.
        a->setSelected(true);
        QCOMPARE(a->pen().color(), QColor(Qt::blue));
        QVERIFY(!window.redItem());
    }

    void contextMenu()
    {
        Window window;
        TestItem *free = addItem(&window, QRectF(0, 0, 10, 10));
        TestItem *used = addItem(&window, QRectF(20, 0, 10, 10));
        free->setNeighbour(used);
        QCOMPARE(actionTexts(free->buildContextMenu()), (QStringList{"Delete", "Show Parts"}));
        // Building the menu a second time must give the same two entries, not add them to those of
        // the first call.
        QCOMPARE(actionTexts(free->buildContextMenu()), (QStringList{"Delete", "Show Parts"}));
        // An item that another one holds as its neighbour is not offered Delete, while the item
        // that points to it keeps the entry. Clearing the reference brings Delete back.
        QCOMPARE(actionTexts(used->buildContextMenu()), QStringList{"Show Parts"});
        free->setNeighbour(nullptr);
        QCOMPARE(actionTexts(used->buildContextMenu()), (QStringList{"Delete", "Show Parts"}));
    }

    void deleteIt()
    {
        Window window;
        TestItem *item = addItem(&window, QRectF(0, 0, 10, 10), "Doomed");
        item->setSelected(true);
        QCOMPARE(window.redItem(), item);
        bool redClearedFirst = false;
        // The lambda runs inside the emission of removed, so it records whether the window had
        // already let go of its red item when listeners were told.
        QObject::connect(item, &FrameItem::removed, item,
                         [&] { redClearedFirst = window.redItem() == nullptr; });
        QPointer<TestItem> guard(item);
        item->deleteIt();
        QVERIFY(redClearedFirst);
        QVERIFY(!item->isVisible());
        QCOMPARE(window.undoStack()->count(), 1);
        QCOMPARE(window.undoStack()->text(0), QString("Delete Item"));
        // Until the event loop deletes it, nothing finds it.
        QVERIFY(guard);
        QVERIFY(!findItemByName("Doomed", window.items()));
        QVERIFY(!window.nameExists("Doomed"));
        QVERIFY(!window.toXml().contains("Doomed"));
        QVERIFY(window.partsList().isEmpty());
        // No event loop runs inside the test, so the deferred deletion has to be delivered by
        // hand. Afterwards item dangles and only guard may be read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
    }

    void lookups_data()
    {
        // The first word of a lookup picks the function: "name", "closest", "point", or "band" and
        // "above" for the search from an item's rectangle. The direction comes next, then
        // coordinates or the asker's name, then the type word.
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name: first of two in the list") << "name Dup"
                                                        << "Dup(second)";
        QTest::newRow("name: flagged item ignored") << "name Gone"
                                                    << "null";
        QTest::newRow("name: missing") << "name Nobody"
                                       << "null";
        // TieA and TieB share the same y, so neither is nearer going down and the later list entry
        // wins. The next row uses "x", which is no direction, and gets the first entry.
        QTest::newRow("closest d: tie to the later") << "closest d"
                                                     << "TieB";
        QTest::newRow("closest x: the first") << "closest x"
                                              << "TieA";
        // The sill spans y 950 to 1000. A point exactly on its bottom edge no longer finds it,
        // while 999, inside the sill, does. The next row also shows that a capital letter is
        // accepted.
        QTest::newRow("in direction d: on the bottom edge") << "point d 500 1000 any"
                                                            << "null";
        QTest::newRow("in direction D: 1 mm above it") << "point D 500 999 any"
                                                       << "Sill";
        QTest::newRow("in direction d: class list") << "point d 500 500 TestItem"
                                                    << "Sill";
        QTest::newRow("in direction d: other class") << "point d 500 500 HMullion"
                                                     << "null";
        QTest::newRow("in direction d: any tag") << "point d 300 500 any"
                                                 << "Measure";
        // Measure is a TestItem and lies nearer, at y 700, but its "Measurement" tag shuts it out
        // once a type list is given. Without a list, as in the row before, it is found.
        QTest::newRow("in direction d: tag filtered") << "point d 300 500 TestItem"
                                                      << "Sill";
        QTest::newRow("in direction u") << "point u 500 500 TestItem"
                                        << "Head";
        QTest::newRow("in direction r") << "point r 500 500 TestItem"
                                        << "JambR";
        QTest::newRow("in direction l") << "point l 500 500 TestItem"
                                        << "JambL";
        QTest::newRow("in direction: bad character") << "point q 500 500 any"
                                                     << "null";
        // An empty type list finds nothing here, the opposite of its meaning in the "point" rows.
        QTest::newRow("of class: empty list") << "band d Head"
                                              << "null";
        QTest::newRow("of class: down from Head") << "band d Head TestItem"
                                                  << "Sill";
        // Head and Sill both begin at x 50, well before JambR at 950; the tie between them goes to
        // Head.
        QTest::newRow("of class: right from JambL") << "band r JambL TestItem"
                                                    << "Head";
        QTest::newRow("of class: never the asker") << "above d Head TestItem"
                                                   << "Sill";
    }
    void lookups()
    {
        QFETCH(QString, lookup);
        QFETCH(QString, expected);
        Window window;
        TestItem *jambL = addItem(&window, QRectF(0, 0, 50, 1000), "JambL");
        TestItem *jambR = addItem(&window, QRectF(950, 0, 50, 1000), "JambR");
        jambL->makeFrameMember();
        jambR->makeFrameMember();
        TestItem *head = addItem(&window, QRectF(50, 0, 900, 50), "Head");
        addItem(&window, QRectF(50, 950, 900, 50), "Sill");
        TestItem *measure = addItem(&window, QRectF(250, 700, 100, 10), "Measure");
        measure->setData(0, QStringLiteral("Measurement"));
        // A grid line's text child takes part in nothing.
        auto *text = new QGraphicsSimpleTextItem("label", head);
        // The child is a plain graphics item owned by head, not a FrameItem, so lookups that walk
        // the window's items have to cope with it.
        text->setData(0, QStringLiteral("NOT AVAILABLE"));
        TestItem *dup1 = addItem(&window, QRectF(2000, 0, 1, 1), "Dup");
        dup1->setNote("first");
        TestItem *dup2 = addItem(&window, QRectF(2000, 5, 1, 1), "Dup");
        dup2->setNote("second");
        // Nothing delivers the deferred deletion during this test, so the item still exists and
        // the lookup has to pass over it by its deleted state.
        addItem(&window, QRectF(2000, 10, 1, 1), "Gone")->deleteIt();
        TestItem *tieA = addItem(&window, QRectF(3000, 10, 1, 1), "TieA");
        TestItem *tieB = addItem(&window, QRectF(3005, 10, 1, 1), "TieB");

        const QStringList words = lookup.split(' ');
        QString found;
        if (words[0] == "name") {
            QList<QGraphicsItem *> list = window.items();
            // Moving dup2 to the front fixes the order, so the result depends on "first match
            // wins" and not on how window.items() happens to sort.
            list.removeAll(dup2);
            list.prepend(dup2);
            FrameItem *item = findItemByName(words[1], list);
            found = name(item);
            if (item && item->objectName() == "Dup")
                found += "(" + static_cast<TestItem *>(item)->note() + ")";
        } else if (words[0] == "closest") {
            found = name(window.closestInDirection(words[1][0], {tieA, tieB}));
        } else if (words[0] == "point") {
            const QList<int> types = words[4] == "any" ? QList<int>() : typesNamed(words[4]);
            found = name(window.itemInDirection(
                words[1][0], QPointF(words[2].toDouble(), words[3].toDouble()), types));
        } else {
            // The result is used without a null check, so a "band" or "above" row must name an
            // item built above.
            FrameItem *asker = findItemByName(words[2], window.items());
            const QList<int> types = words.size() > 3 ? typesNamed(words[3]) : QList<int>();
            QRectF rect = asker->sceneBoundingRect();
            if (words[0] == "above") // a band that holds the asker itself
                rect.translate(0, -100);
            // For "above" the rectangle now lies wholly over Head, which makes Head itself the
            // nearest item below. Passing the asker lets the search skip it and reach Sill.
            found = name(window.itemOfClassInDirection(words[1][0], rect, asker, types));
        }
        QCOMPARE(found, expected);
    }

    void positionAndNameFromXml_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<bool>("namedAsWritten");
        QTest::newRow("position") << "<TestItem><objectName>N1</objectName>"
                                     "<Position X=\"12.5\" Y=\"-3\" H=\"1\" W=\"2\"/></TestItem>"
                                  << QPointF(12.5, -3) << true;
        QTest::newRow("no position")
            << "<TestItem><objectName>N1</objectName></TestItem>" << QPointF(0, 0) << true;
        // Each coordinate is read on its own: the unreadable Y becomes 0 while X keeps its 7.
        QTest::newRow("unreadable Y") << "<TestItem><objectName>N1</objectName>"
                                         "<Position X=\"7\" Y=\"abc\"/></TestItem>"
                                      << QPointF(7, 0) << true;
        // An empty objectName counts as none, so the item keeps a generated name, recognised by
        // its class prefix since the number is random.
        QTest::newRow("empty name")
            << "<TestItem><objectName></objectName></TestItem>" << QPointF(0, 0) << false;
    }
    void positionAndNameFromXml()
    {
        QFETCH(QString, xml);
        QFETCH(QPointF, position);
        QFETCH(bool, namedAsWritten);
        Window window;
        QDomDocument document;
        QVERIFY(document.setContent(xml));
        // The factory is given the class element itself, without the ITEM element that dumpDom
        // wraps around it.
        FrameItem *item = ItemFactory::createItem(&window, document.documentElement());
        QVERIFY(item);
        QCOMPARE(item->pos(), position);
        if (namedAsWritten)
            QCOMPARE(item->objectName(), QString("N1"));
        else
            QVERIFY(item->objectName().startsWith("TestItem"));
    }

    void itemElement()
    {
        Window window;
        TestItem *item = addItem(&window, QRectF(0, 0, 100, 2500), "Jamb1");
        item->setComponentType("Jamb");
        // Set in reverse alphabetical order on purpose: the checks below expect Alpha first, so
        // the output must be sorted by key and not follow insertion.
        item->setParameterValue("Zeta", "1");
        item->setParameterValue("Alpha", "2");
        QDomDocument document;
        item->dumpDom(document);
        const QDomElement classElement = document.documentElement().firstChildElement();
        QCOMPARE(document.documentElement().tagName(), QString("ITEM"));
        QCOMPARE(classElement.tagName(), QString("TestItem"));
        QStringList tags;
        for (QDomElement e = classElement.firstChildElement(); !e.isNull();
             e = e.nextSiblingElement())
            tags << e.tagName();
        // Compares names and order together, so adding, dropping or moving an element fails here.
        // "componenttype" and "componentType" are two separate elements that differ only in case.
        QCOMPARE(tags, (QStringList{"Detail", "Neighbour", "FrameMember", "objectName", "alarm",
                                    "componenttype", "note", "Position", "componentType",
                                    "ATTRIBUTES"}));
        const QDomElement position = classElement.firstChildElement("Position");
        QCOMPARE(position.attribute("X"), QString("0"));
        QCOMPARE(position.attribute("Y"), QString("0"));
        QCOMPARE(position.attribute("H"), QString("2500"));
        QCOMPARE(position.attribute("W"), QString("100"));
        QCOMPARE(classElement.firstChildElement("alarm").text(), QString("false"));
        QCOMPARE(classElement.firstChildElement("componenttype").text(), QString("Jamb"));
        const QDomElement attributes = classElement.firstChildElement("ATTRIBUTES");
        QCOMPARE(attributes.firstChildElement().tagName(), QString("Alpha"));
        QCOMPARE(attributes.lastChildElement().tagName(), QString("Zeta"));

        // Both writers give the same element.
        QDomDocument streamed;
        QVERIFY(streamed.setContent(window.toXml()));
        QDomDocument reparsed;
        // The DOM tree is written out and parsed again so that both sides have been through the
        // same parser, and a difference can only come from what the writers produced.
        QVERIFY(reparsed.setContent(document.toString()));
        QCOMPARE(nodeText(streamed.documentElement().firstChildElement("ITEM")),
                 nodeText(reparsed.documentElement()));
    }
};

FRAMOR_TEST_MAIN(FrameItemTest)
#include "tst_frameitem.moc"
