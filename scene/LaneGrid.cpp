#include "scene/LaneGrid.h"

#include <QGraphicsItem>
#include <QGraphicsPolygonItem>

#include <algorithm>
#include <cmath>

namespace {

// The rectangle the scene's index tests an item by: its bounding rectangle, a line given a hair
// of width (as the index does), in scene coordinates once mapped.
QRectF hairRect(QRectF rect)
{
    if (!rect.width())
        rect.adjust(qreal(-0.00001), 0, qreal(0.00001), 0);
    if (!rect.height())
        rect.adjust(0, qreal(-0.00001), 0, qreal(0.00001));
    return rect;
}

// A cell number for a coordinate, kept where a qint64 holds it.
qint64 cellOf(qreal value, qreal size)
{
    constexpr qreal limit = 1e15;
    const qreal cell = std::floor(value / size);
    if (!(cell > -limit)) // NaN too
        return qint64(-limit);
    return qint64(std::min(cell, limit));
}

// Whether a polygon is an upright rectangle (four corners, closed or not).
bool isRectangle(const QPolygonF &polygon)
{
    const qsizetype n = polygon.size();
    if (n != 4 && !(n == 5 && polygon.first() == polygon.last()))
        return false;
    for (int i = 0; i < 4; ++i) {
        const QPointF a = polygon.at(i);
        const QPointF b = polygon.at((i + 1) % 4);
        if (a.x() != b.x() && a.y() != b.y())
            return false;
    }
    const QRectF bounds = polygon.boundingRect();
    return bounds.width() > 0 && bounds.height() > 0;
}

} // namespace

LaneGrid::LaneGrid(qreal cellWidth, qreal cellHeight)
    : m_width(std::max<qreal>(cellWidth, 1))
    , m_height(std::max<qreal>(cellHeight, 1))
{
}

bool LaneGrid::edgesCross(const QRectF &a, const QRectF &b)
{
    const auto inside = [](qreal v, qreal from, qreal to) { return from < v && v < to; };
    const auto verticalsCross = [&](const QRectF &v, const QRectF &h) {
        for (qreal x : {v.left(), v.right()}) {
            if (!inside(x, h.left(), h.right()))
                continue;
            for (qreal y : {h.top(), h.bottom()}) {
                if (inside(y, v.top(), v.bottom()))
                    return true;
            }
        }
        return false;
    };
    return verticalsCross(a, b) || verticalsCross(b, a);
}

void LaneGrid::add(const QGraphicsItem *item, QPointF offset)
{
    Entry entry{item, offset, hairRect(item->boundingRect()).translated(offset)};
    if (const auto *polygon = dynamic_cast<const QGraphicsPolygonItem *>(item)) {
        const QPolygonF outline = polygon->polygon();
        if (isRectangle(outline))
            entry.outline = outline.boundingRect().translated(offset);
    }
    m_lastOutline = entry.outline;
    addEntry(std::move(entry));
}

void LaneGrid::addTransformed(const QGraphicsItem *item)
{
    Entry entry{item, QPointF(), item->sceneTransform().mapRect(hairRect(item->boundingRect()))};
    entry.transformed = true;
    addEntry(std::move(entry));
}

bool LaneGrid::meets(const QRectF &rect, Qt::ItemSelectionMode mode)
{
    const quint64 visit = ++m_visit;
    const auto hit = [&](size_t index) {
        Entry &entry = m_entries[index];
        if (entry.visit == visit)
            return false;
        entry.visit = visit;
        return collides(entry, rect, mode);
    };
    for (size_t index : m_large) {
        if (hit(index))
            return true;
    }
    Cells cells;
    if (!cellsOf(rect, &cells)) {
        for (size_t index = 0; index < m_entries.size(); ++index) {
            if (hit(index))
                return true;
        }
        return false;
    }
    for (qint64 x = cells.left; x <= cells.right; ++x) {
        for (qint64 y = cells.top; y <= cells.bottom; ++y) {
            const auto it = m_cells.constFind({x, y});
            if (it == m_cells.constEnd())
                continue;
            for (size_t index : *it) {
                if (hit(index))
                    return true;
            }
        }
    }
    return false;
}

bool LaneGrid::cellsOf(const QRectF &rect, Cells *cells) const
{
    *cells = {cellOf(rect.left(), m_width), cellOf(rect.top(), m_height),
              cellOf(rect.right(), m_width), cellOf(rect.bottom(), m_height)};
    return cells->right - cells->left < 8 && cells->bottom - cells->top < 8;
}

void LaneGrid::addEntry(Entry entry)
{
    const size_t index = m_entries.size();
    Cells cells;
    const bool listed = cellsOf(entry.indexRect, &cells);
    m_entries.push_back(std::move(entry));
    if (!listed) {
        m_large.push_back(index);
        return;
    }
    for (qint64 x = cells.left; x <= cells.right; ++x) {
        for (qint64 y = cells.top; y <= cells.bottom; ++y)
            m_cells[{x, y}].push_back(index);
    }
}

bool LaneGrid::collides(Entry &entry, const QRectF &rect, Qt::ItemSelectionMode mode)
{
    if (!rect.intersects(entry.indexRect))
        return false;
    if (mode != Qt::IntersectsItemShape)
        return true;
    // Where an edge of the rectangle crosses an edge of the outline, the shape (which runs
    // along the outline) meets it: no need to ask the paths.
    if (!entry.outline.isNull() && edgesCross(rect, entry.outline))
        return true;
    const QGraphicsItem *item = entry.item;
    QPainterPath path;
    path.addRect(rect);
    if (entry.transformed) {
        const QTransform transform = item->sceneTransform();
        if (transform.type() <= QTransform::TxTranslate)
            path.translate(-transform.dx(), -transform.dy());
        else
            path = transform.inverted().map(path);
    } else {
        path.translate(-entry.offset.x(), -entry.offset.y());
    }
    if (item->isClipped())
        return item->collidesWithPath(path, mode);
    if (!hairRect(item->boundingRect()).intersects(hairRect(path.controlPointRect())))
        return false;
    // An item's shape is a stroke of its outline, the dearest step of a lane's test, and
    // it stays the same while only places change.
    if (!entry.shapeMade) {
        entry.shape = item->shape();
        entry.shapeMade = true;
    }
    return entry.shape != QPainterPath() && path.intersects(entry.shape);
}
