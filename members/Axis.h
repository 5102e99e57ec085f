#pragma once

#include "scene/FrameItem.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// One axis of the elevation, x (Qt::Horizontal) or y (Qt::Vertical), so that what horizontal
// and vertical items do alike is written once: `of` reads a point's or size's coordinate on the
// axis, `start` and `end` an item's edges on it, and `point`, `size` and `rect` build geometry
// from coordinates on this axis and on the other.
class Axis
{
public:
    explicit Axis(Qt::Orientation orientation)
        : m_x(orientation == Qt::Horizontal)
    {
    }

    bool isX() const { return m_x; }
    Axis other() const { return Axis(m_x ? Qt::Vertical : Qt::Horizontal); }

    qreal of(QPointF p) const { return m_x ? p.x() : p.y(); }
    qreal of(QSizeF s) const { return m_x ? s.width() : s.height(); }
    qreal start(const FrameItem *item) const { return m_x ? item->left() : item->top(); }
    qreal end(const FrameItem *item) const { return m_x ? item->right() : item->bottom(); }
    qreal centre(const FrameItem *item) const { return m_x ? item->xCenter() : item->yCenter(); }

    // `p` with its coordinate on this axis replaced.
    QPointF with(QPointF p, qreal value) const
    {
        return m_x ? QPointF(value, p.y()) : QPointF(p.x(), value);
    }
    QPointF point(qreal on, qreal across) const
    {
        return m_x ? QPointF(on, across) : QPointF(across, on);
    }
    QSizeF size(qreal on, qreal across) const
    {
        return m_x ? QSizeF(on, across) : QSizeF(across, on);
    }
    QRectF rect(qreal on, qreal across, qreal onSize, qreal acrossSize) const
    {
        return m_x ? QRectF(on, across, onSize, acrossSize)
                   : QRectF(across, on, acrossSize, onSize);
    }

    // The names of the item's sides at the start and end of the axis, and of its size on it
    // (the "Position" attribute).
    QString startSide() const { return m_x ? QStringLiteral("Left") : QStringLiteral("Top"); }
    QString endSide() const { return m_x ? QStringLiteral("Right") : QStringLiteral("Bottom"); }
    QString sizeAttribute() const { return m_x ? QStringLiteral("W") : QStringLiteral("H"); }
    // The direction letters Window's neighbour lookups take, towards the end and the start.
    char forward() const { return m_x ? 'r' : 'd'; }
    char backward() const { return m_x ? 'l' : 'u'; }

private:
    bool m_x;
};
