/*
 * Checks how measurements between two item sides follow their items, stack in lanes beside the
 * frame, chain when their spans coincide, and survive XML, deletion and undo. Tests build a window
 * by hand or take the arranged fixture, bind measurements, change something, and compare
 * positions, texts and visibility with values worked out independently. Lane positions are read
 * after restackMeasurements(), which has to run once the geometry or text size has changed.
 * Deletions are examined both straight away and after settle(), because the window must be
 * consistent at either moment.
 */
#include "tests/members/ArrangeFixture.h"
#include "tests/members/UserSteps.h"
#include "tests/support/Catalogue.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/Rebuild.h"
#include "tests/support/TestItem.h"
#include "tests/support/TestMain.h"

#include "core/Dialogs.h"
#include "core/NumberFormat.h"
#include "infills/VMItem.h"
#include "members/VGridLine.h"

#include <QDrag>
#include <QFontMetricsF>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

using FramorTest::DialogAnswer;

namespace {

// Binds a new measurement between side sa of a and side sb of b, and returns null if bind refuses
// the pair. The measurement is built with the window as its owner, so a test that gets one back
// does not delete it.
MItem *measure(Window *window, FrameItem *a, const QString &sa, FrameItem *b, const QString &sb,
               const QString &name = QString())
{
    // One "Top" or "Bottom" among the two sides is enough for the vertical kind. "Center" does not
    // say which way to measure, so two centres come out horizontal here.
    const bool vertical = sa == "Top" || sa == "Bottom" || sb == "Top" || sb == "Bottom";
    MItem *m = vertical ? new VMItem(nullptr, window) : new MItem(nullptr, window);
    // The name goes in before binding: the head of a chain is the first by name, so it has to be
    // final when the measurement joins others of the same span.
    if (!name.isEmpty())
        m->setNAME(name);
    // A refused measurement is deleted at once, so a failed call leaves no unbound item in the
    // window to upset later counts.
    if (!m->bind(a, sa, b, sb)) {
        delete m;
        return nullptr;
    }
    return m;
}

// A metric window of series S100 with two free transoms 1,000 mm apart, one above the other:
// a pair that vertical measurements span.
struct TwoTransoms
{
    TwoTransoms()
    {
        w.setSeriesName("S100");
        w.setMetric(true);
        // A transom is 50 mm deep, so "Bottom" of the upper to "Top" of the lower runs from y 50
        // to y 1000, a span of 950 mm.
        a = freeHMullion(&w, QPointF(0, 0), 500);
        b = freeHMullion(&w, QPointF(0, 1000), 500);
    }
    Window w;
    HMullion *a = nullptr;
    HMullion *b = nullptr;
};

// The metrics the measurements are laid out with, at a text size.
struct Text
{
    // Recomputes text height and lane step apart from the measurements themselves, so the tests
    // compare two calculations. The point size is cut to a whole number first.
    explicit Text(qreal size)
    {
        QFont font(QStringLiteral("Helvetica"));
        font.setPointSize(int(size));
        metrics = std::make_unique<QFontMetricsF>(font);
        height = metrics->ascent() + metrics->descent() + 1;
        // A wide box is 1.05 text heights high, and 4 more separates the lanes: a height of 100
        // gives a box of 105 and a step of 109.
        step = 1.05 * height + 4;
    }
    qreal width(const QString &text) const { return metrics->horizontalAdvance(text); }
    // Held by pointer because QFontMetricsF has no default constructor and the font is put
    // together inside the constructor body.
    std::unique_ptr<QFontMetricsF> metrics;
    qreal height = 0;
    qreal step = 0;
};

// Draws the window once and drops the picture. What matters is that painting visits the items
// still in the scene, which would fail on one that refers to something already deleted.
void paint(Window *window)
{
    QImage image(500, 500, QImage::Format_RGB32);
    QPainter painter(&image);
    window->render(&painter);
}

// A measurement that counts its recalculations.
template<typename Kind>
class Counting : public Kind
{
public:
    using Kind::Kind;
    // Counts, then does the real work, so the measurement behaves like its base. Calls made while
    // the base constructor runs do not arrive here, since virtual calls in a constructor stop at
    // the class under construction.
    void calcPos() override
    {
        ++calls;
        Kind::calcPos();
    }
    // Tests set this back to 0 after binding, because binding may itself recalculate.
    int calls = 0;
};
using CountingVMItem = Counting<VMItem>;
using CountingMItem = Counting<MItem>;

// A chain shows just its head, so two measurements of one chain count as 1 and two separate ones
// as 2.
int visibleCount(const QList<Measurement *> &measurements)
{
    int n = 0;
    for (Measurement *m : measurements)
        n += m->isVisible() ? 1 : 0;
    return n;
}

// A window of its own with free vertical members of 1000 mm at these x.
struct Columns
{
    // Members are 50 mm wide, so those at x 0 and 1000 leave 950 mm between "Right" of the first
    // and "Left" of the second.
    explicit Columns(std::initializer_list<qreal> xs, bool metric = true)
    {
        window.setSeriesName("S100");
        window.setMetric(metric);
        for (qreal x : xs)
            members.append(freeVMullion(&window, QPointF(x, 0), 1000));
    }
    Window window;
    // Plain pointers in the order of the given x. After a test deletes a member its entry dangles
    // and must not be used again.
    QList<VMullion *> members;
};

} // namespace

// Qt Test calls the private slots by name: initTestCase() once, init() before each test and each
// data row, and a function ending in _data to supply the rows of the test it is named after.
class MeasurementsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestItem::registerKind(); }

    void init()
    {
        // The catalogue is loaded afresh for each test, so what one changes cannot reach the next.
        // If loading fails, Qt Test does not go on to the test body.
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
    }

    // --- following and lanes -------------------------------------------------------------

    void followsADrag()
    {
        // Drags a member with real mouse events and checks that the measurement, its text and the
        // transom ending at that member all keep up.
        ArrangeFixture f;
        f.view->resize(800, 800);
        f.view->show();
        // Mouse positions are worked out from the view's mapping, so the view has to be on screen
        // and fitted before any point is converted.
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        f.view->resetSize();
        Window *w = f.window();
        f.vm1->setSelected(true);
        f.vm2->setSelected(true);
        // The answer is queued before addMeasurement(), which asks through a dialog; without it
        // the call would have nothing to reply to it.
        DialogAnswer answers({answerHorizontalCentres});
        w->addMeasurement();
        Measurement *m = w->findMeasurement(f.vm1, "Center", f.vm2, "Center");
        QVERIFY(m);
        // The selection was needed just to choose the two members. Cleared, it leaves the drag to
        // act on the one under the mouse.
        w->clearSelection();

        const qreal before = f.vm2->xCenter();
        QWidget *viewport = f.view->viewport();
        const QPoint from = f.view->mapFromScene(QPointF(f.vm2->xCenter(), 1500));
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, from + QPoint(20, 0));
        QTest::mouseMove(viewport, from + QPoint(40, 0));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(40, 0));
        // The 40 pixels of the drag must come to more than 100 scene units, which shows that the
        // member really moved; otherwise the comparisons below would hold without any following.
        QVERIFY(f.vm2->xCenter() > before + 100);
        QCOMPARE(m->spanEnd(), f.vm2->xCenter());
        // The other end stays where it was, so the span is stretched and not shifted.
        QCOMPARE(m->spanStart(), f.vm1->xCenter());
        QCOMPARE(m->text(), formatFixed(f.vm2->xCenter() - f.vm1->xCenter(), 1));
        QCOMPARE(f.transom->right(), f.vm2->left());
    }

    // Bound again (a relink), a measurement still recalculates once per move of a frame side
    // it stacks against (a vertical one right or left of the frame, a horizontal one below or
    // above), not at all for the other two, and once for a new text size.
    void followsTheFrameOnce_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::newRow("vertical") << true;
        QTest::newRow("horizontal") << false;
    }
    void followsTheFrameOnce()
    {
        QFETCH(bool, vertical);
        ArrangeFixture f;
        Window *w = f.window();
        // The two counting classes have no common base that holds the counter, so the test keeps a
        // pointer to it and shares the rest of the code.
        int *calls = nullptr;
        if (vertical) {
            auto *m = new CountingVMItem(nullptr, w);
            // Binding twice with the same arguments would leave doubled connections if the first
            // ones were not dropped, and then each signal would count 2.
            QVERIFY(m->bind(f.vm1, "Top", f.vm1, "Bottom"));
            QVERIFY(m->bind(f.vm1, "Top", f.vm1, "Bottom"));
            calls = &m->calls;
        } else {
            auto *m = new CountingMItem(nullptr, w);
            QVERIFY(m->bind(f.vm1, "Left", f.vm1, "Right"));
            QVERIFY(m->bind(f.vm1, "Left", f.vm1, "Right"));
            calls = &m->calls;
        }
        using Side = void (Window::*)();
        // The signals are called directly and the frame itself does not change, so a recalculation
        // can come only from a connection to that signal.
        const QList<Side> across = {&Window::FrameLeftSideMoved, &Window::FrameRightSideMoved};
        const QList<Side> along = {&Window::FrameTopSideMoved, &Window::FrameBottomSideMoved};
        *calls = 0;
        int expected = 0;
        for (Side moved : vertical ? across : along) {
            (w->*moved)();
            // For a vertical measurement the count goes to 1 and 2 here, stays at 2 through the
            // top and bottom signals, and reaches 3 with the text size.
            QCOMPARE(*calls, ++expected);
        }
        for (Side moved : vertical ? along : across) {
            (w->*moved)();
            QCOMPARE(*calls, expected);
        }
        Q_EMIT w->setFontSize(40);
        QCOMPARE(*calls, expected + 1);
    }

    // A measured item destroyed without announcing its removal (its window rebuilt or closed
    // around it) takes its measurements along.
    void goesWithAnItemDestroyed()
    {
        Columns c({0, 1000, 2000});
        // Both measurements end on the middle member, and just this one also touches the first.
        // Deleting the first member must therefore take one and leave the other.
        QPointer<MItem> gone = measure(&c.window, c.members[1], "Right", c.members[0], "Left");
        QPointer<MItem> kept = measure(&c.window, c.members[2], "Right", c.members[1], "Left");
        QVERIFY(gone && kept);
        // A plain delete, not deleteIt(), so the measurement has to learn of it from the
        // destruction itself. The QPointer turns null when the measurement is gone.
        delete c.members[0];
        settle();
        QVERIFY(gone.isNull());
        QCOMPARE(c.window.measurements(), QList<Measurement *>({kept.data()}));
    }

    // Bound and bound again, to one item on two sides or to two, a measurement recalculates
    // once per move of each item.
    void followsItsItemsOnce_data()
    {
        QTest::addColumn<bool>("oneItem");
        QTest::newRow("one item, both sides") << true;
        QTest::newRow("two items") << false;
    }
    void followsItsItemsOnce()
    {
        QFETCH(bool, oneItem);
        ArrangeFixture f;
        // With one item, second is the same object as the first, so both signals below come from
        // it and each must still count once.
        VMullion *second = oneItem ? f.vm1 : f.vm2;
        auto *m = new CountingVMItem(nullptr, f.window());
        for (int bound = 1; bound <= 2; ++bound) {
            QVERIFY(m->bind(f.vm1, "Top", second, "Bottom"));
            // Reset after each bind, so the counts 1 and 2 stand for the two signals alone, in the
            // second round as in the first.
            m->calls = 0;
            Q_EMIT f.vm1->ymoved();
            QCOMPARE(m->calls, 1);
            Q_EMIT second->ymoved();
            QCOMPARE(m->calls, 2);
        }
    }

    // Stacked ones keep their order when the frame moves, and close up when they part.
    void lanes()
    {
        Columns c({0, 1000, 1200, 2000});
        Window *w = &c.window;
        // This one spans 0 to 1250 and the next 1000 to 2050. They overlap between 1000 and 1250,
        // so they cannot share a lane.
        MItem *outer = measure(w, c.members[0], "Left", c.members[2], "Right");
        MItem *inner = measure(w, c.members[1], "Left", c.members[3], "Right");
        w->restackMeasurements();
        const Text text(w->fontSize());
        QCOMPARE(outer->textHeight(), text.height);
        // The first lane starts 3 below the frame bottom at 1000, and the next lies one step
        // further down.
        QCOMPARE(outer->y(), 1003.0);
        QCOMPARE(inner->y(), 1003.0 + text.step);

        // The frame bottom one lane step down: the lower one's old place is the new first lane.
        c.members[3]->setLength(1000 + text.step);
        QCOMPARE(w->frameRect().bottom(), 1000 + text.step);
        w->restackMeasurements();
        // Both move down by one step and neither overtakes. The inner one's old position is now
        // the first lane, which it could wrongly claim if the stacking did not keep the order.
        QCOMPARE(outer->y(), 1003.0 + text.step);
        QCOMPARE(inner->y(), 1003.0 + 2 * text.step);

        // The inner span becomes 1300 to 2050, clear of the outer one that ends at 1250, so both
        // fit in the first lane.
        c.members[1]->setL(1300); // no longer overlapping
        QCOMPARE(inner->spanStart(), 1300.0);
        w->restackMeasurements();
        QCOMPARE(inner->y(), outer->y());
        QCOMPARE(inner->x(), 1300.0);
    }

    void invisibleItemsBlockNothing_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::newRow("visible item") << true;
        QTest::newRow("hidden item") << false;
    }
    // The obstacle lies across the first lane, starting 7 below its top edge at 1003. Visible, it
    // pushes the measurement to a further lane; hidden, it must not count.
    void invisibleItemsBlockNothing()
    {
        QFETCH(bool, visible);
        Columns c({0, 1000});
        Window *w = &c.window;
        auto *obstacle = new TestItem(w);
        obstacle->setSize(50, 50);
        obstacle->setPos(500, 1010);
        obstacle->setVisible(visible);
        MItem *m = measure(w, c.members[0], "Left", c.members[1], "Right");
        w->restackMeasurements();
        // One comparison serves both rows: being in the first lane has to agree with the obstacle
        // being hidden.
        QCOMPARE(m->y() == 1003.0, !visible);
        QVERIFY(m->y() >= 1003.0);
    }

    void topBottomGoesToTheFirstFreeLaneAbove()
    {
        ArrangeFixture f;
        Window *w = f.window();
        Measurement *m = w->findMeasurement(f.vm1, "Right", f.vm2, "Left");
        QVERIFY(m && m->isVisible());
        const QRectF frame = w->frameRect();
        // Sends the measurement to the other side of the frame, for a horizontal one from below to
        // above.
        m->setTopBottom();
        w->restackMeasurements();
        const Text text(w->fontSize());
        // Lanes above are counted upwards from 2 above the frame top: y at top - 2 is lane 0, one
        // step higher is lane 1. The result must be a whole number.
        const qreal lane = (frame.top() - 2 - m->y()) / text.step;
        QVERIFY(lane >= 0);
        QCOMPARE(lane, std::round(lane));
        // Tells whether the measurement's box, moved to height y, would meet another visible item.
        // The measurement itself is left out, or its own place would look taken.
        const auto blocked = [w, m](qreal y) {
            for (QGraphicsItem *item :
                 w->items(QRectF(QPointF(m->x(), y), m->rect().size()), Qt::IntersectsItemShape)) {
                if (item != m && item->isVisible())
                    return true;
            }
            return false;
        };
        QVERIFY(!blocked(m->y()));
        // Adding a step goes down, towards the frame. That nearer lane has to be taken, which
        // proves that the measurement stopped at the first free one.
        QVERIFY(lane == 0 || blocked(m->y() + text.step));
        // A box in lane 0 reaches down past the frame top, so being wholly above the frame means
        // at least lane 1 here.
        QVERIFY(m->y() + m->rect().height() < frame.top());
    }

    // --- the item's geometry and text --------------------------------------------------------

    void narrowForm()
    {
        // The gap runs from x 50 to x 60, so its text is wider than the 10 mm it measures and the
        // box takes another form.
        Columns c({0, 60});
        MItem *m = measure(&c.window, c.members[0], "Right", c.members[1], "Left");
        const Text text(c.window.fontSize());
        QCOMPARE(m->text(), QString("10.0"));
        const qreal width = text.width("10.0");
        QVERIFY(width > 10);
        // The box is as wide as the text and 2.1 text heights high, twice the height of the wide
        // form.
        QCOMPARE(m->rect(), QRectF(0, 0, width, 2.1 * text.height));
        // The box is centred on the middle of the gap, x 55, and sticks out equally on both sides.
        QCOMPARE(m->x(), 55 - width / 2);
    }

    // Both forms are tried, since each works out its box and place in its own way.
    void orderOfPositionsDoesNotMatter_data()
    {
        QTest::addColumn<qreal>("gap");
        QTest::newRow("narrow") << 10.0;
        QTest::newRow("wide") << 950.0;
    }
    void orderOfPositionsDoesNotMatter()
    {
        QFETCH(qreal, gap);
        // Two equal windows, so that the forward and the backward measurement neither chain nor
        // push each other out of a lane.
        Columns a({0, 50 + gap});
        Columns b({0, 50 + gap});
        MItem *forward = measure(&a.window, a.members[0], "Right", a.members[1], "Left");
        MItem *backward = measure(&b.window, b.members[1], "Left", b.members[0], "Right");
        // Makes sure that the raw positions really are reversed; the box, place and text must hide
        // this.
        QVERIFY(backward->pos1() > backward->pos2());
        a.window.restackMeasurements();
        b.window.restackMeasurements();
        QCOMPARE(backward->rect(), forward->rect());
        QCOMPARE(backward->pos(), forward->pos());
        QCOMPARE(backward->text(), forward->text());
    }

    void imperialText()
    {
        // The gap is 88.1 - 50 = 38.1 mm, which is 1.5 inches and reads as a whole number and a
        // fraction.
        Columns c({0, 88.1}, false);
        MItem *m = measure(&c.window, c.members[0], "Right", c.members[1], "Left");
        QCOMPARE(m->text(), QString("1 1/2\""));
    }

    void unitsAndTextSizeRefitAll()
    {
        // Starts in inches, so that the switch to metric has to rewrite the texts already there.
        ArrangeFixture f(false);
        Window *w = f.window();
        // Horizontal and vertical measurements are kept in separate lists, so both are gathered
        // here.
        QList<Measurement *> all = w->measurements();
        for (Measurement *v : w->vMeasurements())
            all.append(v);
        QVERIFY(all.size() >= 8);
        for (Measurement *m : std::as_const(all))
            QVERIFY2(m->text().endsWith('"'), qPrintable(m->text()));
        w->setMetric(true);
        for (Measurement *m : std::as_const(all))
            QCOMPARE(m->text(), formatFixed(m->spanEnd() - m->spanStart(), 1));

        // Lanes keep their order and take the new step.
        w->restackMeasurements();
        const qreal bottom = w->frameRect().bottom();
        // Gives the lane number of each visible horizontal measurement below the frame, for a
        // given step. If one is off the grid the result is the single value -1; hidden ones are
        // skipped because they take no lane.
        const auto lanes = [w, bottom](qreal step) {
            QList<int> found;
            for (Measurement *m : w->measurements()) {
                if (!m->isVisible())
                    continue;
                const qreal lane = (m->y() - bottom - 3) / step;
                if (std::abs(lane - std::round(lane)) > 1e-9)
                    return QList<int>{-1};
                found << int(std::round(lane));
            }
            return found;
        };
        // Taken with the old step, as the lanes still have the old spacing until the text grows
        // and they are restacked.
        const QList<int> before = lanes(Text(w->fontSize()).step);
        w->increaseFontSize();
        w->restackMeasurements();
        const Text text(w->fontSize());
        QCOMPARE(w->fontSize(), 85.0);
        for (Measurement *m : std::as_const(all)) {
            QCOMPARE(m->textHeight(), text.height);
            QCOMPARE(m->textWidth(), text.width(m->text()));
            // Just the visible horizontal ones are checked for height; these have the one-line
            // form of 1.05 text heights.
            if (!m->isVertical() && m->isVisible())
                QCOMPARE(m->rect().height(), 1.05 * text.height);
        }
        const QList<int> after = lanes(text.step);
        QCOMPARE(after, before);
        // Rules out two lists that agree because both are empty or hold the -1 of a failed grid
        // check, and shows that more than one lane was in use.
        QVERIFY(after.contains(0) && after.contains(1));
    }

    // --- chains ------------------------------------------------------------------------------

    void chainTolerance_data()
    {
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<int>("visible");
        QTest::newRow("same span") << 0.0 << 1;
        QTest::newRow("0.00005 apart") << 0.00005 << 1;
        QTest::newRow("0.0002 apart") << 0.0002 << 2;
    }
    // Spans chain when their ends agree within a small tolerance: 0.00005 apart still counts as
    // the same span, 0.0002 does not.
    void chainTolerance()
    {
        QFETCH(qreal, offset);
        QFETCH(int, visible);
        TwoTransoms pair;
        Window &w = pair.w;
        // Both transoms of the second pair are shifted by the same offset, so its two ends differ
        // from the first pair's by equal amounts and the length stays the same.
        HMullion *c = freeHMullion(&w, QPointF(600, offset), 500);
        HMullion *d = freeHMullion(&w, QPointF(600, 1000 + offset), 500);
        MItem *first = measure(&w, pair.a, "Bottom", pair.b, "Top");
        MItem *second = measure(&w, c, "Bottom", d, "Top");
        QCOMPARE(visibleCount({first, second}), visible);
        if (visible == 1) {
            // Names are compared as text, so "VMItem10" comes before "VMItem9" and the one made
            // first need not be the head.
            MItem *head = first->objectName() < second->objectName() ? first : second;
            QVERIFY(head->isVisible());
            QCOMPARE(w.measurementHead(first), head);
            QCOMPARE(w.measurementHead(second), head);
            w.restackMeasurements();
            // The hidden one takes the head's place too, although nobody sees it.
            QCOMPARE(first->pos(), second->pos());
        }
    }

    // The horizontal and the vertical measurement both span 50 to 1000. Equal numbers along
    // different axes must not join them, so both stay visible.
    void kindsNeverChain()
    {
        Window w;
        w.setSeriesName("S100");
        w.setMetric(true);
        VMullion *p = freeVMullion(&w, QPointF(0, 0), 2000);
        VMullion *q = freeVMullion(&w, QPointF(1000, 0), 2000);
        HMullion *a = freeHMullion(&w, QPointF(2000, 0), 500);
        HMullion *b = freeHMullion(&w, QPointF(2000, 1000), 500);
        MItem *across = measure(&w, p, "Right", q, "Left");
        MItem *down = measure(&w, a, "Bottom", b, "Top");
        QCOMPARE(across->spanStart(), down->spanStart());
        QCOMPARE(across->spanEnd(), down->spanEnd());
        QVERIFY(across->isVisible() && down->isVisible());
    }

    // Spans decide, not where an item stood or how wide its text is.
    void spansDecide_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("one of a pair moved, same length") << "moved";
        QTest::newRow("as long as one from y 0") << "from zero";
        QTest::newRow("short spans about one centre") << "narrow";
    }
    // Each case gives two measurements something in common other than the span, such as length or
    // box, and neither may hide the other.
    void spansDecide()
    {
        QFETCH(QString, situation);
        Window w;
        w.setSeriesName("S100");
        w.setMetric(true);
        MItem *first = nullptr;
        MItem *second = nullptr;
        if (situation == "moved") {
            HMullion *a = freeHMullion(&w, QPointF(0, 0), 500);
            HMullion *b = freeHMullion(&w, QPointF(0, 1000), 500);
            HMullion *c = freeHMullion(&w, QPointF(600, 0), 500);
            HMullion *d = freeHMullion(&w, QPointF(600, 1000), 500);
            first = measure(&w, a, "Bottom", b, "Top");
            second = measure(&w, c, "Bottom", d, "Top");
            // They start as a chain, so the moves below have to break one up and bring the hidden
            // measurement back.
            QCOMPARE(visibleCount({first, second}), 1);
            c->setT(300);
            d->setT(1300);
            // The second now spans 350 to 1300 against 50 to 1000 for the first: the same length
            // in another place.
            QCOMPARE(second->spanEnd() - second->spanStart(), 950.0);
        } else if (situation == "from zero") {
            HMullion *a = freeHMullion(&w, QPointF(0, 0), 500);
            HMullion *b = freeHMullion(&w, QPointF(0, 950), 500);
            HMullion *c = freeHMullion(&w, QPointF(600, 300), 500);
            HMullion *d = freeHMullion(&w, QPointF(600, 1250), 500);
            first = measure(&w, a, "Top", b, "Top");
            // The spans are 0 to 950 and 300 to 1250. A start at 0 has to be compared like any
            // other value.
            QCOMPARE(first->spanStart(), 0.0);
            second = measure(&w, c, "Top", d, "Top");
        } else {
            // 10 mm and 20 mm about x 55: the texts are as wide, the boxes lie on each other.
            VMullion *p = freeVMullion(&w, QPointF(0, 0), 1000);
            VMullion *q = freeVMullion(&w, QPointF(60, 0), 1000);
            VMullion *r = freeVMullion(&w, QPointF(-5, 2000), 1000);
            VMullion *s = freeVMullion(&w, QPointF(65, 2000), 1000);
            first = measure(&w, p, "Right", q, "Left");
            second = measure(&w, r, "Right", s, "Left");
            w.restackMeasurements();
            // Spans 50 to 60 and 45 to 65 share the centre 55, and their texts are equally wide,
            // so the boxes coincide while the ends differ by 5.
            QCOMPARE(first->rect(), second->rect());
            QCOMPARE(first->x(), second->x());
        }
        QVERIFY(first->isVisible());
        QVERIFY(second->isVisible());
        // A measurement outside any chain may have no head or be its own head; both answers are
        // accepted.
        QVERIFY(!w.measurementHead(first) || w.measurementHead(first) == first);
        QVERIFY(!w.measurementHead(second) || w.measurementHead(second) == second);
    }

    // Whatever order the three were made in, the first by name heads, and when it goes the
    // first by name of the other two takes over, hiding the last.
    void headAfterTheHeadGoes_data()
    {
        QTest::addColumn<QStringList>("made");
        const QStringList names{"VMItemA", "VMItemB", "VMItemC"};
        QStringList order = names;
        do {
            // next_permutation starts from the sorted list and so runs through the six orders,
            // each becoming a row named after itself.
            QTest::newRow(qPrintable(order.join(' '))) << order;
        } while (std::next_permutation(order.begin(), order.end()));
    }
    void headAfterTheHeadGoes()
    {
        QFETCH(QStringList, made);
        TwoTransoms pair;
        Window &w = pair.w;
        QMap<QString, MItem *> byName;
        for (const QString &name : made)
            byName.insert(name, measure(&w, pair.a, "Bottom", pair.b, "Top", name));
        MItem *first = byName.value("VMItemA");
        MItem *second = byName.value("VMItemB");
        MItem *third = byName.value("VMItemC");
        QCOMPARE(w.measurementHead(third), first);
        // The others come back in order of name, whatever order they were made in.
        QCOMPARE(w.measurementSlaves(first), QList<Measurement *>({second, third}));
        first->deleteIt();
        // Checked with no settle() in between: the new head has to take over within deleteIt()
        // itself.
        QCOMPARE(w.measurementHead(third), second);
        QCOMPARE(w.measurementHead(second), second);
        QCOMPARE(w.measurementSlaves(second), QList<Measurement *>({third}));
        QVERIFY(second->isVisible());
        QVERIFY(!third->isVisible());
    }

    void deletingTheHeadOfThree()
    {
        TwoTransoms pair;
        Window &w = pair.w;
        // The later head is made second, so it has to take over from a measurement that was
        // already visible.
        MItem *second = measure(&w, pair.a, "Bottom", pair.b, "Top", "VMItemB");
        MItem *first = measure(&w, pair.a, "Bottom", pair.b, "Top", "VMItemA");
        MItem *third = measure(&w, pair.a, "Bottom", pair.b, "Top", "VMItemC");
        QVERIFY(first->isVisible());
        QVERIFY(!second->isVisible() && !third->isVisible());
        QCOMPARE(w.measurementSlaves(first), QList<Measurement *>({second, third}));

        // A head's toggle reaches its slaves.
        first->setTopBottom();
        // Slaves keep their own copy of the setting, so whichever becomes head next stays on the
        // same side.
        QVERIFY(second->altLocation() && third->altLocation());
        w.restackMeasurements();
        // For vertical measurements the other side is left of the frame.
        QVERIFY(first->x() < w.frameRect().left());
        QCOMPARE(second->pos(), first->pos());

        first->deleteIt();
        QVERIFY(second->isVisible());
        QVERIFY(!third->isVisible());
        QCOMPARE(w.measurementHead(third), second);
        QCOMPARE(w.measurementSlaves(second), QList<Measurement *>({third}));
        settle();
        // After the deferred work is done the two left are still listed, and the new head has not
        // been hidden again.
        QCOMPARE(w.vMeasurements().size(), 2);
        QVERIFY(second->isVisible());
    }

    void findMeasurementTakesEitherOrder()
    {
        Columns c({0, 1000});
        VMullion *a = c.members[0];
        VMullion *b = c.members[1];
        // Bound from right to left on purpose, so the first lookup asks in the opposite order.
        MItem *m = measure(&c.window, b, "Right", a, "Left");
        QCOMPARE(c.window.findMeasurement(a, "Left", b, "Right"), m);
        QCOMPARE(c.window.findMeasurement(b, "Right", a, "Left"), m);
        // A side belongs to its item: swapping the sides but not the items describes another
        // measurement, which does not exist. The vertical lookup does not return a horizontal one
        // either.
        QVERIFY(!c.window.findMeasurement(a, "Right", b, "Left"));
        QVERIFY(!c.window.findVMeasurement(a, "Left", b, "Right"));
    }

    void noMeasurementOnASideNeverAnnounced()
    {
        Columns c({0, 1000});
        auto *line = new VGridLine(nullptr, &c.window);
        line->placeAt(QPointF(500, 0));
        // The line offers no "Top" to follow, so bind refuses and the helper returns null. With
        // "Left" the same line can be measured.
        QVERIFY(!measure(&c.window, line, "Top", c.members[0], "Top"));
        QVERIFY(measure(&c.window, line, "Left", c.members[0], "Right"));
    }

    // --- XML -----------------------------------------------------------------------------

    void readsItsFields_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("firstLocation");
        QTest::addColumn<bool>("twice");
        QTest::addColumn<int>("kept");
        QTest::newRow("bound") << "H1"
                               << "Right" << false << 1;
        QTest::newRow("a missing item") << "Gone1"
                                        << "Right" << false << 0;
        QTest::newRow("an empty side") << "H1"
                                       << "" << false << 0;
        QTest::newRow("a duplicate") << "H1"
                                     << "Right" << true << 1;
    }
    // Feeds hand-written XML to the reader and counts what is left. A measurement naming a missing
    // item or an empty side is dropped, and so is a second one for the same sides.
    void readsItsFields()
    {
        QFETCH(QString, first);
        QFETCH(QString, firstLocation);
        QFETCH(bool, twice);
        QFETCH(int, kept);
        // Transoms: members that make no measurements of their own when they are read.
        const auto member = [](const QString &name, int x) {
            return QStringLiteral("<ITEM><HMullion><objectName>%1</objectName>"
                                  "<componenttype>HMullion</componenttype><detail>HM-1</detail>"
                                  "<Position X=\"%2\" Y=\"0\" H=\"50\" W=\"500\"/>"
                                  "</HMullion></ITEM>")
                .arg(name)
                .arg(x);
        };
        const auto measurement = [&](const QString &name) {
            return QStringLiteral("<ITEM><MItem><first>%1</first><second>H2</second>"
                                  "<firstLocation>%2</firstLocation>"
                                  "<secondLocation>Left</secondLocation>"
                                  "<altLocation>5</altLocation><objectName>%3</objectName>"
                                  "<Position X=\"0\" Y=\"0\" H=\"10\" W=\"10\"/></MItem></ITEM>")
                .arg(first, firstLocation, name);
        };
        const QString xml = "<Window SeriesName=\"S100\" Metric=\"Yes\">" + member("H1", 0) +
                            member("H2", 1000) + measurement("MItem1") +
                            (twice ? measurement("MItem2") : QString()) + "</Window>";
        std::unique_ptr<Window> w = FramorTest::rebuildWindow(xml);
        settle();
        QCOMPARE(w->measurements().size(), kept);
        // Looks in the scene as well as in the window's list, so a dropped measurement may not
        // linger as an item that is no longer listed.
        QCOMPARE(itemsOf<MItem>(w.get()).size(), kept);
        // Dropping measurements while reading is no user action, so it must leave nothing to undo.
        QCOMPARE(w->undoStack()->count(), 0);
        if (kept) {
            w->restackMeasurements();
            Measurement *m = w->measurements().first();
            QCOMPARE(m->objectName(), QString("MItem1")); // the first by name stays
            QVERIFY(m->altLocation());                    // "5" reads as true
            // H1 runs from 0 to 500 and H2 starts at 1000. The span is worked out from the
            // members, not from the 10 by 10 position written in the XML.
            QCOMPARE(m->spanStart(), 500.0);
            QCOMPARE(m->spanEnd(), 1000.0);
            // In lane 0 the box reaches down past the frame top, but between x 500 and 1000 there
            // is no member to meet it.
            QCOMPARE(m->y(), w->frameRect().top() - 2); // nothing blocks the first lane above
        }
    }

    // Writes a window, reads it back and writes it again; the two texts must be the same.
    void fixtureRebuildsToItsOwnText()
    {
        ArrangeFixture f;
        Window *w = f.window();
        // One-ended members too: one held at its left only, one hanging from the transom.
        HMullion *stub = freeHMullion(w, QPointF(1320, 500), 200);
        // Held by the fixture's member at its left end, so its measurement runs from that member's
        // right side to the free right end.
        stub->setLowerEnd(f.vm2);
        stub->createMeasurement();
        VMullion *hanger = freeVMullion(w, QPointF(900, 1100), 300);
        hanger->setLowerEnd(f.transom);
        hanger->createMeasurement();
        QVERIFY(w->findMeasurement(f.vm2, "Right", stub, "Right"));
        QVERIFY(w->findVMeasurement(f.transom, "Bottom", hanger, "Bottom"));
        f.transom->setSelected(true);
        f.vm2->setSelected(true);
        DialogAnswer answers({answerHorizontalCentres});
        w->addMeasurement();
        w->clearSelection();

        const QString xml = w->toXml();
        const int count = w->measurements().size() + w->vMeasurements().size();
        std::unique_ptr<Window> rebuilt = FramorTest::rebuildWindow(xml);
        // These two values are not restored by reading the window element, so they are copied over
        // before the texts are compared.
        rebuilt->setJobID(w->jobId()); // the job's, not the window element's
        rebuilt->setStepSize(w->step());
        QCOMPARE(rebuilt->toXml(), xml);
        // Asking the members again for their measurements must add none, in the original window or
        // in the rebuilt one: existing ones have to be recognized, also after reading.
        for (Window *window : {w, rebuilt.get()}) {
            for (Mullion *member : itemsOf<Mullion>(window))
                member->createMeasurement();
            QCOMPARE(window->measurements().size() + window->vMeasurements().size(), count);
            QCOMPARE(window->toXml(), xml);
        }
    }

    // Undoing a deletion brings back the item's measurements, the user's among them.
    void deletedItemsComeBackWithTheirMeasurements()
    {
        ArrangeFixture f;
        Window *w = f.window();
        f.transom->setSelected(true);
        f.head->setSelected(true);
        // Accepts the dialog as it opens, so the measurement is made with the preset choices.
        DialogAnswer answers({[](QDialog *) { return int(QDialog::Accepted); }});
        w->addMeasurement(); // vertical, centre to centre, on the left
        w->clearSelection();
        Measurement *user = w->findVMeasurement(f.transom, "Center", f.head, "Center");
        QVERIFY(user);
        Measurement *above = w->findVMeasurement(f.head, "Bottom", f.transom, "Top");
        // Moves an automatic measurement to the other side, to show that undo restores this
        // setting and not just a fresh default.
        above->setTopBottom();
        const QString xml = w->toXml();
        // Names are kept because the pointers must not be used after the deletion; what undo
        // brings back is looked up by name.
        const QStringList names{user->objectName(), above->objectName()};
        const int commands = w->undoStack()->count();

        f.transom->deleteIt();
        // The transom and the measurements that go with it make up a single undo step.
        QCOMPARE(w->undoStack()->count(), commands + 1);
        QVERIFY(w->measurementsOf(f.transom).isEmpty());
        QVERIFY(!w->findItem(names.at(0)) && !w->findItem(names.at(1)));
        settle();
        w->undoStack()->undo();
        settle();
        QCOMPARE(w->toXml(), xml);
        auto *back = dynamic_cast<MItem *>(w->findItem(names.at(1)));
        QVERIFY(back && back->altLocation());
        // A second round starts from restored items, so the command has to find these and not the
        // ones it first deleted.
        w->undoStack()->redo();
        QVERIFY(!w->findItem(names.at(0)));
        settle();
        w->undoStack()->undo();
        QCOMPARE(w->toXml(), xml);
    }

    // Here the measurement alone is deleted, so its two members stay and the restored one must
    // point to the same objects.
    void deletedMeasurementComesBack()
    {
        ArrangeFixture f;
        Window *w = f.window();
        Measurement *m = w->findMeasurement(f.vm1, "Right", f.vm2, "Left");
        m->setTopBottom();
        const QString name = m->objectName();
        const QString xml = w->toXml();
        m->deleteIt();
        settle();
        QVERIFY(!w->findItem(name));
        w->undoStack()->undo();
        auto *back = dynamic_cast<MItem *>(w->findItem(name));
        QVERIFY(back);
        // The restored measurement also remembers that it had been moved above the frame.
        QVERIFY(back->altLocation());
        QCOMPARE(back->firstItem(), f.vm1);
        QCOMPARE(w->toXml(), xml);
    }

    // --- lifetimes ---------------------------------------------------------------------------

    void deleteThenPaintWriteAndClose()
    {
        ArrangeFixture f;
        Window *w = f.window();
        f.vm2->setSelected(true);
        f.head->setSelected(true);
        DialogAnswer answers({[](QDialog *) { return int(QDialog::Accepted); }});
        w->addMeasurement();
        // The one just added by the user is among these, so the deletion has to clear away more
        // than the automatic ones.
        QCOMPARE(w->measurementsOf(f.vm2).size(), 3);
        f.vm2->deleteIt();
        // Painting and writing come before settle(), while objects due for later deletion may
        // still exist.
        paint(w);
        // An item's name stands between ">" and "<" as the text of an element, both in its own
        // entry and in a measurement's reference to it, so one search covers both.
        QVERIFY(!w->toXml().contains(">" + f.vm2->objectName() + "<"));
        f.view.reset(); // the tab closes in the same turn
        settle();
    }

    void closeWithChains()
    {
        ArrangeFixture f;
        Window *w = f.window();
        bool chained = false;
        // Confirms that the fixture really holds a chain; without one, closing the window would
        // show nothing about heads and slaves going down together.
        for (Measurement *m : w->vMeasurements())
            chained = chained || !w->measurementSlaves(m).isEmpty();
        QVERIFY(chained);
        f.view.reset();
        settle();
    }

    // Paints after each undo and redo, first without settling in between and then with it, since
    // stale references may show up in just one of the two cases.
    void undoAndRedoADeletion()
    {
        ArrangeFixture f;
        Window *w = f.window();
        const QString xml = w->toXml();
        f.transom->deleteIt();
        paint(w);
        const QString after = w->toXml();
        w->undoStack()->undo();
        paint(w);
        QCOMPARE(w->toXml(), xml);
        w->undoStack()->redo();
        paint(w);
        QCOMPARE(w->toXml(), after);
        settle();
        w->undoStack()->undo();
        settle();
        paint(w);
        QCOMPARE(w->toXml(), xml);
        // Closes the view while the undo stack still holds the deletion.
        f.view.reset();
    }

    // --- dragging ----------------------------------------------------------------------------

    void pressStartsADrag_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QStringList>("drags");
        QTest::newRow("left") << int(Qt::LeftButton) << QStringList{"Horizontal Measurement"};
        QTest::newRow("right") << int(Qt::RightButton) << QStringList{};
    }
    // Presses each button on a measurement and records the drags that start: the left starts one,
    // the right none.
    void pressStartsADrag()
    {
        QFETCH(int, button);
        QFETCH(QStringList, drags);
        ArrangeFixture f;
        f.view->resize(800, 800);
        f.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        f.view->resetSize();
        Measurement *m = f.window()->findMeasurement(f.vm1, "Right", f.vm2, "Left");
        f.window()->restackMeasurements();
        QStringList seen;
        // The handler takes the place of the platform's drag, which would wait for the user. It
        // notes the text carried and reports a copy, and the earlier handler is kept to be put
        // back.
        Dialogs::DragHandler previous = Dialogs::setDragHandler([&seen](QDrag *drag) {
            seen << drag->mimeData()->text();
            return Qt::CopyAction;
        });
        const QPoint at = f.view->mapFromScene(m->sceneBoundingRect().center());
        // Makes sure that the measurement is the topmost item at this point, so the press reaches
        // it and not something lying over it.
        QCOMPARE(f.view->itemAt(at), m);
        QTest::mousePress(f.view->viewport(), Qt::MouseButton(button), {}, at);
        QTest::mouseRelease(f.view->viewport(), Qt::MouseButton(button), {}, at);
        Dialogs::setDragHandler(previous);
        QCOMPARE(seen, drags);
        QCOMPARE(m->pos(), f.window()->findMeasurement(f.vm1, "Right", f.vm2, "Left")->pos());
    }
};

// The test class is declared in a source file, so its generated meta-object code has to be
// included after it, as the next line does.
FRAMOR_TEST_MAIN(MeasurementsTest)
#include "tst_measurements.moc"
