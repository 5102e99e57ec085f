/*
 * Drives window members (mullions, transoms, grid lines) through their public calls and compares
 * the geometry, links, XML, DXF and undo state that result. Most tests build a small window, by
 * hand, from the fixture or from XML text, change one member and then read back that member and
 * those linked to it. Slots ending in _data feed rows to the slot of the same name, which fetches
 * the columns by name. The catalogue is reloaded before each run, so tests share no window. The
 * helpers at the top find items, flush deferred deletions, paint and send keys.
 */
#include "tests/support/Catalogue.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/MemberFixture.h"
#include "tests/support/Rebuild.h"
#include "tests/support/TestMain.h"

#include "infills/NewLabel.h"
#include "members/HGridLine.h"
#include "scene/ItemFactory.h"

#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QUndoStack>

#include <cmath>

namespace {

// Gives null both when no item was found and when the item has another type, because dynamic_cast
// passes null through. Callers must therefore check the pointer with QVERIFY before they use it.
template<typename T>
T *byName(Window *window, const QString &name)
{
    return dynamic_cast<T *>(findItemByName(name, window->items()));
}

// A transom that counts its recalculations.
class CountingHMullion : public HMullion
{
public:
    using HMullion::HMullion;
    // Counts first and then runs the real recalculation, so geometry still behaves as in a plain
    // transom. Calls made while the base constructor runs do not reach this override and are not
    // counted.
    void calcPos() override
    {
        ++calls;
        HMullion::calcPos();
    }
    int calls = 0;
};

// Qt delivers deferred deletions when control returns to an event loop, which does not happen in
// the middle of a test. Sending them here, with null meaning all receivers, ensures that objects
// passed to deleteLater() are gone before the next check.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The pixels are never examined. The point is that rendering walks the items, so a pointer left
// behind by a deleted one would be used here.
void paint(Window *window)
{
    QImage image(400, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    window->render(&painter);
}

// The item only supplies the scene. The scene passes the key to whichever item has focus, so the
// caller must call setFocus() first. sendEvent() is synchronous, so the effect is complete on
// return and the event can live on the stack.
void press(FrameItem *item, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(item->scene(), &event);
}

} // namespace

class MembersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row. If it fails,
    // that run is skipped and the loader's own error text is shown.
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
    }

    // Saves a window, reads it back and saves it again. The two texts compared are those of the
    // first and second rebuild, so the format must be stable once read; the original objects are
    // then compared with the first rebuild value by value.
    void xmlRoundTrip()
    {
        MemberFixture f;
        f.vm->appendGridPoint({"Top Left", 12.5, -3});
        f.head->setLock(true);
        auto *sloped = new HGridLine(nullptr, &f.window);
        sloped->setGapValue(9.525);
        sloped->setAngle(0.1);
        sloped->setPos(0, 1200);
        // Locking comes after the position is set, because a locked grid line ignores setPos(), as
        // gridLineMoves() checks.
        sloped->setLock();
        sloped->addFrameItem(f.jambL);
        f.grid->setGapValue(3.175);
        const QString written = f.window.toXml();
        QVERIFY(written.contains("<gap>9.525</gap>"));

        std::unique_ptr<Window> once = FramorTest::rebuildWindow(written);
        const QString first = once->toXml();
        std::unique_ptr<Window> twice = FramorTest::rebuildWindow(first);
        QCOMPARE(twice->toXml(), first);

        auto *head = byName<HMullion>(once.get(), f.head->objectName());
        auto *vm = byName<VMullion>(once.get(), f.vm->objectName());
        auto *grid = byName<VGridLine>(once.get(), f.grid->objectName());
        auto *line = byName<HGridLine>(once.get(), sloped->objectName());
        QVERIFY(head && vm && grid && line);
        QCOMPARE(head->lowerEnd()->objectName(), f.jambL->objectName());
        QCOMPARE(head->upperEnd()->objectName(), f.jambR->objectName());
        QCOMPARE(vm->upperEnd()->objectName(), f.sill->objectName());
        QVERIFY(head->isLocked());
        QCOMPARE(vm->gridPoints().size(), 1);
        QCOMPARE(vm->gridPoints().first().type, QString("Top Left"));
        QCOMPARE(vm->gridPoints().first().xOffset, 12.5);
        QVERIFY(grid->isCut() && grid->isAnchor());
        // The link is checked from both sides, since the line and the member each answer for it
        // separately and reading must restore both.
        QVERIFY(grid->isLinked(head));
        QVERIFY(head->isLinkedTo(grid));
        QCOMPARE(grid->gap(), 3.175);
        QCOMPARE(line->angle(), 0.1);
        QVERIFY(line->isLocked());
        QCOMPARE(line->gap(), 9.525);
        // The angle is held in radians while the item's rotation is in degrees: 0.1 becomes about
        // 5.73.
        QCOMPARE(line->rotation(), 0.1 * 180 / 3.1415926535898);
        // Only y is compared, because a horizontal grid line fixes its own x whatever setPos() is
        // given.
        QCOMPARE(line->pos().y(), sloped->pos().y());
        QCOMPARE(head->width(), 50.0);
        QCOMPARE(head->pos(), f.head->pos());
        QCOMPARE(vm->length(), f.vm->length());
    }

    void endsFromXml_data()
    {
        QTest::addColumn<QString>("upperName");
        QTest::addColumn<bool>("linked");
        QTest::newRow("an existing item") << "Jamb9" << true;
        QTest::newRow("a missing item") << "Gone1" << false;
        QTest::newRow("the member itself") << "Head1" << false;
    }
    // An end is stored in XML as an object name and has to be resolved to an item. A name that
    // matches nothing, or the member's own name, must leave the end null without making
    // postProcessXML() fail.
    void endsFromXml()
    {
        QFETCH(QString, upperName);
        QFETCH(bool, linked);
        const QString xml =
            "<Window SeriesName=\"S100\" Metric=\"Yes\">"
            "<ITEM><VMullion><objectName>Jamb9</objectName><componenttype>Jamb</componenttype>"
            "<detail>JAMB-1</detail><Position X=\"1000\" Y=\"0\" H=\"2000\" W=\"50\"/>"
            "</VMullion></ITEM>"
            "<ITEM><HMullion><UpperEnd>" +
            upperName +
            "</UpperEnd><objectName>Head1</objectName><componenttype>Head</componenttype>"
            "<detail>HEAD-1</detail><Position X=\"10\" Y=\"0\" H=\"50\" W=\"300\"/>"
            "</HMullion></ITEM></Window>";
        std::unique_ptr<Window> window = FramorTest::rebuildWindow(xml);
        auto *head = byName<HMullion>(window.get(), "Head1");
        QVERIFY(head);
        QVERIFY(head->postProcessXML());
        QCOMPARE(head->upperEnd() != nullptr, linked);
        // The file puts the head at 10 to 310. Linked to the jamb whose left face is at 1000, it
        // stretches to 1000; without a link it stays where the file put it.
        if (linked)
            QCOMPARE(head->right(), 1000.0);
        else
            QCOMPARE(head->pos(), QPointF(10, 0));
        // A member connected to itself would follow its own moves, so it must not appear among its
        // own connections.
        QVERIFY(!head->connectedItems().contains(head));
    }

    void setters_data()
    {
        QTest::addColumn<QString>("ends");
        QTest::addColumn<QString>("call");
        QTest::addColumn<qreal>("value");
        QTest::addColumn<qreal>("left");
        QTest::addColumn<qreal>("right");
        // A horizontal member of 400 from x 100, between ends whose faces are 100 and 500.
        QTest::newRow("both ends: setLength") << "both"
                                              << "length" << 200.0 << 100.0 << 500.0;
        QTest::newRow("both ends: setL") << "both"
                                         << "L" << 50.0 << 100.0 << 500.0;
        QTest::newRow("both ends: setR") << "both"
                                         << "R" << 700.0 << 100.0 << 500.0;
        QTest::newRow("both ends: setXC") << "both"
                                          << "XC" << 300.0 << 100.0 << 500.0;
        // With one end held, a setter for the held side does nothing and a setter for the other
        // side stretches the member.
        QTest::newRow("right end: setR ignored") << "upper"
                                                 << "R" << 700.0 << 100.0 << 500.0;
        QTest::newRow("right end: setL stretches") << "upper"
                                                   << "L" << 200.0 << 200.0 << 500.0;
        // The left face stays at 100, so a centre at 200 means a half length of 100 and a right
        // face at 300.
        QTest::newRow("left end: setXC doubles") << "lower"
                                                 << "XC" << 200.0 << 100.0 << 300.0;
        QTest::newRow("left end: setR stretches") << "lower"
                                                  << "R" << 450.0 << 100.0 << 450.0;
        // A free member keeps its length of 400, so a right side at 2000 puts the left at 1600,
        // and a centre at 1500 gives 1300 to 1700.
        QTest::newRow("free: setR moves") << "none"
                                          << "R" << 2000.0 << 1600.0 << 2000.0;
        QTest::newRow("free: setXC moves") << "none"
                                           << "XC" << 1500.0 << 1300.0 << 1700.0;
        // A right side at 800 would place the member at 400 to 800, across the jamb that starts at
        // 500, so the old position must remain.
        QTest::newRow("free: refused onto a jamb") << "none"
                                                   << "R" << 800.0 << 100.0 << 500.0;
    }
    void setters()
    {
        QFETCH(QString, ends);
        QFETCH(QString, call);
        QFETCH(qreal, value);
        QFETCH(qreal, left);
        QFETCH(qreal, right);
        Window window;
        window.setSeriesName("S100");
        // Both jambs exist in every row, even when they are not linked as ends; the refused row
        // needs one in the way.
        VMullion *a = makeVMullion(&window, "Jamb", "JAMB-1", QPointF(50, 0), 1000);
        VMullion *b = makeVMullion(&window, "Jamb", "JAMB-1", QPointF(500, 0), 1000);
        HMullion *h = makeHMullion(&window, "Head", "HEAD-1", QPointF(100, 0), 400);
        if (ends == "both" || ends == "lower")
            h->setLowerEnd(a);
        if (ends == "both" || ends == "upper")
            h->setUpperEnd(b);
        // Confirms the starting point: linking the ends must not itself have shifted the member,
        // or the expected values below would mean nothing.
        QCOMPARE(h->left(), 100.0);
        QCOMPARE(h->right(), 500.0);
        if (call == "length")
            h->setLength(value);
        else if (call == "L")
            h->setL(value);
        else if (call == "R")
            h->setR(value);
        else
            h->setXC(value);
        QCOMPARE(h->left(), left);
        QCOMPARE(h->right(), right);
    }

    void moves_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("free member moves freely")
            << "free" << false << QPointF(3000, 3000) << QPointF(3000, 3000);
        QTest::newRow("locked free member stays")
            << "free" << true << QPointF(3000, 3000) << QPointF(2500, 2500);
        QTest::newRow("transom: x held by its ends")
            << "transom" << false << QPointF(300, 1200) << QPointF(50, 1200);
        QTest::newRow("transom: within both ends' height")
            << "transom" << false << QPointF(50, 1980) << QPointF(50, 1900);
        // The head is 50 high and the transom's top is at 1000, so the head can go no lower than
        // 1000 - 50 = 950.
        QTest::newRow("head: below the transom's limit")
            << "head" << false << QPointF(50, 1930) << QPointF(50, 950);
        QTest::newRow("locked transom keeps its height")
            << "transom" << true << QPointF(50, 1200) << QPointF(50, 1000);
        QTest::newRow("free member onto the head refused")
            << "collide" << false << QPointF(500, 10) << QPointF(2500, 2500);
    }
    void moves()
    {
        QFETCH(QString, member);
        QFETCH(bool, locked);
        QFETCH(QPointF, to);
        QFETCH(QPointF, expected);
        MemberFixture f;
        HMullion *m = member == "transom" ? f.transom : f.head;
        if (member == "free" || member == "collide")
            m = makeHMullion(&f.window, "HMullion", "HM-1", QPointF(2500, 2500), 100);
        m->setLock(locked);
        m->setPos(to);
        QCOMPARE(m->pos(), expected);
        // A refused move puts the member back but leaves both parties flagged as colliding, while
        // the uninvolved sill is not. The next legal move must clear both flags.
        if (member == "collide") {
            QVERIFY(m->collisions());
            QVERIFY(f.head->collisions());
            QVERIFY(!f.sill->collisions());
            m->setPos(2600, 2600); // clear again
            QCOMPARE(m->pos(), QPointF(2600, 2600));
            QVERIFY(!m->collisions());
            QVERIFY(!f.head->collisions());
        }
    }

    void followersFollow()
    {
        MemberFixture f;
        f.vm->setPos(1200, 50);
        QCOMPARE(f.vm->left(), 1200.0);
        QCOMPARE(f.transom->right(), 1200.0); // the transom ends at the mullion
        QCOMPARE(f.transom->left(), 50.0);
    }

    // However often a member is told to follow an item (relinking, joining, splitting), one move
    // recalculates it once; once the link is cut, following makes it again.
    void followsOnce()
    {
        MemberFixture f;
        auto *member = new CountingHMullion(nullptr, &f.window);
        member->setPos(1500, 700);
        member->setLength(200);
        // Plain repeated connections would give three recalculations for each signal; the link has
        // to be made only once.
        for (int i = 0; i < 3; ++i)
            member->followMoves(f.vm, &FrameItem::xmoved);
        // Positioning and sizing above may already have recalculated the member, so the count
        // starts again here.
        member->calls = 0;
        Q_EMIT f.vm->xmoved();
        QCOMPARE(member->calls, 1);
        Q_EMIT f.vm->ymoved();
        QCOMPARE(member->calls, 1);
        member->followMoves(f.vm, &FrameItem::ymoved);
        Q_EMIT f.vm->ymoved();
        QCOMPARE(member->calls, 2);

        // An end that goes cuts what it drove; the next follow is a new link.
        member->setLowerEnd(f.vm);
        // Dropping the end also cuts the links made earlier through followMoves(), for both
        // signals, which is why the count below stays at 0.
        member->setLowerEnd(nullptr);
        member->calls = 0;
        Q_EMIT f.vm->xmoved();
        Q_EMIT f.vm->ymoved();
        QCOMPARE(member->calls, 0);
        member->followMoves(f.vm, &FrameItem::xmoved);
        member->followMoves(f.vm, &FrameItem::xmoved);
        Q_EMIT f.vm->xmoved();
        QCOMPARE(member->calls, 1);
    }

    void arrowKeys_data()
    {
        QTest::addColumn<bool>("metric");
        QTest::addColumn<int>("key");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("imperial right") << false << int(Qt::Key_Right) << QPointF(0.79375, 0);
        QTest::newRow("imperial up") << false << int(Qt::Key_Up) << QPointF(0, -0.79375);
        QTest::newRow("metric left") << true << int(Qt::Key_Left) << QPointF(-0.1, 0);
        QTest::newRow("metric down") << true << int(Qt::Key_Down) << QPointF(0, 0.1);
        QTest::newRow("another key") << true << int(Qt::Key_A) << QPointF(0, 0);
    }
    // Besides the distance, this fixes the order of the signals: the last two must be y and then
    // x, even for a key that moves nothing.
    void arrowKeys()
    {
        QFETCH(bool, metric);
        QFETCH(int, key);
        QFETCH(QPointF, offset);
        Window window;
        window.setSeriesName("S100");
        window.setMetric(metric);
        // A scene item takes input focus only while its scene is active. No view is shown here to
        // activate it, so the event is sent by hand before setFocus().
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&window, &activate);
        VMullion *m = makeVMullion(&window, "VMullion", "VM-1", QPointF(100, 100), 500);
        // With its own measurement, as a drop or a read gives it: the step makes none.
        m->createMeasurement();
        m->setFocus();
        QStringList order;
        QObject::connect(m, &FrameItem::ymoved, m, [&] { order << "y"; });
        QObject::connect(m, &FrameItem::xmoved, m, [&] { order << "x"; });
        const QPointF before = m->pos();
        press(m, key);
        QCOMPARE(m->pos(), before + offset);
        QVERIFY(order.size() >= 2);
        QCOMPARE(order.mid(order.size() - 2), (QStringList{"y", "x"}));
    }

    // A vertical member hung from a grid line and standing on a sill spans the two; one whose
    // line slopes down to the right (a negative angle) is placed from the sill it stands on.
    void hungFromAGridLine_data()
    {
        QTest::addColumn<double>("angle");
        QTest::newRow("level line") << 0.0;
        QTest::newRow("line sloping the other way") << -0.1;
    }
    // For a vertical member the lower end is the one with the smaller y, so it is the line above,
    // and the upper end is the sill below. Linking has to replace the stored 0 to 3000 span with
    // the actual opening.
    void hungFromAGridLine()
    {
        QFETCH(double, angle);
        Window window;
        window.setSeriesName("S100");
        window.setMetric(true);
        HMullion *sill = makeHMullion(&window, "Sill", "SILL-1", QPointF(0, 1950), 2000);
        auto *line = new HGridLine(nullptr, &window);
        line->setAngle(angle);
        line->setPos(QPointF(0, 500));
        // Where a file left it: from the top of the window, much longer than the opening.
        VMullion *vm = makeVMullion(&window, "VMullion", "VM-1", QPointF(1000, 0), 3000);
        vm->setLowerEnd(line); // as relinking a read window does
        vm->setUpperEnd(sill);
        QCOMPARE(vm->length(), sill->top() - line->bottom());
        QCOMPARE(vm->bottom(), sill->top());
        // and it follows the sill
        sill->setT(2050);
        vm->calcPos();
        QCOMPARE(vm->length(), sill->top() - line->bottom());
        QCOMPARE(vm->bottom(), 2050.0);
    }

    void gridLineMoves()
    {
        MemberFixture f;
        auto *line = new HGridLine(nullptr, &f.window);
        // The line overhangs the frame on both sides, running from -200 to 2200.
        QCOMPARE(line->pos().x(), -200.0);
        QCOMPARE(line->rect().width(), 2400.0);
        line->setPos(777, 900);
        QCOMPARE(line->pos(), QPointF(-200, 900)); // x is fixed
        line->addFrameItem(f.vm);
        // Once a member is linked, the line may not leave that member's extent, so 3000 is cut
        // back to its bottom edge.
        line->setPos(0, 3000);
        QCOMPARE(line->pos().y(), f.vm->bottom()); // held within its member
        line->setLock();
        line->setPos(0, 500);
        QCOMPARE(line->pos().y(), f.vm->bottom());
        // The vertical line keeps its y and stays within the head it is linked to.
        f.grid->setPos(5000, 123);
        QCOMPARE(f.grid->pos(), QPointF(f.head->right(), -200));
    }

    void gridLineCaption_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("typed") << true;
        QTest::newRow("cancelled") << false;
    }

    void gridLineCaption()
    {
        QFETCH(bool, accept);
        MemberFixture f;
        f.grid->setLabelText(QStringLiteral("A"));
        QString shown;
        // The answer must be in place before setLabel() opens its dialog. It types B2 in both
        // rows, so the cancelled row shows that typed text is dropped and no undo step is added.
        FramorTest::DialogAnswer answers({[&shown, accept](QDialog *d) {
            QLineEdit *text = qobject_cast<NewLabel *>(d)->newlabel();
            shown = text->text();
            text->setText(QStringLiteral("B2"));
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        }});
        const int steps = f.window.undoStack()->count();
        f.grid->setLabel();
        QCOMPARE(answers.titles(), QStringList{"NewLabel"});
        QCOMPARE(shown, QStringLiteral("A"));
        QCOMPARE(f.grid->label(), accept ? QStringLiteral("B2") : QStringLiteral("A"));
        QCOMPARE(f.window.undoStack()->count(), steps + (accept ? 1 : 0));
    }

    void gridLineKeepsItsCentre()
    {
        MemberFixture f;
        const qreal centre = f.grid->xCenter();
        QCOMPARE(centre, 1000.0);
        const auto pieces = f.head->cutPieces();
        // Setting a line to its own position must change nothing. If the corner and the centre
        // were confused, each such call would shift the line by half its thickness and alter the
        // head's cut pieces.
        f.grid->setPos(f.grid->pos());
        f.grid->update();
        QCOMPARE(f.grid->xCenter(), centre);
        f.head->findCutSizes();
        QCOMPARE(f.head->cutPieces(), pieces);
        QCOMPARE(f.grid->rect().width(), GridLine::thickness);
    }

    // A file written with another thickness reads back on its stored centre, across the line.
    void gridLineReadsItsStoredCentre_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("position");
        QTest::addColumn<bool>("horizontal");
        QTest::newRow("horizontal") << "HGridLine"
                                    << "X=\"-200\" Y=\"1000\" H=\"25\" W=\"3400\"" << true;
        QTest::newRow("vertical") << "VGridLine"
                                  << "X=\"1000\" Y=\"-200\" H=\"3400\" W=\"25\"" << false;
    }
    void gridLineReadsItsStoredCentre()
    {
        QFETCH(QString, kind);
        QFETCH(QString, position);
        QFETCH(bool, horizontal);
        const QString xml = QString("<Window SeriesName=\"S100\"><ITEM><%1><objectName>G1"
                                    "</objectName><Position %2/></%1></ITEM></Window>")
                                .arg(kind, position);
        std::unique_ptr<Window> window = FramorTest::rebuildWindow(xml);
        auto *line = byName<GridLine>(window.get(), "G1");
        QVERIFY(line);
        QCOMPARE(line->type(), horizontal ? int(HGridLine::Type) : int(VGridLine::Type));
        // The stored corner at 1000 plus half the stored thickness of 25 gives 1012.5. The line
        // keeps that centre but takes the current thickness, so its corner differs from the
        // file's.
        QCOMPARE(horizontal ? line->yCenter() : line->xCenter(), 1012.5);
        QCOMPARE(horizontal ? line->rect().height() : line->rect().width(), GridLine::thickness);
    }

    void deletingLinkedItems()
    {
        // Held by pointer so that the window can be destroyed at a chosen moment, inside the test.
        auto f = std::make_unique<MemberFixture>();
        // The name is copied first because the head is gone after the next line. Afterwards no
        // other member may still write it as one of its ends.
        const QString headName = f->head->objectName();
        delete f->head;
        QVERIFY(f->grid->linkedMullions().isEmpty());
        f->grid->setPos(1100, 0);
        paint(&f->window);
        QVERIFY(!f->window.toXml().contains(headName));

        // Deleting the grid line, then undoing it, restores its links.
        f->grid->addFrameItem(f->sill);
        const QString gridName = f->grid->objectName();
        f->grid->deleteIt();
        settle();
        // A link to a deleted line must be removed, not left behind as a null entry.
        QVERIFY(!f->sill->isLinkedTo(nullptr));
        QVERIFY(f->sill->gridLines().isEmpty());
        f->window.undoStack()->undo();
        // The line is looked up by name after the undo, as the pointer held by the fixture may no
        // longer refer to a live object.
        auto *back = byName<VGridLine>(&f->window, gridName);
        QVERIFY(back);
        QVERIFY(back->isLinked(f->sill));
        QVERIFY(f->sill->isLinkedTo(back));
        f.reset(); // closing the window must not crash
    }

    void dxf()
    {
        MemberFixture f;
        const QString path = QDir::tempPath() + "/members.dxf";
        QVERIFY(f.window.exportDxf(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(file.readAll());
        // Each of the six items is drawn as a rectangle of four corners, hence 6 * 4 = 24
        // vertices.
        QCOMPARE(text.count("POLYLINE"), 6);
        QCOMPARE(text.count("VERTEX"), 24);
        // The head's rectangle from (50, -50) to (1950, 0): y negated.
        QVERIFY(text.contains(" 10\n50.000000000000\n 20\n-50.000000000000\n"));
        QVERIFY(text.contains(" 10\n1950.000000000000\n 20\n-50.000000000000\n"));
    }

    // The brush depends on the detail name alone, so no window or member is needed.
    void brushes()
    {
        QCOMPARE(Mullion::brushForDetail("VM-1").style(), Qt::Dense7Pattern);
        QCOMPARE(Mullion::brushForDetail("HEAD-1").style(), Qt::NoBrush);
    }
};

// A class with Q_OBJECT declared in a .cpp file needs its moc output included in that same file,
// after the class definition.
FRAMOR_TEST_MAIN(MembersTest)
#include "tst_members.moc"
