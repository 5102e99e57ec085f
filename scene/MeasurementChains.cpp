#include "scene/MeasurementChains.h"

#include "scene/FrameIndex.h"
#include "scene/LaneGrid.h"
#include "scene/Measurement.h"
#include "scene/Window.h"

#include <QGraphicsItem>
#include <QGraphicsScene>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr qreal tolerance = 0.0001;
// A bound for a scene so crowded that no lane frees up: the last one tried is taken.
constexpr int maxLanes = 1000;

bool askSceneForEveryLane = false;

bool isVerticalSide(int side)
{
    return side == Measurement::Right || side == Measurement::Left;
}

} // namespace

MeasurementChains::MeasurementChains(Window *window)
    : m_window(window)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { restack(); });
}

MeasurementChains::~MeasurementChains()
{
    qDeleteAll(m_chains);
}

MeasurementChains::Key MeasurementChains::keyOf(const Measurement *measurement)
{
    return {measurement->objectName(), quintptr(measurement)};
}

namespace {

// A micrometre cell. Past the last one (a span no window has, or not a number) all share the
// last, so that neither the cell nor its neighbours' numbers leave qint64.
qint64 cellOf(qreal mm)
{
    constexpr double last = 4e15;
    const double cell = std::floor(mm * 1000);
    if (!(cell >= -last))
        return qint64(-last);
    if (cell > last)
        return qint64(last);
    return qint64(cell);
}

} // namespace

MeasurementChains::Bucket MeasurementChains::bucketOf(qreal start, qreal end)
{
    // A span within the tolerance lies in the same cell or a neighbour.
    return {cellOf(start), cellOf(end)};
}

namespace {

QPair<quintptr, quintptr> pairOf(const FrameItem *a, const FrameItem *b)
{
    const quintptr x = quintptr(a);
    const quintptr y = quintptr(b);
    return {std::min(x, y), std::max(x, y)};
}

} // namespace

// --- lists -----------------------------------------------------------------------------------

void MeasurementChains::add(Measurement *measurement)
{
    if (!measurement || measurement->m_released || measurement->m_listed)
        return;
    m_lists[measurement->isVertical()].append(measurement);
    const Pair pair = pairOf(measurement->firstItem(), measurement->secondItem());
    measurement->m_listed = true;
    measurement->m_pair = pair;
    m_byPair[pair].append(measurement);
}

void MeasurementChains::release(Measurement *measurement)
{
    if (!measurement || measurement->m_released)
        return;
    measurement->m_released = true;
    QObject::disconnect(m_window, nullptr, measurement, nullptr);
    for (FrameItem *item : {measurement->firstItem(), measurement->secondItem()}) {
        if (item)
            QObject::disconnect(item, nullptr, measurement, nullptr);
    }
    m_deferredSet.remove(measurement);
    const int side = measurement->side();
    takeOut(measurement);
    m_lists[measurement->isVertical()].removeOne(measurement);
    if (measurement->m_listed) {
        auto bucket = m_byPair.find(measurement->m_pair);
        if (bucket != m_byPair.end()) {
            bucket->removeOne(measurement);
            if (bucket->isEmpty())
                m_byPair.erase(bucket);
        }
        measurement->m_listed = false;
    }
    markSide(side);
}

void MeasurementChains::clear()
{
    for (QList<Measurement *> &list : m_lists) {
        for (Measurement *measurement : std::as_const(list)) {
            measurement->m_released = true;
            measurement->m_listed = false;
        }
        list.clear();
    }
    m_byPair.clear();
    m_buckets.clear();
    for (Chain *chain : std::as_const(m_chains)) {
        for (Measurement *member : std::as_const(chain->members))
            member->m_chain = nullptr;
    }
    qDeleteAll(m_chains);
    m_chains.clear();
    m_marked = 0;
    for (QRectF &band : m_bands)
        band = QRectF();
    m_timer.stop();
    m_deferred.clear();
    m_deferredSet.clear();
}

QList<Measurement *> MeasurementChains::measurements(bool vertical) const
{
    QList<Measurement *> live;
    for (Measurement *measurement : m_lists[vertical]) {
        if (!measurement->isScheduledForDeletion())
            live.append(measurement);
    }
    return live;
}

QList<Measurement *> MeasurementChains::measurementsOf(const FrameItem *item) const
{
    QList<Measurement *> found;
    for (const QList<Measurement *> &list : m_lists) {
        for (Measurement *measurement : list) {
            if (measurement->measures(item) && !measurement->isScheduledForDeletion())
                found.append(measurement);
        }
    }
    return found;
}

Measurement *MeasurementChains::find(bool vertical, const FrameItem *a, const QString &sa,
                                     const FrameItem *b, const QString &sb) const
{
    if (!a || !b)
        return nullptr;
    const auto bucket = m_byPair.constFind(pairOf(a, b));
    if (bucket == m_byPair.constEnd())
        return nullptr;
    for (Measurement *m : *bucket) {
        if (m->isVertical() != vertical || m->isScheduledForDeletion())
            continue;
        const FrameItem *first = m->firstItem();
        const FrameItem *second = m->secondItem();
        if ((first == a && m->firstLocation() == sa && second == b && m->secondLocation() == sb) ||
            (first == b && m->firstLocation() == sb && second == a && m->secondLocation() == sa))
            return m;
    }
    return nullptr;
}

// --- chains ----------------------------------------------------------------------------------

void MeasurementChains::arrange(Measurement *measurement)
{
    if (!measurement || measurement->m_released)
        return;
    // Alone in its chain and meeting no other, a measurement would leave its chain and start a
    // new one like it: it keeps the one it has (most do, and recalculate at every move).
    Chain *own = measurement->m_chain;
    if (own && own->members.size() == 1 && own->first == measurement &&
        !bestChainFor(measurement, own)) {
        lead(own);
        measurement->moveAlongSpan();
        markSide(measurement->side());
        return;
    }
    takeOut(measurement);
    join(measurement);
    if (headOf(measurement) == measurement)
        measurement->moveAlongSpan();
    markSide(measurement->side());
}

void MeasurementChains::takeOut(Measurement *measurement)
{
    Chain *chain = std::exchange(measurement->m_chain, nullptr);
    if (!chain)
        return;
    QList<Measurement *> &members = chain->members;
    qsizetype at = measurement->m_chainIndex;
    if (at < 0 || at >= members.size() || members.at(at) != measurement)
        at = members.indexOf(measurement);
    measurement->m_chainIndex = -1;
    if (at >= 0) {
        Measurement *last = members.takeLast();
        if (last != measurement) {
            members[at] = last;
            last->m_chainIndex = at;
        }
    }
    if (members.isEmpty()) {
        unbucket(chain);
        m_chains.remove(chain);
        delete chain;
        return;
    }
    if (chain->first == measurement) {
        // The first slave by name takes over the rest.
        Measurement *next = members.first();
        Key nextKey = keyOf(next);
        for (Measurement *member : std::as_const(members)) {
            Key key = keyOf(member);
            if (key < nextKey) {
                next = member;
                nextKey = std::move(key);
            }
        }
        chain->first = next;
        lead(chain);
    }
}

MeasurementChains::Chain *MeasurementChains::bestChainFor(const Measurement *measurement,
                                                          const Chain *except) const
{
    const qreal start = measurement->spanStart();
    const qreal end = measurement->spanEnd();
    const bool vertical = measurement->isVertical();
    const Bucket cell = bucketOf(start, end);
    Chain *best = nullptr;
    for (qint64 i = -1; i <= 1; ++i) {
        for (qint64 j = -1; j <= 1; ++j) {
            const auto it = m_buckets.constFind(Bucket(cell.first + i, cell.second + j));
            if (it == m_buckets.constEnd())
                continue;
            for (Chain *chain : *it) {
                if (chain == except || chain->vertical != vertical)
                    continue;
                const bool within = chain->start - tolerance < start &&
                                    start < chain->start + tolerance &&
                                    chain->end - tolerance < end && end < chain->end + tolerance;
                if (within && (!best || keyOf(chain->head()) < keyOf(best->head())))
                    best = chain;
            }
        }
    }
    return best;
}

void MeasurementChains::join(Measurement *measurement)
{
    const bool vertical = measurement->isVertical();
    Chain *best = bestChainFor(measurement, nullptr);
    if (!best) {
        auto *chain = new Chain;
        chain->vertical = vertical;
        measurement->m_chainIndex = 0;
        chain->members.append(measurement);
        chain->first = measurement;
        m_chains.insert(chain);
        measurement->m_chain = chain;
        lead(chain);
        return;
    }
    Measurement *head = best->head();
    measurement->m_chainIndex = best->members.size();
    best->members.append(measurement);
    measurement->m_chain = best;
    if (keyOf(measurement) < keyOf(head))
        best->first = measurement;
    if (best->head() == measurement) {
        head->hide();
        lead(best);
    } else {
        measurement->hide();
        measurement->setExactPos(head->pos());
        measurement->m_stacked = head->m_stacked;
        measurement->m_stackedSide = head->m_stackedSide;
    }
}

void MeasurementChains::lead(Chain *chain)
{
    Measurement *head = chain->head();
    chain->start = head->spanStart();
    chain->end = head->spanEnd();
    // Most heads recalculate to the span they had: their chain stays where it is listed (the
    // order of a bucket's chains decides nothing).
    const Bucket bucket = bucketOf(chain->start, chain->end);
    if (!chain->bucketed || bucket != chain->bucket) {
        unbucket(chain);
        chain->bucket = bucket;
        m_buckets[chain->bucket].append(chain);
        chain->bucketed = true;
    }
    head->show();
    markSide(head->side());
}

void MeasurementChains::unbucket(Chain *chain)
{
    chain->bucketed = false;
    auto it = m_buckets.find(chain->bucket);
    if (it == m_buckets.end())
        return;
    it->removeOne(chain);
    if (it->isEmpty())
        m_buckets.erase(it);
}

Measurement *MeasurementChains::headOf(const Measurement *measurement) const
{
    const Chain *chain = measurement ? measurement->m_chain : nullptr;
    return chain ? chain->head() : nullptr;
}

QList<Measurement *> MeasurementChains::slavesOf(const Measurement *head) const
{
    const Chain *chain = head ? head->m_chain : nullptr;
    if (!chain || chain->head() != head)
        return {};
    QList<Measurement *> slaves;
    slaves.reserve(chain->members.size() - 1);
    for (Measurement *member : chain->members) {
        if (member != head)
            slaves.append(member);
    }
    std::sort(slaves.begin(), slaves.end(),
              [](const Measurement *a, const Measurement *b) { return keyOf(a) < keyOf(b); });
    return slaves;
}

void MeasurementChains::setSlaveSides(Measurement *head, bool alternative)
{
    for (Measurement *slave : slavesOf(head))
        slave->setTopBottom(alternative);
}

// --- lanes -----------------------------------------------------------------------------------

void MeasurementChains::setAskSceneForEveryLane(bool ask)
{
    askSceneForEveryLane = ask;
}

void MeasurementChains::markSide(int side)
{
    m_marked |= 1 << side;
    if (!m_restacking && !m_timer.isActive())
        m_timer.start();
}

void MeasurementChains::obstacleMoved(const QRectF &before, const QRectF &after, int ownSide)
{
    for (int side = Measurement::Below; side <= Measurement::Left; ++side) {
        const QRectF &band = m_bands[side];
        if (side == ownSide || band.isNull())
            continue;
        if ((!before.isNull() && band.intersects(before)) ||
            (!after.isNull() && band.intersects(after)))
            markSide(side);
    }
}

namespace {

// The scene picks its tree index's depth when it first places items in it: none while it holds
// none, and then every item moves for nothing.
bool treeBuilt(const QGraphicsScene *scene)
{
    return scene->itemIndexMethod() == QGraphicsScene::BspTreeIndex && scene->bspTreeDepth() != 0;
}

// Moving many items one by one costs the tree dearly where they crowd (each leaves a crowded
// cell of it): the tree lets go of every item at once instead, and is made again, as deep as
// the items then need, at the next lookup. Nothing may ask the scene while they move, or the
// tree is made again too soon: the lanes' band queries read the items themselves meanwhile.
constexpr qsizetype treeSpared = 256; // moves at once

void spareTreeFor(QGraphicsScene *scene, qsizetype moves)
{
    if (moves >= treeSpared && treeBuilt(scene))
        scene->setBspTreeDepth(0);
}

// What the scene's query for the band would list (the visible items whose bounding rectangles
// meet it), in no particular order, without making the scene's tree again.
QList<QGraphicsItem *> itemsMeeting(const QGraphicsScene *scene, const QRectF &band)
{
    if (treeBuilt(scene))
        return scene->items(band, Qt::IntersectsItemBoundingRect, Qt::SortOrder(-1));
    QList<QGraphicsItem *> found;
    for (QGraphicsItem *item : scene->items(Qt::SortOrder(-1))) {
        if (item->isVisible() && FrameIndex::sceneTestRect(item).intersects(band))
            found.append(item);
    }
    return found;
}

} // namespace

void MeasurementChains::restack()
{
    if (m_restacking)
        return;
    m_restacking = true;
    m_timer.stop();
    // Figures new to their sides (all of a window just measured) all move: the scene's index is
    // spared for the whole restack, its band queries reading the items in turn, rather than
    // built for one side's query and dropped for the next side's moves. Counted only while
    // there is a tree to spare, and no further than enough: each count reads a measurement.
    if (treeBuilt(m_window)) {
        qsizetype arriving = 0;
        for (int side = Measurement::Below; side <= Measurement::Left && arriving < treeSpared;
             ++side) {
            if (!(m_marked & (1 << side)))
                continue;
            for (const Measurement *m : std::as_const(m_lists[isVerticalSide(side)])) {
                arriving += m->side() == side && (!m->m_stacked || m->m_stackedSide != side);
                if (arriving >= treeSpared)
                    break;
            }
        }
        spareTreeFor(m_window, arriving);
    }
    // The lanes of one side stand around those of the others: a side is laid out again while
    // another's moved into its lanes, a few rounds at most.
    for (int round = 0; m_marked && round < 8; ++round) {
        for (int side = Measurement::Below; side <= Measurement::Left; ++side) {
            if (m_marked & (1 << side)) {
                m_marked &= ~(1 << side);
                restackSide(side);
            }
        }
    }
    m_restacking = false;
}

QList<Measurement *> MeasurementChains::headsOnSide(int side, QList<Chain *> *chains) const
{
    const bool vertical = isVerticalSide(side);
    QList<Measurement *> heads;
    heads.reserve(m_chains.size());
    chains->clear();
    for (Chain *chain : std::as_const(m_chains)) {
        Measurement *head = chain->head();
        if (chain->vertical != vertical || head->side() != side)
            continue;
        chains->append(chain);
        if (!head->isScheduledForDeletion())
            heads.append(head);
    }
    // In the order of their previous lanes, those new to the side last, so that the stale
    // position of one never pushes another outwards.
    const auto order = [side](const Measurement *m) {
        const bool placed = m->m_stacked && m->m_stackedSide == side;
        qreal outward = 0;
        if (placed) {
            switch (side) {
            case Measurement::Below:
                outward = m->pos().y();
                break;
            case Measurement::Above:
                outward = -m->pos().y();
                break;
            case Measurement::Right:
                outward = m->pos().x();
                break;
            default:
                outward = -m->pos().x();
                break;
            }
        }
        return std::make_tuple(placed ? 0 : 1, outward, m->spanStart());
    };
    // Each head's place in the order worked out once, not at every comparison; the name (a
    // read of each head's) is read only for heads whose places tie.
    std::vector<std::pair<decltype(order(nullptr)), Measurement *>> keyed;
    keyed.reserve(size_t(heads.size()));
    for (Measurement *head : std::as_const(heads))
        keyed.emplace_back(order(head), head);
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        if (a.first < b.first)
            return true;
        if (b.first < a.first)
            return false;
        return keyOf(a.second) < keyOf(b.second);
    });
    for (qsizetype i = 0; i < heads.size(); ++i)
        heads[i] = keyed[size_t(i)].second;
    return heads;
}

namespace {

// A lane number, kept within the lanes (and away from what an int cannot hold).
int laneWithin(qreal lane)
{
    if (!(lane > 0))
        return 0;
    if (lane >= maxLanes - 1)
        return maxLanes - 1;
    return int(lane);
}

} // namespace

void MeasurementChains::hold()
{
    ++m_holds;
}

bool MeasurementChains::defer(Measurement *measurement)
{
    if (m_holds == 0 || !measurement || measurement->m_released)
        return false;
    if (!m_deferredSet.contains(measurement)) {
        m_deferredSet.insert(measurement);
        m_deferred.append(measurement);
    }
    return true;
}

void MeasurementChains::letGo()
{
    if (m_holds == 0 || --m_holds > 0)
        return;
    const QList<QPointer<Measurement>> deferred = std::exchange(m_deferred, {});
    m_deferredSet.clear();
    // Where many measurements sit on one another (the slaves of a chain), each move would
    // cost the scene's index the whole crowd.
    spareTreeFor(m_window, deferred.size());
    for (const QPointer<Measurement> &measurement : deferred) {
        if (measurement && !measurement->m_released)
            measurement->calcPos();
    }
}

// The lanes of a side stack outwards from the frame, one text height and a gap apart. Each head,
// in turn, takes the first lane where nothing else stands: the other items there, and the heads
// of its side placed before it.
//
// Nothing else moves while a side is restacked, so its lanes are laid out first, against the
// items near them asked of the scene once and the places the heads take, and the heads and their
// slaves are moved after.
void MeasurementChains::restackSide(int side)
{
    ++m_round;
    const QRectF frame = m_window->frameRect();
    const bool vertical = isVerticalSide(side);
    const Qt::ItemSelectionMode mode =
        vertical ? Qt::IntersectsItemBoundingRect : Qt::IntersectsItemShape;
    QList<Chain *> chains;
    const QList<Measurement *> heads = headsOnSide(side, &chains);
    m_bands[side] = QRectF();
    if (heads.isEmpty())
        return;

    // Lane k starts at origin + outward * step * k across the side; a head is put `offset` from
    // the rectangle it was tried in.
    qreal origin = 0;
    qreal outward = 1;
    QPointF offset;
    switch (side) {
    case Measurement::Below:
        origin = frame.bottom() + 2;
        offset = QPointF(0, 1);
        break;
    case Measurement::Above:
        origin = frame.top() - 2;
        outward = -1;
        break;
    case Measurement::Right:
        origin = frame.right() + 1;
        offset = QPointF(1, 0);
        break;
    default:
        origin = frame.left() - 2;
        outward = -1;
        break;
    }
    const auto laneRect = [&](const Measurement *head, int lane) {
        const qreal step = 1.05 * head->textHeight() + 4;
        const qreal across = origin + outward * step * lane;
        const qreal along = head->spanPosition();
        return QRectF(vertical ? QPointF(across, along) : QPointF(along, across),
                      head->rect().size());
    };

    // The items near the lanes: all the scene has in the lanes of every head, but the
    // measurements of the side (the heads are tried against where they are put).
    QRectF band;
    std::vector<qreal> lengths; // along the side
    lengths.reserve(size_t(heads.size()));
    qreal nearestStep = 0;
    bool plain = !askSceneForEveryLane;
    for (const Measurement *head : heads) {
        band |= laneRect(head, 0) | laneRect(head, maxLanes - 1);
        const QSizeF size = head->rect().size();
        lengths.push_back(vertical ? size.height() : size.width());
        const qreal step = 1.05 * head->textHeight() + 4;
        nearestStep = nearestStep > 0 ? std::min(nearestStep, step) : step;
        plain = plain && !head->parentItem() && head->transform().isIdentity();
    }
    m_bands[side] = band;
    // Cells as long as a head of middle length: as long as the longest (a figure over the
    // whole frame) they would hold every head of a lane in one.
    const auto middle = lengths.begin() + std::ptrdiff_t(lengths.size() / 2);
    std::nth_element(lengths.begin(), middle, lengths.end());
    LaneGrid grid(vertical ? nearestStep : *middle, vertical ? *middle : nearestStep);
    for (QGraphicsItem *item : itemsMeeting(m_window, band)) {
        if (!item->isVisible())
            continue;
        if (auto *other = dynamic_cast<Measurement *>(item)) {
            if (other->side() == side)
                continue;
        }
        if (item->flags() & QGraphicsItem::ItemIgnoresTransformations)
            plain = false;
        grid.addTransformed(item);
    }

    QList<QPointF> places;
    places.reserve(heads.size());
    // The outline of the head put last in each lane: heads come in order along the side, so
    // where the next one crowds, that one stands in its way (a test of edges, not of paths).
    std::vector<QRectF> lastInLane;
    for (Measurement *head : heads) {
        QPointF place;
        int taken = maxLanes - 1;
        for (int lane = 0; lane < maxLanes; ++lane) {
            const QRectF test = laneRect(head, lane);
            place = test.topLeft() + offset;
            if (!plain) {
                if (laneIsFree(head, side, test)) {
                    taken = lane;
                    break;
                }
                continue;
            }
            if (size_t(lane) < lastInLane.size() && !lastInLane[size_t(lane)].isNull() &&
                test.intersects(lastInLane[size_t(lane)]) &&
                (mode != Qt::IntersectsItemShape ||
                 LaneGrid::edgesCross(test, lastInLane[size_t(lane)])))
                continue;
            if (!grid.meets(test, mode)) {
                taken = lane;
                break;
            }
        }
        if (!plain) {
            // Tried against the scene itself: it must stand where it goes.
            head->setExactPos(place);
            head->m_restackRound = m_round;
        } else if (head->isVisible()) {
            grid.add(head, place);
            // A head taller than the step between lanes stands in its neighbours' way too.
            const qreal step = 1.05 * head->textHeight() + 4;
            const QSizeF size = head->rect().size();
            const int reach =
                laneWithin(std::ceil((vertical ? size.width() : size.height()) / step));
            const int last = std::min(maxLanes - 1, taken + reach);
            if (lastInLane.size() <= size_t(last))
                lastInLane.resize(size_t(last) + 1);
            for (int lane = std::max(0, taken - reach); lane <= last; ++lane)
                lastInLane[size_t(lane)] = grid.outlineOfLast();
        }
        places.append(place);
    }

    // Counted only where the index is kept: while it is spared the count decides nothing.
    qsizetype moves = 0;
    const bool indexed = treeBuilt(m_window);
    for (qsizetype i = 0; indexed && i < heads.size(); ++i) {
        if (heads.at(i)->pos() != places.at(i))
            ++moves;
        // Slaves take their head's place: those already there do not move.
        if (const Chain *chain = heads.at(i)->m_chain) {
            for (const Measurement *member : std::as_const(chain->members))
                moves += member != heads.at(i) && member->pos() != places.at(i);
        }
    }
    spareTreeFor(m_window, moves);
    for (qsizetype i = 0; i < heads.size(); ++i) {
        Measurement *head = heads.at(i);
        head->setExactPos(places.at(i));
        head->m_stacked = true;
        head->m_stackedSide = Measurement::Side(side);
        head->m_restackRound = m_round;
    }
    placeSlaves(chains);
}

void MeasurementChains::placeSlaves(const QList<Chain *> &chains)
{
    // A slave takes its head's place.
    for (const Chain *chain : chains) {
        Measurement *head = chain->head();
        for (Measurement *member : std::as_const(chain->members)) {
            if (member == head)
                continue;
            member->setExactPos(head->pos());
            member->m_stacked = head->m_stacked;
            member->m_stackedSide = head->m_stackedSide;
        }
    }
}

bool MeasurementChains::laneIsFree(const Measurement *measurement, int side,
                                   const QRectF &rect) const
{
    const Qt::ItemSelectionMode mode =
        isVerticalSide(side) ? Qt::IntersectsItemBoundingRect : Qt::IntersectsItemShape;
    for (QGraphicsItem *item : m_window->items(rect, mode)) {
        if (item == measurement || !item->isVisible())
            continue;
        // Of this side's measurements only those already placed in this restack count: the
        // others still stand where an older layout put them.
        if (auto *other = dynamic_cast<Measurement *>(item)) {
            if (other->side() == side && other->m_restackRound != m_round)
                continue;
        }
        return false;
    }
    return true;
}
