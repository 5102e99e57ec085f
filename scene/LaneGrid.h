#pragma once

#include <QHash>
#include <QPainterPath>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QVarLengthArray>

#include <vector>

class QGraphicsItem;

// What a lane is tried against: the items the scene's own query over the lane's rectangle
// would give (those near the side that stay where they are while it is restacked, and the heads
// placed before), each tested as the scene's index and QGraphicsItem::collidesWithPath test it.
// The items are kept in cells of the side's lanes, so trying a lane reads its neighbours alone.
class LaneGrid
{
public:
    LaneGrid(qreal cellWidth, qreal cellHeight);

    // An item that stands at `offset` from the scene's origin (no other transform); its
    // outline, when it is an upright rectangle, is what `outlineOfLast` gives.
    void add(const QGraphicsItem *item, QPointF offset);
    QRectF outlineOfLast() const { return m_lastOutline; }
    // An item with a transform of its own, tested through it.
    void addTransformed(const QGraphicsItem *item);

    // Whether anything kept meets `rect` as the scene's query in `mode` would find it.
    bool meets(const QRectF &rect, Qt::ItemSelectionMode mode);

    // Whether an edge of one upright rectangle crosses an edge of the other, each strictly
    // inside the other's length.
    static bool edgesCross(const QRectF &a, const QRectF &b);

private:
    struct Entry
    {
        const QGraphicsItem *item;
        QPointF offset;
        QRectF indexRect;
        QPainterPath shape = {}; // made the first time it is needed
        bool shapeMade = false;
        quint64 visit = 0;
        bool transformed = false;
        QRectF outline = {}; // a rectangle the item's outline runs round, where it is one
    };
    struct Cells
    {
        qint64 left, top, right, bottom;
    };
    // Cells an item or a lane covers; false when there would be too many to list.
    bool cellsOf(const QRectF &rect, Cells *cells) const;
    void addEntry(Entry entry);
    static bool collides(Entry &entry, const QRectF &rect, Qt::ItemSelectionMode mode);

    qreal m_width;
    qreal m_height;
    std::vector<Entry> m_entries;
    std::vector<size_t> m_large;
    // A cell lists a few: kept in the cell itself, not in a block of its own to be grown.
    QHash<QPair<qint64, qint64>, QVarLengthArray<size_t, 4>> m_cells;
    quint64 m_visit = 0;
    QRectF m_lastOutline;
};
