#include "scene/FrameIndex.h"

#include "scene/FrameItem.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// A power of two: a coordinate's cell is then exact. Of the order of a bay, so that a lookup
// reads a few cells before it meets its neighbour.
constexpr double cellSize = 512;
// Cells beyond this on either axis, or an item over more cells than this, are not kept.
constexpr double cellLimit = 1 << 30;
constexpr qint64 cellCountLimit = qint64(1) << 22;
// An item over more cells than this is read by every lookup instead of being listed in each.
constexpr qint64 wideCells = 64;
// A cell with more entries than this is kept in order of their edges (and no longer below half).
constexpr qsizetype crowded = 32;
// The grid's largest number of cells; cells beyond it go to a hash.
constexpr qint64 gridCellLimit = qint64(1) << 16;

} // namespace

FrameIndex::FrameIndex() = default;
FrameIndex::~FrameIndex() = default;

QRectF FrameIndex::sceneTestRect(const QGraphicsItem *item)
{
    QRectF r = item->boundingRect();
    if (!r.width())
        r.adjust(-0.00001, 0, 0.00001, 0);
    if (!r.height())
        r.adjust(0, -0.00001, 0, 0.00001);
    const QTransform t = item->sceneTransform();
    if (t.type() <= QTransform::TxTranslate)
        return r.translated(t.dx(), t.dy());
    return t.mapRect(r);
}

quint64 FrameIndex::cellKey(qint64 column, qint64 row)
{
    return (quint64(quint32(qint32(column))) << 32) | quint32(qint32(row));
}

bool FrameIndex::cellsOf(const QRectF &box, Cells *cells)
{
    const double edges[4] = {box.left(), box.top(), box.right(), box.bottom()};
    qint64 c[4];
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(edges[i]))
            return false;
        const double v = std::floor(edges[i] / cellSize);
        if (v < -cellLimit || v > cellLimit)
            return false;
        c[i] = qint64(v);
    }
    if ((c[2] - c[0] + 1) * (c[3] - c[1] + 1) > cellCountLimit)
        return false;
    *cells = {c[0], c[2], c[1], c[3]};
    return true;
}

void FrameIndex::link(Entry *entry)
{
    const Cells &c = entry->cells;
    entry->wide = (c.right - c.left + 1) * (c.bottom - c.top + 1) > wideCells;
    if (entry->wide) {
        m_wide.push_back(entry);
        return;
    }
    growGrid(c);
    for (qint64 column = c.left; column <= c.right; ++column) {
        for (qint64 row = c.top; row <= c.bottom; ++row) {
            const quint64 key = cellKey(column, row);
            CellList *list = gridCell(column, row);
            if (!list) {
                const auto [it, added] = m_cells.try_emplace(key);
                list = &it->second;
                if (!added && list->empty())
                    --m_emptyCells; // an emptied cell in use again
            }
            list->push_back(entry);
            sortedAdd(key, *list, entry);
        }
    }
}

FrameIndex::CellList *FrameIndex::gridCell(qint64 column, qint64 row)
{
    if (column < m_grid.left || column > m_grid.right || row < m_grid.top || row > m_grid.bottom)
        return nullptr;
    const qint64 columns = m_grid.right - m_grid.left + 1;
    return &m_gridCells[size_t((row - m_grid.top) * columns + (column - m_grid.left))];
}

const FrameIndex::CellList *FrameIndex::gridCell(qint64 column, qint64 row) const
{
    return const_cast<FrameIndex *>(this)->gridCell(column, row);
}

void FrameIndex::growGrid(const Cells &cells)
{
    const bool empty = m_grid.right < m_grid.left;
    if (!empty && cells.left >= m_grid.left && cells.right <= m_grid.right &&
        cells.top >= m_grid.top && cells.bottom <= m_grid.bottom)
        return;
    Cells next = cells;
    if (!empty) {
        // Grown by half again on a side it grows on, so that a frame read item by item does
        // not copy the grid at every bay.
        const qint64 columns = m_grid.right - m_grid.left + 1;
        const qint64 rows = m_grid.bottom - m_grid.top + 1;
        next.left = std::min(m_grid.left, cells.left);
        next.right = std::max(m_grid.right, cells.right);
        next.top = std::min(m_grid.top, cells.top);
        next.bottom = std::max(m_grid.bottom, cells.bottom);
        if (next.left < m_grid.left)
            next.left -= std::max<qint64>(columns / 2, 1);
        if (next.right > m_grid.right)
            next.right += std::max<qint64>(columns / 2, 1);
        if (next.top < m_grid.top)
            next.top -= std::max<qint64>(rows / 2, 1);
        if (next.bottom > m_grid.bottom)
            next.bottom += std::max<qint64>(rows / 2, 1);
    }
    const auto tooLarge = [](const Cells &c) {
        const qint64 columns = c.right - c.left + 1;
        const qint64 rows = c.bottom - c.top + 1;
        return columns > gridCellLimit || rows > gridCellLimit || columns * rows > gridCellLimit;
    };
    if (tooLarge(next) && !empty) {
        next = {std::min(m_grid.left, cells.left), std::max(m_grid.right, cells.right),
                std::min(m_grid.top, cells.top), std::max(m_grid.bottom, cells.bottom)};
    }
    if (tooLarge(next))
        return;
    const qint64 columns = next.right - next.left + 1;
    const qint64 rows = next.bottom - next.top + 1;
    std::vector<CellList> grown(size_t(columns * rows));
    const auto at = [&](qint64 column, qint64 row) -> CellList & {
        return grown[size_t((row - next.top) * columns + (column - next.left))];
    };
    if (!empty) {
        for (qint64 row = m_grid.top; row <= m_grid.bottom; ++row) {
            for (qint64 column = m_grid.left; column <= m_grid.right; ++column)
                at(column, row) = std::move(*gridCell(column, row));
        }
    }
    // The hash's cells the grid now covers move into it.
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        const qint64 column = qint32(quint32(it->first >> 32));
        const qint64 row = qint32(quint32(it->first));
        if (column < next.left || column > next.right || row < next.top || row > next.bottom) {
            ++it;
            continue;
        }
        if (it->second.empty())
            --m_emptyCells;
        at(column, row) = std::move(it->second);
        it = m_cells.erase(it);
    }
    m_grid = next;
    m_gridCells = std::move(grown);
}

void FrameIndex::unlink(Entry *entry)
{
    if (entry->wide) {
        const auto at = std::find(m_wide.begin(), m_wide.end(), entry);
        if (at != m_wide.end()) {
            *at = m_wide.back();
            m_wide.pop_back();
        }
        return;
    }
    const Cells &c = entry->cells;
    for (qint64 column = c.left; column <= c.right; ++column) {
        for (qint64 row = c.top; row <= c.bottom; ++row) {
            const quint64 key = cellKey(column, row);
            CellList *list = gridCell(column, row);
            const bool inGrid = list != nullptr;
            if (!inGrid) {
                const auto it = m_cells.find(key);
                if (it == m_cells.end())
                    continue;
                list = &it->second;
            }
            const auto at = std::find(list->begin(), list->end(), entry);
            if (at != list->end()) {
                *at = list->back();
                list->pop_back();
                sortedRemove(key, *list, entry);
            }
            if (!inGrid && list->empty())
                ++m_emptyCells;
        }
    }
    // Cells an item left are kept for the next that comes, not without end.
    if (m_emptyCells > 1024 && m_emptyCells > int(m_cells.size() / 2)) {
        for (auto it = m_cells.begin(); it != m_cells.end();)
            it = it->second.empty() ? m_cells.erase(it) : std::next(it);
        // (a cell in order has entries: it stays)
        m_emptyCells = 0;
    }
}

double FrameIndex::sortKey(const Entry *entry, int side)
{
    switch (side) {
    case 0:
        return entry->left;
    case 1:
        return -entry->right;
    case 2:
        return entry->top;
    default:
        return -entry->bottom;
    }
}

void FrameIndex::sortedAdd(quint64 key, const CellList &list, Entry *entry)
{
    // A cell keeps its order from when it passes `crowded` entries until it falls to half of
    // that: whatever comes or moves in between goes into it, or lookups there miss it.
    auto it = m_sorted.find(key);
    const bool added = it == m_sorted.end();
    if (added) {
        if (list.size() <= crowded)
            return;
        it = m_sorted.try_emplace(key).first;
    } else if (!entry->member) {
        return;
    }
    for (int side = 0; side < 4; ++side) {
        std::vector<Entry *> &order = it->second.order[side];
        const auto before = [side](const Entry *a, const Entry *b) {
            return sortKey(a, side) < sortKey(b, side);
        };
        if (added) {
            for (Entry *e : list) {
                if (e->member)
                    order.push_back(e);
            }
            std::stable_sort(order.begin(), order.end(), before);
        } else {
            order.insert(std::upper_bound(order.begin(), order.end(), entry, before), entry);
        }
    }
}

void FrameIndex::sortedRemove(quint64 key, const CellList &list, Entry *entry)
{
    const auto it = m_sorted.find(key);
    if (it == m_sorted.end())
        return;
    if (list.size() <= crowded / 2) {
        m_sorted.erase(it);
        return;
    }
    // By the entry itself: its box may already be the one it is about to take.
    for (std::vector<Entry *> &order : it->second.order) {
        const auto at = std::find(order.begin(), order.end(), entry);
        if (at != order.end())
            order.erase(at);
    }
}

const FrameIndex::CellList *FrameIndex::cell(qint64 column, qint64 row) const
{
    if (const CellList *list = gridCell(column, row))
        return list;
    const auto it = m_cells.find(cellKey(column, row));
    return it == m_cells.end() ? nullptr : &it->second;
}

void FrameIndex::place(FrameItem *item)
{
    Entry *entry = item->m_indexEntry;
    if (!entry) {
        if (m_free.empty()) {
            if (m_pool.empty() || m_poolUsed == m_poolChunk) {
                // Chunks twice as large each time, so that a small window keeps a few
                // entries and a large one its entries in a few long runs.
                m_poolChunk = m_pool.empty() ? 16 : std::min<size_t>(m_poolChunk * 2, 1024);
                m_pool.push_back(std::make_unique<Entry[]>(m_poolChunk));
                m_poolUsed = 0;
            }
            entry = &m_pool.back()[m_poolUsed++];
        } else {
            entry = m_free.back();
            m_free.pop_back();
            *entry = Entry();
        }
        entry->item = item;
        entry->order = m_nextOrder++;
        ++m_entryCount;
        ++m_unplaced; // until it has cells
        item->m_indexEntry = entry;
    }
    if (!entry->moved) {
        entry->moved = true;
        m_moved.push_back(entry);
    }
    // Items that went before a lookup came stay listed: not without end.
    if (m_moved.size() > 2 * m_entryCount + 64)
        settle();
}

void FrameIndex::settle()
{
    for (Entry *entry : m_moved) {
        if (entry->item)
            settle(entry);
        else
            m_free.push_back(entry); // its item went while listed here
    }
    m_moved.clear();
}

void FrameIndex::settle(Entry *entry)
{
    entry->moved = false;
    const FrameItem *item = entry->item;
    const bool member = item->data(0).toString() == QLatin1String("MVObject");
    const bool retagged = member != entry->member;
    entry->member = member;
    const QRectF test = sceneTestRect(item);
    const double left = item->left();
    const double right = item->right();
    const double top = item->top();
    const double bottom = item->bottom();
    entry->left = std::min({test.left(), left, right});
    entry->right = std::max({test.right(), left, right});
    entry->top = std::min({test.top(), top, bottom});
    entry->bottom = std::max({test.bottom(), top, bottom});
    // A NaN edge must not pass for a box: min and max would drop it.
    for (double v :
         {left, right, top, bottom, test.left(), test.top(), test.width(), test.height()}) {
        if (!std::isfinite(v))
            entry->left = qQNaN();
    }
    Cells cells;
    const bool fits = cellsOf(
        QRectF(QPointF(entry->left, entry->top), QPointF(entry->right, entry->bottom)), &cells);
    if (entry->placed && fits && cells == entry->cells && !retagged) {
        // The same cells, perhaps another box: where a cell keeps its order, take it there anew.
        if (!m_sorted.empty() && !entry->wide) {
            for (qint64 column = cells.left; column <= cells.right; ++column) {
                for (qint64 row = cells.top; row <= cells.bottom; ++row) {
                    const quint64 key = cellKey(column, row);
                    const auto it = m_sorted.find(key);
                    if (it == m_sorted.end())
                        continue;
                    const CellList &list = *cell(column, row);
                    sortedRemove(key, list, entry);
                    sortedAdd(key, list, entry);
                }
            }
        }
        return;
    }
    if (entry->placed) {
        unlink(entry);
        entry->placed = false;
        ++m_unplaced;
    }
    if (fits) {
        entry->cells = cells;
        link(entry);
        entry->placed = true;
        --m_unplaced;
    }
}

void FrameIndex::remove(FrameItem *item)
{
    Entry *entry = item->m_indexEntry;
    if (!entry)
        return;
    item->m_indexEntry = nullptr;
    if (entry->placed)
        unlink(entry);
    else
        --m_unplaced;
    --m_entryCount;
    entry->item = nullptr;
    // One still listed as moved is taken back when the list is read.
    if (!entry->moved)
        m_free.push_back(entry);
}

bool FrameIndex::near(const QRectF &rect, double margin, const FrameItem *except,
                      QList<FrameItem *> *found)
{
    settle();
    if (m_unplaced > 0)
        return false;
    const QRectF r = rect.normalized().adjusted(-margin, -margin, margin, margin);
    Cells span;
    if (!cellsOf(r, &span))
        return false;
    const quint64 visit = ++m_visit;
    QList<FrameItem *> list;
    const auto consider = [&](Entry *entry) {
        if (entry->visit == visit)
            return;
        entry->visit = visit;
        if (entry->item == except || entry->right < r.left() || entry->left > r.right() ||
            entry->bottom < r.top() || entry->top > r.bottom())
            return;
        list.append(entry->item);
    };
    for (Entry *entry : m_wide)
        consider(entry);
    for (qint64 column = span.left; column <= span.right; ++column) {
        for (qint64 row = span.top; row <= span.bottom; ++row) {
            if (const CellList *entries = cell(column, row)) {
                for (Entry *entry : *entries)
                    consider(entry);
            }
        }
    }
    *found = list;
    return true;
}

bool FrameIndex::stacksAbove(const FrameItem *a, const FrameItem *b) const
{
    const qreal za = a->zValue();
    const qreal zb = b->zValue();
    if (za != zb)
        return za > zb;
    if (!a->m_indexEntry || !b->m_indexEntry)
        return false;
    return a->m_indexEntry->order > b->m_indexEntry->order;
}

double FrameIndex::nearEdge(char direction, const FrameItem *item)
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

bool FrameIndex::isCandidate(const Entry &entry, const QRectF &band, const QRectF &normalized,
                             const QGraphicsItem *asker, const QList<int> &types)
{
    if (entry.right < normalized.left() || entry.left > normalized.right() ||
        entry.bottom < normalized.top() || entry.top > normalized.bottom())
        return false;
    // Settling reads the tag again, and only a member's own making tags it "MVObject": an entry
    // settled untagged is none, and its item need not be read (a measurement beside every
    // member).
    if (!entry.member)
        return false;
    // The type first: it turns most neighbours away with one read of the item, where the
    // other tests each read memory of its own (a large window's items are far apart).
    const FrameItem *item = entry.item;
    if (item == asker || !types.contains(item->type()))
        return false;
    if (item->isScheduledForDeletion() || !item->isVisible() || item->effectiveOpacity() < 0.001)
        return false;
    if (item->data(0).toString() != QLatin1String("MVObject"))
        return false;
    return band.intersects(sceneTestRect(item));
}

bool FrameIndex::boxBeaten(char direction, const Entry &entry, double best)
{
    switch (direction) {
    case 'd':
        return entry.top > best;
    case 'u':
        return entry.bottom < best;
    case 'l':
        return entry.right < best;
    default:
        return entry.left > best;
    }
}

bool FrameIndex::closest(QChar direction, const QRectF &band, const QGraphicsItem *asker,
                         const QList<int> &types, FrameItem **found)
{
    settle();
    if (m_unplaced > 0)
        return false;
    const char d = char(direction.toLower().unicode());
    if (d != 'd' && d != 'u' && d != 'l' && d != 'r')
        return false;
    const QRectF b = band.normalized();
    Cells span;
    if (!cellsOf(b, &span))
        return false;
    const bool vertical = d == 'd' || d == 'u';
    const bool nearestIsLowest = d == 'd' || d == 'r'; // the smallest edge is the nearest
    const qint64 first =
        vertical ? (d == 'd' ? span.top : span.bottom) : (d == 'r' ? span.left : span.right);
    const qint64 last =
        vertical ? (d == 'd' ? span.bottom : span.top) : (d == 'r' ? span.right : span.left);
    const qint64 step = first <= last ? 1 : -1;
    const qint64 acrossFirst = vertical ? span.left : span.top;
    const qint64 acrossLast = vertical ? span.right : span.bottom;

    const quint64 visit = ++m_visit;
    const Entry *choice = nullptr;
    double best = 0;
    qreal choiceZ = 0;
    const auto consider = [&](Entry *entry) {
        if (entry->visit == visit)
            return;
        entry->visit = visit;
        // Its box reaches at least as near as its edge: one whose box is beaten already is not
        // read (the choice only gets nearer).
        if (choice && boxBeaten(d, *entry, best))
            return;
        if (!isCandidate(*entry, band, b, asker, types))
            return;
        const double edge = nearEdge(d, entry->item);
        const qreal z = entry->item->zValue();
        bool take = true;
        if (choice && edge == best) // the one lowest in the stacking order
            take = z < choiceZ || (z == choiceZ && entry->order < choice->order);
        else if (choice)
            take = nearestIsLowest ? edge < best : edge > best;
        if (take) {
            choice = entry;
            best = edge;
            choiceZ = z;
        }
    };

    // A crowded cell is read nearest edge first, its members alone (the others are never
    // chosen), and no further than one that cannot beat the choice: an item's box reaches at
    // least as near as its edge.
    const int side = d == 'r' ? 0 : d == 'l' ? 1 : d == 'd' ? 2 : 3;

    for (Entry *entry : m_wide)
        consider(entry);
    for (qint64 line = first;; line += step) {
        for (qint64 across = acrossFirst; across <= acrossLast; ++across) {
            const quint64 key = vertical ? cellKey(across, line) : cellKey(line, across);
            const auto sorted = m_sorted.empty() ? m_sorted.end() : m_sorted.find(key);
            if (sorted != m_sorted.end()) {
                for (Entry *entry : sorted->second.order[side]) {
                    // Against the choice as it is now: one taken in this cell moves the limit,
                    // and one that ties with it may still win.
                    if (choice && sortKey(entry, side) > (side % 2 == 0 ? best : -best))
                        break;
                    consider(entry);
                }
                continue;
            }
            const CellList *list = vertical ? cell(across, line) : cell(line, across);
            if (!list)
                continue;
            for (Entry *entry : *list)
                consider(entry);
        }
        // Items of the lines not read yet have every edge beyond this line's far side.
        if (choice) {
            if (nearestIsLowest && best < double(line + 1) * cellSize)
                break;
            if (!nearestIsLowest && best >= double(line) * cellSize)
                break;
        }
        if (line == last)
            break;
    }
    *found = choice ? choice->item : nullptr;
    return true;
}
