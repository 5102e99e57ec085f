#include "tests/support/TestMain.h"

#include "members/HGridLine.h"
#include "scene/FrameItem.h"
#include "scene/Window.h"

#include <QHash>
#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

namespace {

// The type a shape of that class name takes: the program's own for the kinds it stands in for.
int typeOf(const QString &className)
{
    static const QHash<QString, int> types{{QStringLiteral("VMullion"), VMullionType},
                                           {QStringLiteral("HMullion"), HMullionType},
                                           {QStringLiteral("Glass"), GlassType},
                                           {QStringLiteral("MItem"), MItemType}};
    return types.value(className, FirstOtherItemType);
}

QList<int> typesOf(const QStringList &classes)
{
    QList<int> types;
    for (const QString &className : classes)
        types << typeOf(className);
    return types;
}

// A frame item of any class, tag and geometry; its type follows its class name.
class Shape : public FrameItem
{
public:
    Shape(Window *window, const QString &className, const QRectF &geometry)
        : FrameItem(nullptr, window)
        , m_type(typeOf(className))
    {
        setClassName(className);
        setNAME(className + QString::number(++s_count));
        setRect(QRectF(QPointF(0, 0), geometry.size()));
        setPos(geometry.topLeft());
    }
    void resize(qreal width, qreal height) { setRect(QRectF(0, 0, width, height)); }
    int type() const override { return m_type; }

private:
    int m_type;
    static int s_count;
};

int Shape::s_count = 0;

const QStringList kVertical{QStringLiteral("VMullion")};
const QStringList kHorizontal{QStringLiteral("HMullion")};
const QStringList kMembers{QStringLiteral("VMullion"), QStringLiteral("HMullion")};
const QStringList kPanes{QStringLiteral("Glass")};
const QList<QStringList> kClassLists{kVertical, kHorizontal, kMembers, kPanes};

// The lookups answered from the scene's own list, written from the rule and not from
// scene/WindowLookups.cpp: a fault in the program's strips, bands or choice shows as a
// disagreement.

// The edge of a candidate that faces the searcher.
qreal facingEdge(char direction, const FrameItem *item)
{
    switch (direction) {
    case 'd':
        return item->top();
    case 'u':
        return item->bottom();
    case 'l':
        return item->right();
    default:
        return item->left();
    }
}

// The nearest of the candidates (listed topmost first), in the rule's steps: the first is the
// choice, and each later one replaces it when its facing edge is as near or nearer (down the
// smaller top, up the larger bottom, left the larger right, right the smaller left). Of equals
// the one listed last wins; an edge at no position never replaces, nor is replaced.
FrameItem *nearest(char direction, const QList<FrameItem *> &candidates)
{
    const bool smallerIsNearer = direction == 'd' || direction == 'r';
    FrameItem *choice = candidates.isEmpty() ? nullptr : candidates.first();
    for (FrameItem *candidate : candidates) {
        const qreal edge = facingEdge(direction, candidate);
        const qreal choiceEdge = facingEdge(direction, choice);
        if (smallerIsNearer ? edge <= choiceEdge : edge >= choiceEdge)
            choice = candidate;
    }
    return choice;
}

// The frame items in the area whose bounding rectangles meet it, topmost first; with a class
// list, only those tagged "MVObject" of one of those classes; never the asker.
QList<FrameItem *> candidatesIn(Window &window, const QRectF &area, const QGraphicsItem *asker,
                                const QStringList *classes)
{
    QList<FrameItem *> found;
    for (QGraphicsItem *item :
         window.items(area, Qt::IntersectsItemBoundingRect, Qt::DescendingOrder)) {
        auto *frameItem = dynamic_cast<FrameItem *>(item);
        if (item == asker || !frameItem || frameItem->isScheduledForDeletion())
            continue;
        if (classes && (item->data(0).toString() != QLatin1String("MVObject") ||
                        !classes->contains(frameItem->className())))
            continue;
        found.append(frameItem);
    }
    return found;
}

// A direction as the rule reads it: one of d, u, l, r in either case, or none (0).
char directionOf(QChar direction)
{
    const char d = char(direction.toLower().unicode());
    return QByteArrayLiteral("dulr").contains(d) ? d : 0;
}

// The rule's area between `from` and `to` along the direction (y for up and down, x for left
// and right), and across it from `low` to `high`.
QRectF spanning(char direction, qreal from, qreal to, qreal low, qreal high)
{
    const bool vertical = direction == 'd' || direction == 'u';
    return vertical ? QRectF(QPointF(low, from), QPointF(high, to))
                    : QRectF(QPointF(from, low), QPointF(to, high));
}

// itemOfClassInDirection: the band from the rectangle's side that faces the direction to the
// frame's edge beyond it, as wide (or as high) as the rectangle.
FrameItem *sceneOfClass(Window &window, QChar direction, const QRectF &rect, QGraphicsItem *asker,
                        const QStringList &classes)
{
    const char d = directionOf(direction);
    if (!d || classes.isEmpty())
        return nullptr;
    const QRectF frame = window.frameRect();
    QRectF band;
    if (d == 'd' || d == 'u') {
        const qreal side = d == 'd' ? rect.bottom() : rect.top();
        const qreal edge = d == 'd' ? frame.bottom() : frame.top();
        band = QRectF(rect.x(), std::min(side, edge), rect.width(), std::abs(edge - side));
    } else {
        const qreal side = d == 'r' ? rect.right() : rect.left();
        const qreal edge = d == 'r' ? frame.right() : frame.left();
        band = QRectF(std::min(side, edge), rect.y(), std::abs(edge - side), rect.height());
    }
    return nearest(d, candidatesIn(window, band.normalized(), asker, &classes));
}

// itemInDirection: a strip 2 mm across, centred on the point, from the point to the frame's edge
// in the direction; none when the point is on or beyond that edge.
FrameItem *sceneInDirection(Window &window, QChar direction, QPointF p, const QStringList &classes)
{
    const char d = directionOf(direction);
    if (!d)
        return nullptr;
    const QRectF frame = window.frameRect();
    const bool vertical = d == 'd' || d == 'u';
    const qreal at = vertical ? p.y() : p.x();
    const qreal centre = vertical ? p.x() : p.y();
    const qreal edge = d == 'd'   ? frame.bottom()
                       : d == 'u' ? frame.top()
                       : d == 'r' ? frame.right()
                                  : frame.left();
    // Down and right the strip runs from the point to the edge, up and left from the edge to
    // the point; a point on or beyond the edge finds nothing.
    const bool forward = d == 'd' || d == 'r';
    const qreal from = forward ? at : edge;
    const qreal to = forward ? edge : at;
    if (from >= to)
        return nullptr;
    const QRectF strip = spanning(d, from, to, centre - 1, centre + 1);
    return nearest(d,
                   candidatesIn(window, strip, nullptr, classes.isEmpty() ? nullptr : &classes));
}

QString name(const FrameItem *item)
{
    return item ? item->objectName() : QStringLiteral("null");
}

QList<FrameItem *> liveItems(Window &window)
{
    QList<FrameItem *> list;
    for (QGraphicsItem *item : window.items()) {
        auto *frameItem = dynamic_cast<FrameItem *>(item);
        if (frameItem && !frameItem->isScheduledForDeletion())
            list.append(frameItem);
    }
    return list;
}

// A window of `bays` bays: jambs, head and sill (the frame), mullions between the bays, a
// transom in each bay at one of three heights, panes above and below it, and a measurement.
struct Elevation
{
    Window window;
    QList<QPointer<Shape>> shapes;

    explicit Elevation(int bays)
    {
        const qreal width = bays * 1000.0 + 50;
        add(QStringLiteral("VMullion"), QRectF(0, 0, 50, 3000), true);
        add(QStringLiteral("VMullion"), QRectF(width - 50, 0, 50, 3000), true);
        add(QStringLiteral("HMullion"), QRectF(50, 0, width - 100, 50), true);
        add(QStringLiteral("HMullion"), QRectF(50, 2950, width - 100, 50), true);
        for (int i = 1; i < bays; ++i)
            add(QStringLiteral("VMullion"), QRectF(i * 1000.0, 50, 50, 2900));
        for (int i = 0; i < bays; ++i) {
            const qreal left = i == 0 ? 50 : i * 1000.0 + 50;
            const qreal right = i == bays - 1 ? width - 50 : (i + 1) * 1000.0;
            const qreal y = 1000 + (i % 3) * 250;
            add(QStringLiteral("HMullion"), QRectF(left, y, right - left, 50));
            add(QStringLiteral("Glass"), QRectF(left + 10, 60, right - left - 20, y - 70));
            add(QStringLiteral("Glass"),
                QRectF(left + 10, y + 60, right - left - 20, 2950 - y - 70));
        }
        Shape *measure = add(QStringLiteral("MItem"), QRectF(60, 2700, 900, 40));
        measure->setData(0, QStringLiteral("Measurement"));
    }

    // The window deletes the items of its scene; those a test took out of it are ours.
    ~Elevation()
    {
        for (const QPointer<Shape> &s : shapes) {
            if (s && !s->scene())
                delete s.data();
        }
    }

    Shape *add(const QString &className, const QRectF &geometry, bool frameMember = false)
    {
        auto *shape = new Shape(&window, className, geometry);
        shapes.append(shape);
        if (frameMember)
            window.setFrameRect(shape);
        return shape;
    }

    QList<Shape *> live() const
    {
        QList<Shape *> list;
        for (const QPointer<Shape> &s : shapes) {
            if (s && !s->isScheduledForDeletion())
                list.append(s);
        }
        return list;
    }
};

QString names(const QList<FrameItem *> &items)
{
    QStringList list;
    for (const FrameItem *item : items)
        list << name(item);
    return list.join(' ');
}

// Every lookup from every item and from a grid of points, and every item's collisions, against
// the scene's answer; the first disagreement in `failure`.
bool sameAnswers(Window &window, QString *failure)
{
    for (FrameItem *item : liveItems(window)) {
        QList<FrameItem *> expected;
        for (QGraphicsItem *other : item->collidingItems(Qt::IntersectsItemShape)) {
            if (auto *frameItem = dynamic_cast<FrameItem *>(other))
                expected.append(frameItem);
        }
        const QList<FrameItem *> found = window.collidingFrameItems(item);
        if (found != expected) {
            *failure = QStringLiteral("collisions of %1: %2, the scene %3")
                           .arg(name(item), names(found), names(expected));
            return false;
        }
    }
    const QRectF frame = window.frameRect();
    const QString directions = QStringLiteral("dulrDU");
    for (FrameItem *asker : liveItems(window)) {
        const QRectF rect(asker->pos(), asker->rect().size());
        for (QChar d : directions) {
            for (const QStringList &classes : kClassLists) {
                const FrameItem *found =
                    window.itemOfClassInDirection(d, rect, asker, typesOf(classes));
                const FrameItem *expected = sceneOfClass(window, d, rect, asker, classes);
                if (found != expected) {
                    *failure =
                        QStringLiteral("%1 from %2 for %3: %4, the scene %5")
                            .arg(d)
                            .arg(name(asker), classes.join('+'), name(found), name(expected));
                    return false;
                }
            }
        }
        // Just beyond each edge, as the operations ask.
        const QList<QPair<QChar, QPointF>> probes{
            {'u', QPointF(asker->xCenter(), asker->top() - 1)},
            {'d', QPointF(asker->xCenter(), asker->bottom() + 1)},
            {'l', QPointF(asker->left() - 1, asker->yCenter())},
            {'r', QPointF(asker->right() + 1, asker->yCenter())}};
        for (const auto &probe : probes) {
            for (const QStringList &classes : kClassLists) {
                const FrameItem *found =
                    window.itemInDirection(probe.first, probe.second, typesOf(classes));
                const FrameItem *expected =
                    sceneInDirection(window, probe.first, probe.second, classes);
                if (found != expected) {
                    *failure =
                        QStringLiteral("%1 from beside %2 for %3: %4, the scene %5")
                            .arg(probe.first)
                            .arg(name(asker), classes.join('+'), name(found), name(expected));
                    return false;
                }
            }
        }
    }
    for (qreal x = frame.left() - 150; x <= frame.right() + 150; x += 173) {
        for (qreal y = frame.top() - 150; y <= frame.bottom() + 150; y += 211) {
            for (QChar d : directions) {
                for (const QStringList &classes :
                     kClassLists + QList<QStringList>{QStringList()}) {
                    const FrameItem *found =
                        window.itemInDirection(d, QPointF(x, y), typesOf(classes));
                    const FrameItem *expected =
                        sceneInDirection(window, d, QPointF(x, y), classes);
                    if (found != expected) {
                        *failure = QStringLiteral("%1 from (%2, %3) for %4: %5, the scene %6")
                                       .arg(d)
                                       .arg(x)
                                       .arg(y)
                                       .arg(classes.join('+'), name(found), name(expected));
                        return false;
                    }
                }
            }
        }
    }
    return true;
}

using Change = std::function<void(Elevation &)>;

} // namespace

class FrameIndexTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lookupsAgreeWithTheScene_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("as built") << Change([](Elevation &) {});
        QTest::newRow("moved") << Change([](Elevation &e) {
            int i = 0;
            for (Shape *s : e.live()) {
                if (++i % 3 == 0)
                    s->setPos(s->pos() + QPointF(i % 7 * 130 - 400, i % 5 * 170 - 300));
            }
        });
        QTest::newRow("moved by a step") << Change([](Elevation &e) {
            for (Shape *s : e.live())
                s->moveBy(0.1, 0);
        });
        QTest::newRow("resized") << Change([](Elevation &e) {
            int i = 0;
            for (Shape *s : e.live()) {
                if (++i % 4 == 0)
                    s->resize(s->rect().width() * 1.7, s->rect().height() / 3);
            }
        });
        QTest::newRow("zero width and height") << Change([](Elevation &e) {
            int i = 0;
            for (Shape *s : e.live()) {
                ++i;
                if (i % 5 == 0)
                    s->resize(0, s->rect().height());
                else if (i % 5 == 1)
                    s->resize(s->rect().width(), 0);
            }
        });
        QTest::newRow("scheduled for deletion") << Change([](Elevation &e) {
            int i = 0;
            for (Shape *s : e.live()) {
                if (++i % 6 == 0)
                    s->deleteIt();
            }
        });
        QTest::newRow("deleted") << Change([](Elevation &e) {
            int i = 0;
            for (Shape *s : e.live()) {
                if (++i % 6 == 1 && i > 4)
                    delete s;
            }
        });
        QTest::newRow("hidden and transparent") << Change([](Elevation &e) {
            int i = 0;
            for (Shape *s : e.live()) {
                ++i;
                if (i % 7 == 0)
                    s->hide();
                else if (i % 7 == 3)
                    s->setOpacity(0);
            }
        });
        QTest::newRow("equal edges: z and order of adding") << Change([](Elevation &e) {
            // Copies of the members at the same places, above, below and level with them.
            int i = 0;
            for (Shape *s : e.live()) {
                const QRectF r(s->pos(), s->rect().size());
                Shape *copy = e.add(s->className(), r);
                copy->setZValue(i % 3 - 1);
                if (++i % 2 == 0)
                    e.add(s->className(), r.adjusted(0, 0, -5, -5));
            }
        });
        QTest::newRow("equal and nearly equal edges of zero-size items")
            << Change([](Elevation &e) {
                   // The scene finds a zero-size item a hair (0.00001) beyond its edges. Below and
                   // right of an asker: a zero-size item level with one of full size that is lower
                   // in the stacking order, which must win. Above and left: a zero-size item a
                   // hair short of a round number and, nearer still, one of full size just short
                   // of it.
                   const qreal hair = 0.000005;
                   for (int j = 1; j < 46; ++j) {
                       const qreal k = 64.0 * j;
                       const QString h = QStringLiteral("HMullion");
                       const QString v = QStringLiteral("VMullion");
                       const qreal x = 1000.0 * j;
                       e.add(h, QRectF(x, k - 300, 300, 40));
                       e.add(h, QRectF(x, k, 300, 40));
                       e.add(h, QRectF(x, k, 300, 0));
                       e.add(h, QRectF(x + 400, k + 300, 300, 40));
                       e.add(h, QRectF(x + 400, k - hair, 300, 0));
                       e.add(h, QRectF(x + 400, k - 40 - hair / 2, 300, 40));
                       const qreal y = 4000.0 + 50 * j;
                       e.add(v, QRectF(k - 300, y, 40, 30));
                       e.add(v, QRectF(k, y, 40, 30));
                       e.add(v, QRectF(k, y, 0, 30));
                       const qreal y2 = 7000.0 + 50 * j;
                       e.add(v, QRectF(k + 300, y2, 40, 30));
                       e.add(v, QRectF(k - hair, y2, 0, 30));
                       e.add(v, QRectF(k - 40 - hair / 2, y2, 40, 30));
                   }
               });
        QTest::newRow("taken out of the scene and put back") << Change([](Elevation &e) {
            for (Shape *s : e.live())
                e.add(s->className(), QRectF(s->pos(), s->rect().size()));
            int i = 0;
            for (Shape *s : e.live()) {
                if (++i % 3 == 0) {
                    e.window.removeItem(s);
                    e.window.addItem(s);
                }
            }
        });
        QTest::newRow("out of the scene") << Change([](Elevation &e) {
            int i = 0;
            for (Shape *s : e.live()) {
                if (++i % 5 == 2)
                    e.window.removeItem(s);
            }
        });
        QTest::newRow("outside the frame") << Change([](Elevation &e) {
            const QRectF frame = e.window.frameRect();
            e.add(QStringLiteral("VMullion"), QRectF(frame.left() - 400, 100, 50, 800));
            e.add(QStringLiteral("VMullion"), QRectF(frame.right() + 10, 100, 50, 800));
            e.add(QStringLiteral("HMullion"), QRectF(100, frame.bottom() + 5, 700, 50));
            e.add(QStringLiteral("HMullion"), QRectF(-300, -100, 900, 60));
            e.add(QStringLiteral("Glass"), QRectF(frame.right() - 30, 500, 600, 600));
        });
        QTest::newRow("rotated") << Change([](Elevation &e) {
            int i = 0;
            for (Shape *s : e.live()) {
                if (++i % 8 == 0)
                    s->setRotation(i % 3 == 0 ? 30 : -12);
            }
        });
        QTest::newRow("rotated: edges beyond the bounding box") << Change([](Elevation &e) {
            // Its right() stands 950 mm beyond its box and is nearer than the mullion's.
            Shape *r = e.add(QStringLiteral("VMullion"), QRectF(1080, 300, 1900, 40));
            r->setRotation(60);
            e.add(QStringLiteral("VMullion"), QRectF(2400, 200, 50, 2600));
            e.add(QStringLiteral("VMullion"), QRectF(3000, 200, 50, 2600));
        });
        QTest::newRow("spanning far beyond the frame") << Change([](Elevation &e) {
            // Items as long as a frame of a hundred bays, and one that is no longer.
            e.add(QStringLiteral("HMullion"), QRectF(-50000, 1700, 100000, 50));
            e.add(QStringLiteral("VMullion"), QRectF(2700, -40000, 50, 80000));
            e.add(QStringLiteral("Glass"), QRectF(-30000, 2200, 60000, 300))->setZValue(1);
            Shape *shrunk = e.add(QStringLiteral("HMullion"), QRectF(-50000, 600, 100000, 50));
            QString ignored;
            sameAnswers(e.window, &ignored);
            shrunk->resize(800, 50);
            shrunk->setPos(1100, 600);
            Shape *grown = e.live().at(8);
            grown->resize(90000, grown->rect().height());
        });
        QTest::newRow("sloped grid line") << Change([](Elevation &e) {
            auto *line = new HGridLine(nullptr, &e.window);
            line->setAngle(0.2);
            line->placeAt(QPointF(0, 900));
            line->update();
            auto *level = new HGridLine(nullptr, &e.window);
            level->placeAt(QPointF(0, 2100));
        });
        QTest::newRow("far off, then moved in and out") << Change([](Elevation &e) {
            // Cells far enough apart that no one array of them could hold both places.
            Shape *far = e.add(QStringLiteral("VMullion"), QRectF(4e7, 0, 50, 3000));
            e.add(QStringLiteral("HMullion"), QRectF(4e7 + 50, 1500, 900, 50));
            e.add(QStringLiteral("VMullion"), QRectF(-3e7, 200, 50, 2600));
            QString ignored;
            sameAnswers(e.window, &ignored);
            e.live().at(3)->setPos(4e7 - 600, 100);
            far->setPos(1500, 0);
        });
        QTest::newRow("beyond the cells") << Change(
            [](Elevation &e) { e.add(QStringLiteral("VMullion"), QRectF(1e13, 0, 50, 3000)); });
        QTest::newRow("at no position")
            << Change([](Elevation &e) { e.live().at(5)->setPos(qQNaN(), 100); });
        QTest::newRow("back from beyond the cells") << Change([](Elevation &e) {
            Shape *far = e.add(QStringLiteral("VMullion"), QRectF(1e13, 0, 50, 3000));
            QString ignored;
            sameAnswers(e.window, &ignored);
            far->setPos(2525, 100);
        });
    }
    void lookupsAgreeWithTheScene()
    {
        QFETCH(Change, change);
        Elevation e(6);
        QString failure;
        // Once before the change, so that the index holds the old places.
        QVERIFY2(sameAnswers(e.window, &failure), qPrintable(failure));
        change(e);
        QVERIFY2(sameAnswers(e.window, &failure), qPrintable(failure));
    }

    // The item a name finds, as the scene's list finds it: of several, the first listed.
    // An item that goes after a move, before any lookup read the move, leaves its place in the
    // index to one newcomer only: the two added next must both be found.
    void goneAfterAMove()
    {
        Elevation e(3);
        QString failure;
        QVERIFY2(sameAnswers(e.window, &failure), qPrintable(failure));
        Shape *mullion = nullptr;
        for (Shape *s : e.live()) {
            if (s->objectName().startsWith(QLatin1String("VMullion")) && s->pos().x() == 1000)
                mullion = s;
        }
        QVERIFY(mullion);
        mullion->setPos(1010, 50);
        delete mullion;
        QVERIFY2(sameAnswers(e.window, &failure), qPrintable(failure));
        Shape *first = e.add(QStringLiteral("VMullion"), QRectF(500, 50, 50, 2900));
        Shape *second = e.add(QStringLiteral("VMullion"), QRectF(2500, 50, 50, 2900));
        QVERIFY2(sameAnswers(e.window, &failure), qPrintable(failure));
        // The index itself answers for both (it hands a lookup to the scene while it holds an
        // item it has not placed).
        const QList<int> vertical = typesOf(kVertical);
        for (Shape *added : {first, second}) {
            FrameItem *found = nullptr;
            const QRectF band(added->pos().x() - 400, 1500, 500, 10); // meets it alone
            QVERIFY(
                e.window.frameIndex().closest(QLatin1Char('r'), band, nullptr, vertical, &found));
            QCOMPARE(name(found), name(added));
        }
    }

    void namesAgreeWithTheScene()
    {
        Elevation e(2);
        const QStringList names{"A", "B", "C", "D"};
        QList<Shape *> named;
        for (int i = 0; i < 24; ++i) {
            Shape *s = e.add(QStringLiteral("Glass"), QRectF(100 * i, 500, 50, 50));
            s->setNAME(names.at(i % 4));
            s->setZValue(i % 3 == 0 ? 1 : 0);
            named.append(s);
        }
        named.at(4)->setZValue(-2); // B: the first made goes below the rest
        named.at(13)->deleteIt();   // B: one on its way out
        e.window.removeItem(named.at(6));
        e.window.addItem(named.at(6)); // C: put back on top of its z
        named.at(11)->setZValue(5);
        e.window.removeItem(named.at(11)); // D: the top one, out of the scene
        named.at(3)->setNAME("E");         // renamed away from D
        // Told apart by where they stand.
        const auto where = [](const FrameItem *item) {
            return item ? item->objectName() + QString::number(item->x()) : QString("null");
        };
        for (const QString &n : names + QStringList{"E", "F"})
            QCOMPARE(where(e.window.topItemNamed(n)), where(findItemByName(n, e.window.items())));
    }

    // Random boxes of every class, moved, resized, restacked, removed (some right after a move,
    // before a lookup settled it) and added between rounds; in the second kind every edge lies
    // on or a hair from a multiple of 64 and many sizes are zero (the scene widens those by
    // 0.00001).
    void randomLayouts_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("nearRoundNumbers");
        for (quint32 seed : {1u, 7u, 42u}) {
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed << false;
            QTest::newRow(qPrintable(QStringLiteral("round numbers, seed %1").arg(seed)))
                << seed << true;
        }
    }
    void randomLayouts()
    {
        QFETCH(quint32, seed);
        QFETCH(bool, nearRoundNumbers);
        QRandomGenerator random(seed);
        const qreal hairs[] = {-0.5, -0.00001, -0.000005, 0, 0, 0, 0.000005, 0.00001, 0.5};
        const auto number = [&](int low, int high) {
            if (!nearRoundNumbers)
                return qreal(random.bounded(low, high));
            return std::round(random.bounded(low, high) / 2.0) + hairs[random.bounded(9)] / 32;
        };
        const QStringList classes{QStringLiteral("VMullion"), QStringLiteral("HMullion"),
                                  QStringLiteral("Glass"), QStringLiteral("Other")};
        Elevation e(3);
        const auto addOne = [&] {
            // Coarse positions and sizes, so that edges often coincide, and fall on any
            // boundary an index might draw at a round number.
            Shape *s = e.add(classes.at(random.bounded(4)),
                             QRectF(number(-8, 110) * 32, number(-8, 110) * 32, number(0, 40) * 16,
                                    number(0, 40) * 16));
            s->setZValue(random.bounded(3));
        };
        for (int i = 0; i < 120; ++i)
            addOne();
        QString failure;
        for (int round = 0;; ++round) {
            QVERIFY2(sameAnswers(e.window, &failure),
                     qPrintable(QStringLiteral("round %1: ").arg(round) + failure));
            if (round == 3)
                break;
            for (Shape *s : e.live()) {
                switch (random.bounded(8)) {
                case 0:
                    s->setPos(number(-8, 110) * 32, number(-8, 110) * 32);
                    break;
                case 1:
                    s->resize(number(0, 40) * 16, number(0, 40) * 16);
                    break;
                case 2:
                    s->setZValue(random.bounded(3));
                    break;
                case 3:
                    if (random.bounded(4) == 0)
                        delete s;
                    break;
                case 4:
                    if (random.bounded(4) == 0) {
                        s->setPos(number(-8, 110) * 32, number(-8, 110) * 32);
                        delete s;
                    }
                    break;
                case 5:
                    if (random.bounded(3) == 0)
                        addOne(); // where one that went stood in the index
                    break;
                default:
                    break;
                }
            }
        }
    }

    // One corner of the frame crowded: more than 32 items in one square well inside one of the
    // index's cells, then fewer, down through 32 and 16, and more again; between the rounds
    // the crowd's items move within it (by a hair or across it), leave it and come back, are
    // resized, restacked, added and deleted, and the mullion through it is nudged.
    void crowdedCells_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {3u, 11u, 29u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void crowdedCells()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        const QStringList classes{QStringLiteral("VMullion"), QStringLiteral("HMullion"),
                                  QStringLiteral("Glass"), QStringLiteral("Other")};
        Elevation e(3);
        // The mullion at 1000 runs through the square.
        const QRectF square(1060, 560, 400, 400);
        Shape *mullion = nullptr;
        for (Shape *s : e.live()) {
            if (s->className() == QLatin1String("VMullion") && s->left() == 1000)
                mullion = s;
        }
        QVERIFY(mullion);
        const auto coarse = [&](qreal from, qreal span) {
            return from + random.bounded(int(span / 8)) * 8.0;
        };
        const auto placeInSquare = [&](Shape *s) {
            s->setPos(coarse(square.left(), square.width() - 40),
                      coarse(square.top(), square.height() - 40));
        };
        const auto resizeSmall = [&](Shape *s) {
            s->resize(random.bounded(6) * 8.0, random.bounded(6) * 8.0);
        };
        const auto addToSquare = [&] {
            Shape *s = e.add(classes.at(random.bounded(4)), QRectF(0, 0, 1, 1));
            resizeSmall(s);
            placeInSquare(s);
            s->setZValue(random.bounded(3));
            return s;
        };
        QList<QPointer<Shape>> crowd;
        const auto liveCrowd = [&] {
            crowd.removeIf(
                [](const QPointer<Shape> &s) { return !s || s->isScheduledForDeletion(); });
            return crowd.size();
        };
        for (int i = 0; i < 40; ++i)
            crowd.append(addToSquare());

        // The crowd's size round by round: down through 32 and 16, up again, and down while
        // the cell still keeps its order.
        const int sizes[] = {40, 36, 31, 25, 20, 17, 24, 30, 35, 28, 22, 15, 10, 18, 26, 34, 38};
        bool above = false;
        bool between = false;
        bool below = false;
        QString failure;
        for (int round = 0; round < int(std::size(sizes)); ++round) {
            const int size = sizes[round];
            while (liveCrowd() > size) {
                Shape *s = crowd.at(random.bounded(int(crowd.size())));
                if (random.bounded(2))
                    delete s;
                else
                    s->deleteIt();
            }
            while (liveCrowd() < size)
                crowd.append(addToSquare());
            for (int move = 0; move < 8; ++move) {
                Shape *s = crowd.at(random.bounded(int(crowd.size())));
                switch (random.bounded(5)) {
                case 0:
                    s->moveBy(random.bounded(2) ? 0.5 : -0.5, 0);
                    break;
                case 1:
                    placeInSquare(s);
                    break;
                case 2:
                    resizeSmall(s);
                    break;
                case 3:
                    s->setZValue(random.bounded(3));
                    break;
                default: {
                    // Out of the square and back in, between two lookups.
                    const QPointF was = s->pos();
                    s->setPos(coarse(100, 2800), coarse(100, 2800));
                    QVERIFY2(sameAnswers(e.window, &failure),
                             qPrintable(QStringLiteral("round %1, out: ").arg(round) + failure));
                    s->setPos(was);
                    break;
                }
                }
            }
            mullion->moveBy(round % 2 ? -1 : 1, 0);
            const int now = liveCrowd();
            above = above || now > 32;
            between = between || (above && now > 16 && now <= 32);
            below = below || (above && now <= 16);
            QVERIFY2(
                sameAnswers(e.window, &failure),
                qPrintable(QStringLiteral("round %1, %2 in the square: ").arg(round).arg(now) +
                           failure));
        }
        QVERIFY(above && between && below);
    }
};

FRAMOR_TEST_MAIN(FrameIndexTest)
#include "tst_frameindex.moc"
