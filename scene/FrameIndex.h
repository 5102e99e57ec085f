#pragma once

#include <QList>
#include <QRectF>
#include <QVarLengthArray>

#include <memory>
#include <unordered_map>
#include <vector>

class FrameItem;
class QChar;
class QGraphicsItem;

// A window's frame items by where they stand, so that a neighbour lookup reads the items near
// its asker instead of every item of a band across the frame. Square cells of a fixed size each
// list the items whose box touches them; the box of an item is its bounding rectangle as the
// scene tests it, widened to its edges (left(), right(), top(), bottom()), which the lookups
// compare. Items over many cells (a head or sill across the whole frame) are kept in a list
// of their own, which every lookup reads. Items are added and moved by FrameItem (scene
// changes, moves, setRect) and dropped when they go.
class FrameIndex
{
    struct Cells
    {
        qint64 left = 0;
        qint64 right = -1;
        qint64 top = 0;
        qint64 bottom = -1;
        bool operator==(const Cells &o) const
        {
            return left == o.left && right == o.right && top == o.top && bottom == o.bottom;
        }
    };

public:
    // An item's place in the index: each item keeps its own, so that a move finds it at once.
    struct Entry
    {
        FrameItem *item = nullptr; // null once the item went
        quint64 order = 0; // when the item entered the scene: the scene stacks equal z by it
        // The box: the bounding rectangle as the scene tests it, widened to the edges.
        double left = 0;
        double top = 0;
        double right = 0;
        double bottom = 0;
        Cells cells;
        bool placed = false; // in the cells of `cells`, or among the wide ones
        bool wide = false;   // over too many cells: in m_wide, read by every lookup
        bool moved = false;  // listed in m_moved
        bool member = false; // tagged "MVObject": one closest() may choose
        quint64 visit = 0;
    };

    FrameIndex();
    ~FrameIndex();
    FrameIndex(const FrameIndex &) = delete;
    FrameIndex &operator=(const FrameIndex &) = delete;

    // Adds the item, or places it anew after a change of geometry. The cells follow at the next
    // lookup: an item moves many times in a rebuild between two lookups.
    void place(FrameItem *item);
    void remove(FrameItem *item);

    // What Window::closestInDirection chooses among the live items tagged "MVObject" of one of
    // `types` (the asker left out) that the scene lists for `band`: the nearest edge in the
    // direction ('d', 'u', 'l' or 'r', either case), equal edges going to the item the scene
    // lists last, the lowest in the stacking order. False, and `found` untouched, when the
    // index cannot tell (an item or the band beyond the cells): the caller asks the scene.
    bool closest(QChar direction, const QRectF &band, const QGraphicsItem *asker,
                 const QList<int> &types, FrameItem **found);

    // The items other than `except` whose boxes meet `rect` widened by `margin` on every side,
    // in no particular order. False, and `found` untouched, when the index cannot tell.
    bool near(const QRectF &rect, double margin, const FrameItem *except,
              QList<FrameItem *> *found);

    // True when `a` stands above `b` in the scene's stacking order (both top-level items in
    // the scene): the higher z, else the one added later.
    bool stacksAbove(const FrameItem *a, const FrameItem *b) const;

    // The rectangle in which the scene finds the item (bounding rectangle, a zero width or
    // height widened as the scene widens it, in scene coordinates).
    static QRectF sceneTestRect(const QGraphicsItem *item);

private:
    static bool cellsOf(const QRectF &box, Cells *cells);
    static quint64 cellKey(qint64 column, qint64 row);
    void settle();
    void settle(Entry *entry);
    void link(Entry *entry);
    void unlink(Entry *entry);
    // A cell's entries: a cell holds a few, kept in the cell itself.
    using CellList = QVarLengthArray<Entry *, 4>;
    const CellList *cell(qint64 column, qint64 row) const;
    // The cell's list in the grid, or null when the cell is beyond it.
    CellList *gridCell(qint64 column, qint64 row);
    const CellList *gridCell(qint64 column, qint64 row) const;
    // Widens the grid to take `cells` in, unless it would grow too large.
    void growGrid(const Cells &cells);
    // The edge of `item` nearest to one looking in `direction` ('d', 'u', 'l' or 'r').
    static double nearEdge(char direction, const FrameItem *item);
    // Whether the entry's box, and so its item's near edge, lies beyond `best` for one looking
    // in `direction`: its item can neither beat nor tie it.
    static bool boxBeaten(char direction, const Entry &entry, double best);
    // Whether closest() may choose the entry's item for `band` (`normalized` is the band
    // normalized): live, shown, tagged "MVObject", of one of `types`, the scene finding it there.
    static bool isCandidate(const Entry &entry, const QRectF &band, const QRectF &normalized,
                            const QGraphicsItem *asker, const QList<int> &types);

    // A crowded cell's members (items over one another, as in a damaged file) in the order a
    // lookup from each side reads them, the box edge nearest that side first, so that it stops
    // at the first that cannot beat its choice. Kept in order as entries come and go.
    struct Sorted
    {
        std::vector<Entry *> order[4]; // for 'r', 'l', 'd', 'u'
    };
    static double sortKey(const Entry *entry, int side);
    void sortedAdd(quint64 key, const CellList &list, Entry *entry);
    void sortedRemove(quint64 key, const CellList &list, Entry *entry);

    // The entries side by side, in the order their items came, so that the entries of a cell
    // are near one another in memory; an item's entry stays where it is while the item is in.
    std::vector<std::unique_ptr<Entry[]>> m_pool;
    size_t m_poolChunk = 0;      // the entries of the last chunk
    size_t m_poolUsed = 0;       // of them taken
    std::vector<Entry *> m_free; // entries of items gone, to be taken again
    size_t m_entryCount = 0;
    std::unordered_map<quint64, Sorted> m_sorted;
    // The cells of the frame's area in one column-by-row array: a lookup reads neighbouring
    // cells, which in a hash would each be a cache miss of their own. Cells beyond the grid
    // (a stray item far off) are in m_cells.
    Cells m_grid;
    std::vector<CellList> m_gridCells; // row by row
    std::unordered_map<quint64, CellList> m_cells;
    int m_emptyCells = 0; // of m_cells: kept for the items that come back, until there are many
    std::vector<Entry *> m_moved; // entries whose cells are not settled yet
    std::vector<Entry *> m_wide;  // the few that span the frame: heads, sills
    int m_unplaced = 0; // entries no cell can hold: lookups go to the scene while there are any
    quint64 m_nextOrder = 0;
    quint64 m_visit = 0;
};
