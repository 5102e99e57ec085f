/*
 * Keeps a vertical line standing over the window's frame, reaching 200 beyond it above and below,
 * while x can change within limits. setL, setR and position changes in a scene send out the gap's
 * two edges and the centre, so that connected items can follow. When the frame's top or bottom
 * side moves, update() fits the line's y and height to it again.
 */
#include "members/VGridLine.h"

#include "members/Mullion.h"
#include "scene/ItemPosition.h"
#include "scene/Window.h"

#include <QGraphicsSimpleTextItem>
#include <QPainter>

VGridLine::VGridLine(QGraphicsItem *parent, Window *window)
    : GridLine(parent, window)
{
    setClassName(QStringLiteral("VGridLine"));
    setNAME(QString());
    const QRectF frame = window ? window->frameRect() : QRectF();
    QGraphicsItem::setPos(frame.left(), frame.top() - 200);
    setRect(QRectF(0, 0, thickness, frame.height() + 400));
    m_labelItem->setRotation(-90);
    if (window) {
        QObject::connect(window, &Window::FrameTopSideMoved, this, &VGridLine::update);
        QObject::connect(window, &Window::FrameBottomSideMoved, this, &VGridLine::update);
    }
}

// left() and right() are the edges of the gap about the centre, not of the item's rect: centre
// 1000 and gap 50 give 975 and 1025.
qreal VGridLine::left() const
{
    return xCenter() - m_gap / 2;
}

qreal VGridLine::right() const
{
    return xCenter() + m_gap / 2;
}

void VGridLine::placeAt(const QPointF &p)
{
    const qreal frameTop = window() ? window()->frameRect().top() : 0;
    QGraphicsItem::setPos(p.x(), frameTop - 200);
}

// Hides QGraphicsItem::update(), so the repaint at the end needs the qualified call; a bare
// update() there would recurse.
void VGridLine::update()
{
    if (!window())
        return;
    const QRectF frame = window()->frameRect();
    placeAt(QPointF(pos().x(), frame.top() - 200));
    setRect(QRectF(0, 0, thickness, frame.height() + 400));
    QGraphicsItem::update();
}

void VGridLine::setL(qreal x)
{
    // Solves left() == x for the position: with width 10 and gap 50, x 975 gives 975 - 5 + 25 =
    // 995, which puts the centre at 1000.
    placeAt(QPointF(x - rect().width() / 2 + m_gap / 2, pos().y()));
    emitAll();
}

void VGridLine::setR(qreal x)
{
    placeAt(QPointF(x - rect().width() / 2 - m_gap / 2, pos().y()));
    emitAll();
}

void VGridLine::emitAll()
{
    Q_EMIT newLeftPos(left());
    Q_EMIT newRightPos(right());
    Q_EMIT newXCenter(xCenter());
    Q_EMIT xmoved();
}

// Runs before the new position takes effect, so the signals are worked out from newX; emitAll()
// would still report the old place.
QVariant VGridLine::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change != ItemPositionChange || !scene() || !window())
        return GridLine::itemChange(change, value);
    const QRectF frame = window()->frameRect();
    qreal newX = value.toPointF().x();
    const qreal newY = frame.top() - 200;
    // Holds x within the span of each linked mullion in turn: for one from 100 to 900, a proposed
    // 950 becomes 900 and 40 becomes 100. Where spans do not overlap, the last in the list
    // decides.
    for (Mullion *m : linkedMullions()) {
        if (m->left() > newX)
            newX = m->left();
        if (m->right() < newX)
            newX = m->right();
        m->QGraphicsItem::update();
    }
    // Comes after the limits, so a locked line stays put even when its x lies outside them.
    if (m_lock)
        newX = pos().x();
    setRect(QRectF(0, 0, thickness, frame.height() + 400));
    const qreal w = rect().width();
    Q_EMIT newLeftPos(newX + w / 2 - m_gap / 2);
    Q_EMIT newRightPos(newX + w / 2 + m_gap / 2);
    Q_EMIT newXCenter(newX + w / 2);
    Q_EMIT xmoved();
    Q_EMIT Moved();
    return GridLine::itemChange(change, QPointF(newX, newY));
}

void VGridLine::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    QPen line = pen();
    line.setWidth(int(m_fontSize / 6));
    line.setStyle(Qt::DashDotLine);
    painter->setPen(line);
    QFont font = m_font;
    if (int(m_fontSize) > 0)
        font.setPointSize(int(m_fontSize));
    painter->setFont(font);
    const QRectF r = rect();
    painter->drawLine(QPointF(r.width() / 2, 0), QPointF(r.width() / 2, r.height()));
    paintLinks(painter, false);
    painter->restore();
}

qreal VGridLine::storedThickness(const ItemPosition &position) const
{
    return position.w > 0 ? position.w : thickness;
}

void VGridLine::placeCentre(qreal x, qreal, qreal stored)
{
    setRect(QRectF(0, 0, thickness, rect().height()));
    // x is the left edge at the stored width, and the centre is what must survive: x 975, stored
    // 50 and thickness 10 give 995, so the centre stays 1000.
    QGraphicsItem::setPos(x + stored / 2 - thickness / 2, pos().y());
}
