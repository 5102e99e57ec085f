/*
 * Checks panes of glass among frame members: how a pane is placed in an opening, links to its four
 * neighbours, follows them as they move, and is captioned, saved, listed by parts and exported.
 * Many tests use a fixture whose opening spans x 50 to 650 and y 50 to 1050, and compare the pane
 * with the opening worked out from the members' present edges. Links are checked from both ends,
 * since a pane knows its neighbours and each member lists its panes. Captions draw on the current
 * job, which is replaced before each test. Undo and rebuilding can make new objects, so panes are
 * then found again by name.
 */
#include "tests/infills/GlassFixture.h"
#include "tests/support/Catalogue.h"
#include "tests/support/DxfReader.h"
#include "tests/support/MemberFixture.h"
#include "tests/support/Rebuild.h"
#include "tests/support/TestItem.h"
#include "tests/support/TestMain.h"

#include "service/Job.h"
#include "core/XmlWriter.h"
#include "members/VGridLine.h"
#include "scene/Material.h"
#include "scene/PartsView.h"

#include <QDir>
#include <QDomDocument>
#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QSqlQuery>
#include <QTableWidget>
#include <QUndoStack>

#include <memory>

namespace {

// The opening between the pane's four members, in scene coordinates.
QRectF opening(const GlassFixture &f)
{
    // Read from the members at each call, so after a move it gives the opening as it is now,
    // independently of what the pane believes.
    return QRectF(QPointF(f.jambL->right(), f.head->bottom()),
                  QPointF(f.jambR->left(), f.sill->top()));
}

QRectF sceneRect(const FrameItem *item)
{
    // Takes the position as the top left corner and only the size from the item's own rectangle.
    return QRectF(item->pos(), item->rect().size());
}

template<typename T>
T *byName(Window *window, const QString &name)
{
    // An item that has the name but is of another type gives null, so callers verify the result
    // before using it.
    return dynamic_cast<T *>(findItemByName(name, window->items()));
}

QList<Glass *> panes(Window *window)
{
    QList<Glass *> list;
    for (QGraphicsItem *item : window->items()) {
        auto *pane = dynamic_cast<Glass *>(item);
        // A pane that was deleted or undone may still be in the scene until it is really
        // destroyed, so the mark decides and not its presence.
        if (pane && !pane->isScheduledForDeletion())
            list << pane;
    }
    return list;
}

int listed(const FrameItem *member, const FrameItem *pane)
{
    // A count and not a yes or no, so that a pane linked twice to the same member is noticed as
    // well. The cast only serves the comparison by address; the pane isn't changed.
    return member->connectedItems().count(const_cast<FrameItem *>(pane));
}

void mouse(Window *window, QEvent::Type type, QPointF at, QPointF down, QPointF last)
{
    // Sends the event straight to the scene, with no view involved, so everything a view would
    // fill in is set here. The screen positions simply copy the scene's.
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(at);
    event.setScreenPos(at.toPoint());
    event.setLastScenePos(last);
    event.setLastScreenPos(last.toPoint());
    event.setButtonDownScenePos(Qt::LeftButton, down);
    event.setButtonDownScreenPos(Qt::LeftButton, down.toPoint());
    // As in Qt's own events, a move names no causing button but has the left one held, while a
    // release names the left button and has none held any more.
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    QCoreApplication::sendEvent(window, &event);
}

QString itemXml(FrameItem *item)
{
    QString text;
    XmlWriter writer(&text);
    item->dumpXml(&writer);
    return text;
}

QAction *menuAction(FrameItem *item, const QString &text)
{
    // The text must match exactly. Null means that the menu has no such entry, which the callers
    // check before triggering it.
    for (QAction *action : item->buildContextMenu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

int listedPanes(const FrameItem *member)
{
    int count = 0;
    // Counts panes by class name, whichever they are. Where listed() looks for one known pane,
    // this also finds a link left behind by an earlier one.
    for (FrameItem *item : member->connectedItems())
        count += item->inherits("Glass") ? 1 : 0;
    return count;
}

QStringList partColumn(QTableWidget *table)
{
    QStringList parts;
    for (int row = 0; row < table->rowCount(); ++row)
        parts << table->item(row, 1)->text();
    // Sorted so that the order of the table's rows doesn't matter, while a part listed twice still
    // shows twice.
    parts.sort();
    return parts;
}

int partsCount()
{
    QSqlQuery q(materialDatabase());
    q.exec("select count(*) from parts");
    // A query that fails gives -1, so it can't be taken for an empty table where a test expects 0.
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class GlassTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestItem::registerKind(); }

    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("glass.sql", &error), qPrintable(error));
        // A fresh job for each test, so that glass types set by one test don't label the panes of
        // the next.
        replaceCurrentJob();
    }
    void cleanup() { clearCurrentJob(); }

    // --- placing a pane ----------------------------------------------------------------------

    void dropTest_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("glass over a closed opening") << "Glass"
                                                     << "closed" << true;
        QTest::newRow("glass over a pane") << "Glass"
                                           << "filled" << false;
        QTest::newRow("glass where the head meets one jamb") << "Glass"
                                                             << "open corner" << false;
        QTest::newRow("vent over a closed opening") << "Vents"
                                                    << "closed" << true;
        QTest::newRow("vent over a pane") << "Vents"
                                          << "filled" << false;
        // The opening would take a pane, so it is the palette's name alone that is refused here.
        QTest::newRow("no glass or vent palette") << "Doors"
                                                  << "closed" << false;
    }
    void dropTest()
    {
        QFETCH(QString, palette);
        QFETCH(QString, opening);
        QFETCH(bool, accepted);
        // The third argument puts a pane into the opening at once, which only the "filled" rows
        // want.
        GlassFixture f(true, 1, opening == "filled");
        // Cuts the head's link to one jamb without moving anything. The members still look like a
        // closed opening, so a refusal shows that the links are consulted and not just the edges.
        if (opening == "open corner")
            f.head->setUpperEnd(nullptr);
        // The point is the middle of the opening: 50 + 600 / 2 = 350 and 50 + 1000 / 2 = 550.
        QCOMPARE(Glass::acceptsDropAt(&f.window, palette, QPointF(350, 550)), accepted);
    }

    void dropRecordsTheNewPane()
    {
        GlassFixture f(true, 1, false);
        const int snapshots = f.window.snapshots().size();
        Glass *pane = Glass::addToOpening(&f.window, "Glass", "GL1", QPointF(350, 550));
        QVERIFY(pane);
        QCOMPARE(pane->topItem(), f.head);
        QCOMPARE(pane->bottomItem(), f.sill);
        QCOMPARE(pane->leftItem(), f.jambL);
        QCOMPARE(pane->rightItem(), f.jambR);
        QCOMPARE(sceneRect(pane), QRectF(50, 50, 600, 1000));
        QCOMPARE(f.window.redItem(), pane);
        // One drop gives one snapshot and one undo step, with the new pane as the window's red
        // item.
        QCOMPARE(f.window.snapshots().size(), snapshots + 1);
        QCOMPARE(f.window.undoStack()->count(), 1);
        QCOMPARE(f.window.undoStack()->text(0), QString("Add Item"));

        // Noted while the pane exists. After the undo and settle() the pointer may be stale, and
        // the redone pane can be another object with the same name.
        const QString name = pane->objectName();
        const QList<FrameItem *> members{f.head, f.sill, f.jambL, f.jambR};
        f.window.undoStack()->undo();
        // The links have to go with the undo itself, before settle() runs; otherwise the members
        // would list a pane that is on its way out.
        for (FrameItem *member : members)
            QCOMPARE(listed(member, pane), 0);
        QVERIFY(panes(&f.window).isEmpty());
        settle();
        f.window.undoStack()->redo();
        auto *back = byName<Glass>(&f.window, name);
        QVERIFY(back);
        QCOMPARE(sceneRect(back), QRectF(50, 50, 600, 1000));
        for (FrameItem *member : members)
            QCOMPARE(listed(member, back), 1);
    }

    void paneNeedsFourMembers()
    {
        GlassFixture f(true, 1, false);
        // With its sill gone the opening has three sides. The fixture's pointer is cleared so that
        // nothing goes on using the deleted member.
        delete f.sill;
        f.sill = nullptr;
        const int snapshots = f.window.snapshots().size();
        QVERIFY(!Glass::addToOpening(&f.window, "Glass", "GL1", QPointF(350, 550)));
        // A refused drop must leave no trace: no step, no snapshot, no pane, and no link on the
        // three members that are there.
        QCOMPARE(f.window.undoStack()->count(), 0);
        QCOMPARE(f.window.snapshots().size(), snapshots);
        QVERIFY(panes(&f.window).isEmpty());
        for (FrameItem *member : {(FrameItem *)f.head, (FrameItem *)f.jambL, (FrameItem *)f.jambR})
            QCOMPARE(listedPanes(member), 0);
        QVERIFY(!Glass::createInOpening(&f.window, "Doors", "D1", QPointF(350, 550)));
    }

    void initialHeight_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<qreal>("height");
        // The number after the dash sets the opening's height. Zero, a missing number or letters
        // leave it at its 1000.
        QTest::newRow("600") << "GL-600" << qreal(600);
        QTest::newRow("0") << "GL-0" << qreal(1000);
        QTest::newRow("absent") << "GL1" << qreal(1000);
        QTest::newRow("not a number") << "GL-ABC" << qreal(1000);
    }
    void initialHeight()
    {
        QFETCH(QString, detail);
        QFETCH(qreal, height);
        GlassFixture f(true, 1, false);
        Glass *pane = f.dropPane(detail);
        QVERIFY(pane);
        // The sill moves to give the height while the head stays at 50. For 600 the sill's top
        // goes from 1050 to 650, and the pane fills the smaller opening.
        QCOMPARE(f.sill->top(), 50 + height);
        QCOMPARE(opening(f).height(), height);
        QCOMPARE(sceneRect(pane), opening(f));
    }

    // --- following the members ---------------------------------------------------------------

    void follow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QRectF>("expected");
        // The left edge stays at 50, so the width becomes 700 - 50 = 650.
        QTest::newRow("right jamb moved by its setter") << "setL" << QRectF(50, 50, 650, 1000);
        // One key press moves the head down by 0.1, which the pane loses from its height: 1050 -
        // 50.1 = 999.9.
        QTest::newRow("head moved by an arrow key") << "key" << QRectF(50, 50.1, 600, 999.9);
        // The drag goes from y 1075 to 1025, so the sill's top rises by 50 to 1000 and the height
        // falls to 1000 - 50 = 950.
        QTest::newRow("sill dragged") << "drag" << QRectF(50, 50, 600, 950);
        QTest::newRow("sill drag undone") << "undo" << QRectF(50, 50, 600, 1000);
        QTest::newRow("sill drag redone") << "redo" << QRectF(50, 50, 600, 950);
        QTest::newRow("pane deleted and undone") << "delete" << QRectF(50, 50, 600, 1000);
    }
    void follow()
    {
        QFETCH(QString, change);
        QFETCH(QRectF, expected);
        GlassFixture f;
        QVERIFY(f.pane);
        if (change == "setL") {
            f.jambR->setL(700);
        } else if (change == "key") {
            // No view is there to make the scene active. Without this event the head's focus would
            // not take effect and the key would reach no item.
            QEvent activate(QEvent::WindowActivate);
            QCoreApplication::sendEvent(&f.window, &activate);
            f.head->setFocus();
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(&f.window, &key);
        } else if (change == "drag" || change == "undo" || change == "redo") {
            // The press lies 25 below the sill's top edge at 1050, so it takes hold of the sill
            // and not of the pane above it.
            const QPointF down(350, 1075);
            QPointF last = down;
            mouse(&f.window, QEvent::GraphicsSceneMousePress, down, down, down);
            for (qreal y : {1065.0, 1050.0, 1035.0, 1025.0}) {
                const QPointF at(350, y);
                mouse(&f.window, QEvent::GraphicsSceneMouseMove, at, down, last);
                last = at;
                QCOMPARE(sceneRect(f.pane), opening(f)); // at every step of the drag
            }
            mouse(&f.window, QEvent::GraphicsSceneMouseRelease, last, down, last);
            QCOMPARE(f.sill->top(), 1000.0);
            // However many moves it had, the drag is recorded as one step.
            QCOMPARE(f.window.undoStack()->count(), 1);
            // The "redo" case passes through both calls: it undoes the drag first and then brings
            // it back.
            if (change != "drag")
                f.window.undoStack()->undo();
            if (change == "redo")
                f.window.undoStack()->redo();
        } else if (change == "delete") {
            f.pane->deleteIt();
            for (FrameItem *member : {(FrameItem *)f.head, (FrameItem *)f.sill,
                                      (FrameItem *)f.jambL, (FrameItem *)f.jambR})
                QCOMPARE(listed(member, f.pane), 0);
            // The undo may bring the pane back as a new object, so the fixture's pointer is set
            // anew by name.
            f.window.undoStack()->undo();
            settle();
            f.pane = byName<Glass>(&f.window, "P");
            QVERIFY(f.pane);
            for (FrameItem *member : {(FrameItem *)f.head, (FrameItem *)f.sill,
                                      (FrameItem *)f.jambL, (FrameItem *)f.jambR}) {
                QCOMPARE(listed(member, f.pane), 1);
                // Together with the check above, this rules out that a member lists the deleted
                // pane next to the restored one.
                QCOMPARE(listedPanes(member), 1);
            }
        }
        // Both are needed: the first shows that the members moved as expected, the second that the
        // pane went with them.
        QCOMPARE(opening(f), expected);
        QCOMPARE(sceneRect(f.pane), expected);
    }

    void addRow_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<int>("filled");
        QTest::newRow("three empty openings") << false << 4;
        // The row stops at the first opening it can't fill and doesn't jump over it. The first
        // pane and one new one make 2, although the fourth opening is empty.
        QTest::newRow("an item in the third opening") << true << 2;
    }
    void addRow()
    {
        QFETCH(bool, blocked);
        QFETCH(int, filled);
        Window window;
        window.setSeriesName("G100");
        window.setMetric(true);
        makeVMullion(&window, "Jamb", "J-400", QPointF(0, 0), 1100);
        makeVMullion(&window, "Jamb", "J-400", QPointF(2000, 0), 1100);
        HMullion *head = makeHMullion(&window, "Head", "H-200", QPointF(100, 0));
        HMullion *sill = makeHMullion(&window, "Sill", "S-300", QPointF(100, 1050));
        QVERIFY(head->connect() && sill->connect());
        // The verticals, 50 wide, divide the frame into four equal openings that begin at 50, 550,
        // 1050 and 1550, each 450 wide.
        for (qreal x : {500.0, 1000.0, 1500.0})
            QVERIFY(makeVMullion(&window, "VMullion", "V-100", QPointF(x, 500))->connect());
        if (blocked) {
            auto *item = new TestItem(&window);
            item->setSize(10, 10);
            item->setPos(1047, 545); // over the point the walk probes in the third opening
        }
        // Unlike addToOpening(), this makes the pane without an undo step, so the single step
        // counted below belongs to "Add Row" alone.
        Glass *first = Glass::createInOpening(&window, "Glass", "GL1", QPointF(275, 550));
        QVERIFY(first);
        QAction *addRow = menuAction(first, "Add Row");
        QVERIFY(addRow);
        addRow->trigger();

        QList<Glass *> all = panes(&window);
        QCOMPARE(all.size(), filled);
        // The scene's order says nothing about position. Sorted from left to right, pane number i
        // has to begin at 50 + 500 * i, for example 1050 for the third.
        std::sort(all.begin(), all.end(),
                  [](const Glass *a, const Glass *b) { return a->left() < b->left(); });
        for (int i = 0; i < all.size(); ++i) {
            QCOMPARE(all.at(i)->detail(), QString("GL1"));
            QCOMPARE(sceneRect(all.at(i)), QRectF(50 + 500 * i, 50, 450, 1000));
        }
        // The row is one step, and its undo takes every pane it made.
        QCOMPARE(window.undoStack()->count(), 1);
        QCOMPARE(window.undoStack()->text(0), QString("Add Row"));
        window.undoStack()->undo();
        // Compared by address: the pane that the row started from must survive the undo as the
        // same object.
        QCOMPARE(panes(&window), QList<Glass *>{first});
    }

    // --- caption -----------------------------------------------------------------------------

    void label_data()
    {
        QTest::addColumn<bool>("job");
        QTest::addColumn<QStringList>("glassTypes");
        QTest::addColumn<QStringList>("details");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("no current job")
            << false << QStringList() << QStringList{"GL1"} << QString() << "GL1";
        // Each type is written as a detail, two colons and a label. The entry for GL2 doesn't
        // match this pane's detail and is passed over.
        QTest::newRow("the job's label")
            << true << QStringList{"GL2::Tinted", "GL1::Clear"} << QStringList{"GL1"} << "Clear"
            << "Clear";
        QTest::newRow("the later of two labels")
            << true << QStringList{"GL1::First", "GL1::Second"} << QStringList{"GL1"} << "Second"
            << "Second";
        QTest::newRow("three parts: the second")
            << true << QStringList{"GL1::Mid::Tail"} << QStringList{"GL1"} << "Mid"
            << "Mid";
        // Neither a blank nor a single colon parts a detail from its label, so these entries are
        // no types for GL1.
        QTest::newRow("no separator: no label") << true << QStringList{"GL1 Clear", "GL1:Clear"}
                                                << QStringList{"GL1"} << QString() << "GL1";
        // A difference in case or a blank before the colons makes it another detail.
        QTest::newRow("details compare exactly")
            << true << QStringList{"gl1::Lower", "GL1 ::Blank"} << QStringList{"GL1"} << QString()
            << "GL1";
        QTest::newRow("an empty label shows the detail")
            << true << QStringList{"GL1::"} << QStringList{"GL1"} << QString() << "GL1";
        // GL2 has no type in the job, so setting it changes the detail but leaves the label
        // "Clear" from GL1.
        QTest::newRow("a detail without a type keeps the label")
            << true << QStringList{"GL1::Clear"} << QStringList{"GL1", "GL2"} << "Clear"
            << "Clear";
    }
    void label()
    {
        QFETCH(bool, job);
        QFETCH(QStringList, glassTypes);
        QFETCH(QStringList, details);
        QFETCH(QString, label);
        QFETCH(QString, toolTip);
        if (!job) {
            clearCurrentJob();
        } else {
            // Set before the pane gets its detail, because that is when the label is looked up;
            // the row that ends with an unknown detail depends on this.
            currentJob()->glassTypes = glassTypes;
        }
        Window window;
        auto *pane = new Glass(nullptr, &window);
        for (const QString &detail : details)
            pane->setDetail(detail);
        QCOMPARE(pane->label(), label);
        QCOMPARE(pane->toolTip(), toolTip);
        QCOMPARE(pane->detail(), details.last());
        // The caption is the label if there is one, and otherwise the detail that was set last.
        QCOMPARE(pane->caption(), label.isEmpty() ? details.last() : label);
    }

    void fitLabelFont_data()
    {
        QTest::addColumn<qreal>("fontSize");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("pointSize");
        // Wide enough for any caption, or too narrow for all: no font metrics decide.
        QTest::newRow("fits at once: one step smaller") << qreal(75) << qreal(1e9) << 73;
        // The size goes down by two points at a time and ends with the first value below 10. An
        // odd start passes 11 and ends at 9, an even one passes 10 and ends at 8.
        QTest::newRow("never fits, odd start") << qreal(75) << qreal(0) << 9;
        QTest::newRow("never fits, even start") << qreal(74) << qreal(0) << 8;
        QTest::newRow("small start: one step") << qreal(11) << qreal(1e9) << 9;
        QTest::newRow("small start, never fits") << qreal(11) << qreal(0) << 9;
        // The start is cut to whole points, 75.9 to 75, and one step down gives 73.
        QTest::newRow("fraction of a point dropped") << qreal(75.9) << qreal(1e9) << 73;
    }
    void fitLabelFont()
    {
        QFETCH(qreal, fontSize);
        QFETCH(qreal, width);
        QFETCH(int, pointSize);
        Window window;
        auto *pane = new Glass(nullptr, &window);
        pane->setDetail("GL1");
        // The width decides how far the font shrinks, so it is set before the fitting.
        pane->setWidth(width);
        pane->setFontSize(fontSize);
        pane->fitLabelFont();
        QCOMPARE(pane->labelFont().pointSize(), pointSize);
        QCOMPARE(pane->labelFont().family(), QString("Helvetica"));
        QVERIFY(pane->labelHeight() > 0);
    }

    // The caption's size as two points at a time from the window's size finds it, for captions
    // that fit somewhere between: the same size, however large the window's.
    void fitLabelFontAsStepped_data()
    {
        QTest::addColumn<qreal>("fontSize");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<qreal>("width");
        const QString longer = QStringLiteral("Clear tempered 6 mm, low-e coating #2");
        for (qreal size : {12.0, 13.0, 40.0, 75.0, 75.9, 331.0, 1000.0}) {
            // From far too narrow to ample, so that across the rows the search ends at its lower
            // limit, at its first step or somewhere between.
            for (qreal width : {1.0, 30.0, 90.0, 250.0, 600.0, 1900.0, 7000.0}) {
                for (const QString &caption : {QStringLiteral("GL1"), longer})
                    QTest::addRow("%g points, %g mm, %d characters", size, width,
                                  int(caption.size()))
                        << size << caption << width;
            }
        }
    }
    void fitLabelFontAsStepped()
    {
        QFETCH(qreal, fontSize);
        QFETCH(QString, caption);
        QFETCH(qreal, width);
        int size = int(fontSize);
        QFont stepped(QStringLiteral("Helvetica"));
        stepped.setPointSize(size);
        qreal advance = 0;
        // The width is measured first and the size lowered after, so the result lies one step
        // below the first size that fits. Starting at 12 with ample width, 12 is measured and 10
        // is kept; if 12 is too wide, 10 is measured and 8 ends the loop.
        do {
            advance = QFontMetricsF(stepped).horizontalAdvance(caption);
            size -= 2;
            stepped.setPointSize(std::max(size, 1));
        } while (size >= 10 && width < advance);

        Window window;
        auto *pane = new Glass(nullptr, &window);
        pane->setDetail(caption);
        pane->setWidth(width);
        pane->setFontSize(fontSize);
        pane->fitLabelFont();
        QCOMPARE(pane->labelFont().pointSize(), stepped.pointSize());
        // The height is the font's ascent and descent plus 1, taken at the size that was finally
        // chosen.
        QCOMPARE(pane->labelHeight(),
                 QFontMetricsF(stepped).ascent() + QFontMetricsF(stepped).descent() + 1);
    }

    void textSizeFollowsTheWindow()
    {
        GlassFixture f;
        QCOMPARE(f.pane->fontSize(), 75.0);
        f.window.increaseFontSize();
        QCOMPARE(f.pane->fontSize(), 85.0);
        // Fitting always goes down at least one step, so a window size of 85 allows a caption of
        // 83 at most.
        QVERIFY(f.pane->labelFont().pointSize() <= 83);
        // A pane made after the change starts with the window's present size and not with the
        // initial 75.
        auto *later = new Glass(nullptr, &f.window);
        QCOMPARE(later->fontSize(), 85.0);
    }

    // --- collisions --------------------------------------------------------------------------

    void collisions()
    {
        GlassFixture f;
        auto *item = new TestItem(&f.window);
        item->setSize(50, 50);
        item->setPos(300, 500);
        auto *grid = new VGridLine(nullptr, &f.window);
        grid->setPos(400, 0);
        // Makes sure that the grid line really crosses the pane, so that its missing collision
        // mark below comes from its kind and not from its position.
        QVERIFY(grid->collidesWithItem(f.pane));
        // A dimension line drawn across the pane is no overlapping frame item.
        auto *dimension = new TestItem(&f.window);
        // The text under key 0 gives the item's kind. With it the item counts as a dimension
        // although it is an ordinary test item otherwise.
        dimension->setData(0, QStringLiteral("Measurement"));
        dimension->setSize(500, 40);
        dimension->setPos(100, 300);
        QVERIFY(dimension->collidesWithItem(f.pane));

        // Moving the jamb refits the pane, and with that its collisions are worked out again. The
        // marks are on both sides: the pane lists the item, and the item is marked too.
        f.jambR->setL(660);
        QVERIFY(f.pane->collisions());
        QVERIFY(item->collisions());
        QVERIFY(!grid->collisions());
        QVERIFY(!dimension->collisions());
        QCOMPARE(f.pane->collisionItems(), QList<FrameItem *>{item});

        // The item is taken away first, and the jamb's move then makes the pane look again and
        // clear both marks.
        item->setPos(3000, 3000);
        f.jambR->setL(650);
        QVERIFY(!f.pane->collisions());
        QVERIFY(!item->collisions());
        QVERIFY(f.pane->collisionItems().isEmpty());

        item->setPos(300, 500);
        f.jambR->setL(660);
        QVERIFY(item->collisions());
        // Deleted while the pane still lists it. The next refit has to drop the item from the list
        // without touching the object that is gone.
        item->deleteIt();
        settle();
        f.jambR->setL(650); // the marked item is gone
        QVERIFY(!f.pane->collisions());
        QVERIFY(f.pane->collisionItems().isEmpty());
    }

    // --- XML ---------------------------------------------------------------------------------

    void xmlRoundTrip()
    {
        // Set before the fixture and the copy are made, as both panes take their label from the
        // job. The label of the copy is checked below.
        currentJob()->glassTypes = {"GL1::Type A"};
        GlassFixture f;
        const QString xml = f.window.toXml();
        QVERIFY(xml.contains("<detail>GL1</detail>"));
        std::unique_ptr<Window> copy = FramorTest::rebuildWindow(xml);
        auto *pane = byName<Glass>(copy.get(), "P");
        QVERIFY(pane);
        QCOMPARE(itemXml(pane), itemXml(f.pane));
        // The members relink in the order the window visits them, which may list their
        // connected items in another order than they were made in; from then on it is stable.
        QCOMPARE(FramorTest::rebuildWindow(copy->toXml())->toXml(), copy->toXml());
        for (const char *name : {"Head", "Sill", "JambL", "JambR"}) {
            QStringList before;
            for (FrameItem *item : byName<FrameItem>(&f.window, name)->connectedItems())
                before << item->objectName();
            QStringList after;
            for (FrameItem *item : byName<FrameItem>(copy.get(), name)->connectedItems())
                after << item->objectName();
            // The names are compared as sets with repeats, since only the order may differ between
            // the original and the copy.
            before.sort();
            after.sort();
            QCOMPARE(after, before);
        }
        QCOMPARE(pane->label(), QString("Type A"));
        QCOMPARE(sceneRect(pane), QRectF(50, 50, 600, 1000));
        QVERIFY(pane->topItem() && pane->bottomItem() && pane->leftItem() && pane->rightItem());
        QCOMPARE(pane->topItem()->objectName(), QString("Head"));
        QCOMPARE(pane->bottomItem()->objectName(), QString("Sill"));
        QCOMPARE(pane->leftItem()->objectName(), QString("JambL"));
        QCOMPARE(pane->rightItem()->objectName(), QString("JambR"));
        QCOMPARE(listed(pane->topItem(), pane), 1);
    }

    void streamAndDomAlike_data()
    {
        QTest::addColumn<bool>("withHead");
        QTest::newRow("four neighbours") << true;
        QTest::newRow("no top neighbour") << false;
    }
    void streamAndDomAlike()
    {
        QFETCH(bool, withHead);
        GlassFixture f(true, 1, false);
        if (!withHead) {
            // Deleted before the pane connects, so that it finds three neighbours. The connection
            // then counts as failed, yet the three it found are kept and written.
            delete f.head;
            f.head = nullptr;
        }
        auto *pane = new Glass(nullptr, &f.window);
        pane->setPos(350, 550);
        QCOMPARE(pane->connect(), withHead);
        pane->setDetail("GL1");

        QString text;
        XmlWriter writer(&text);
        pane->dumpXml(&writer);
        // The streamed text is parsed, and both documents are printed without indentation, so that
        // only their content is compared and not their layout.
        QDomDocument stream;
        QVERIFY(stream.setContent(text));
        QDomDocument dom;
        pane->dumpDom(dom);
        QCOMPARE(stream.toString(-1), dom.toString(-1));

        const QDomElement glass = dom.documentElement().firstChildElement("Glass");
        QCOMPARE(glass.firstChildElement("detail").text(), QString("GL1"));
        // A neighbour that isn't there has no element at all, not an empty one.
        QCOMPARE(glass.firstChildElement("Top").isNull(), !withHead);
        QCOMPARE(glass.firstChildElement("Bottom").text(), QString("Sill"));
        QCOMPARE(glass.firstChildElement("Left").text(), QString("JambL"));
        QCOMPARE(glass.firstChildElement("Right").text(), QString("JambR"));
    }

    void loadsAsWritten_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<bool>("linked");
        // Differs from the opening in each value, so the pane's rectangle tells whether it was
        // fitted to its members or left where the file put it.
        const QString position = "<Position X=\"60\" Y=\"70\" H=\"200\" W=\"100\"/>";
        QTest::newRow("neighbours found: in the opening")
            << "<Left>JambL</Left><Right>JambR</Right><Top>Head</Top><Bottom>Sill</Bottom>" +
                   position
            << QRectF(50, 50, 600, 1000) << true;
        // The links are taken all or none. With one neighbour not found the pane stays where it
        // was written and isn't linked to the other three either, though they exist.
        QTest::newRow("a left neighbour that is gone")
            << "<Left>Gone</Left><Right>JambR</Right><Top>Head</Top><Bottom>Sill</Bottom>" +
                   position
            << QRectF(60, 70, 100, 200) << false;
        QTest::newRow("a bottom neighbour that is gone")
            << "<Left>JambL</Left><Right>JambR</Right><Top>Head</Top><Bottom>Gone</Bottom>" +
                   position
            << QRectF(60, 70, 100, 200) << false;
        QTest::newRow("no left neighbour named")
            << "<Right>JambR</Right><Top>Head</Top><Bottom>Sill</Bottom>" + position
            << QRectF(60, 70, 100, 200) << false;
        // With neither neighbours nor position the pane still loads, with no size and at the
        // origin.
        QTest::newRow("no position") << QString() << QRectF(0, 0, 0, 0) << false;
    }
    void loadsAsWritten()
    {
        QFETCH(QString, content);
        QFETCH(QRectF, rect);
        QFETCH(bool, linked);
        // Puts the pane's element behind the members at the end of the window's XML, where a file
        // could have it with neighbours that no longer exist.
        QString xml = GlassFixture(true, 1, false).window.toXml();
        xml.replace("</Window>", "<ITEM><Glass><detail>GL1</detail>" + content +
                                     "<objectName>P</objectName><componenttype>Glass"
                                     "</componenttype></Glass></ITEM></Window>");
        std::unique_ptr<Window> window = FramorTest::rebuildWindow(xml);
        auto *pane = byName<Glass>(window.get(), "P");
        QVERIFY(pane);
        QCOMPARE(sceneRect(pane), rect);
        QCOMPARE(pane->leftItem() != nullptr, linked);
        QCOMPARE(pane->topItem() != nullptr, linked);
        auto *jamb = byName<FrameItem>(window.get(), "JambR");
        // The member's side must agree: a pane that kept its written position is not in the jamb's
        // list.
        QCOMPARE(listed(jamb, pane), linked ? 1 : 0);
        QCOMPARE(pane->detail(), QString("GL1"));
    }

    // --- parts viewer ------------------------------------------------------------------------

    void showParts()
    {
        GlassFixture f;
        // A pane beside the frame with members above, below and to its left only.
        makeHMullion(&f.window, "Head", "H-200", QPointF(700, 0), 500);
        makeHMullion(&f.window, "Sill", "S-300", QPointF(700, 1050), 500);
        // Its left neighbour is the fixture's right jamb, which ends at 700. Nothing stands to its
        // right, so connect() fails but keeps the other three links.
        auto *open = new Glass(nullptr, &f.window);
        open->setPos(750, 100);
        QVERIFY(!open->connect());
        QVERIFY(open->topItem() && open->bottomItem() && open->leftItem());
        QVERIFY(!open->rightItem());
        open->setDetail("GL1");

        QAction *show = menuAction(f.pane, "Show Parts");
        QVERIFY(show);
        show->trigger();
        PartsView *view = f.window.partsView();
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QVERIFY(view->isMetric());
        QCOMPARE(partColumn(view->mainParts()),
                 (QStringList{"CLIP-9", "CLIP-9:U-HD-S", "GL-1:U-HD-S", "SB-1", "SB-1:U-HD-S"}));
        QCOMPARE(partColumn(view->downParts()), (QStringList{"BEAD-S", "GSKT-S", "WEEP-1"}));
        QCOMPARE(partColumn(view->upParts()), (QStringList{"BEAD-H", "SCR-8"}));
        QCOMPARE(partColumn(view->leftParts()),
                 (QStringList{"ANCH-1", "BEAD-J", "GSKT-J", "SCR-8"}));
        QCOMPARE(partColumn(view->rightParts()), (QStringList{"ANCH-1", "BEAD-J"}));
        // The parts table is empty again once the viewer is filled, so rows of one pane can't turn
        // up in the next showing.
        QCOMPARE(partsCount(), 0);

        // The second pane reuses the same viewer. Its right table must be emptied, as this pane
        // has no right neighbour and the former one's parts would remain.
        open->showParts();
        QCOMPARE(f.window.partsView(), view);
        QCOMPARE(view->rightParts()->rowCount(), 0);
        QVERIFY(view->leftParts()->rowCount() > 0);
        QCOMPARE(partsCount(), 0);
    }

    // --- DXF ---------------------------------------------------------------------------------

    void dxf_data()
    {
        QTest::addColumn<QStringList>("glassTypes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("height");
        QTest::newRow("the detail") << QStringList() << "GL1" << 150.0;
        // A caption from the job's label is written 75 high, half the height of a bare detail.
        QTest::newRow("the job's label") << QStringList{"GL1::Type A"} << "Type A" << 75.0;
    }
    void dxf()
    {
        QFETCH(QStringList, glassTypes);
        QFETCH(QString, text);
        QFETCH(double, height);
        currentJob()->glassTypes = glassTypes;
        GlassFixture f;
        const QString path = QDir::temp().filePath("glass.dxf");
        QVERIFY(f.window.exportDxf(path));

        const FramorTest::DxfReading reading = FramorTest::runDxfReader(path);
        // The file is read by a separate process, so its start and its exit are checked before its
        // findings are used.
        QVERIFY2(reading.finished, qPrintable(reading.processError));
        QVERIFY2(reading.exitedCleanly, reading.standardError.constData());
        const QJsonObject &read = reading.read;
        // A report without this field reads as -1 and fails, so it doesn't pass for a file free of
        // errors.
        QCOMPARE(read.value("auditErrors").toInt(-1), 0);

        // Heights change sign in the drawing, where y runs upwards: the pane's bottom at 1050
        // becomes -1050. The corners begin at the lower left and go round anticlockwise, and this
        // order is part of the comparison.
        const QJsonArray outline{QJsonArray{50, -1050, 0}, QJsonArray{650, -1050, 0},
                                 QJsonArray{650, -50, 0}, QJsonArray{50, -50, 0}};
        int outlines = 0;
        int texts = 0;
        for (const QJsonValue &value : read.value("entities").toArray()) {
            const QJsonObject entity = value.toObject();
            // Only a polyline with exactly the pane's corners is counted, so those of the members
            // don't disturb the count.
            if (entity.value("type") == "POLYLINE" && entity.value("vertices") == outline) {
                QVERIFY(entity.value("closed").toBool());
                ++outlines;
            } else if (entity.value("type") == "TEXT") {
                QCOMPARE(entity.value("text").toString(), text);
                // The caption sits at the pane's middle, (350, 550) in the scene and so -550 here.
                QCOMPARE(entity.value("insert").toArray(), (QJsonArray{350, -550, 0}));
                QCOMPARE(entity.value("height").toDouble(), height);
                ++texts;
            }
        }
        QCOMPARE(outlines, 1);
        QCOMPARE(texts, 1);
        QCOMPARE(read.value("entities").toArray().size(), 4 + 1 + 1); // members, pane, caption
    }
};

FRAMOR_TEST_MAIN(GlassTest)
#include "tst_glass.moc"
