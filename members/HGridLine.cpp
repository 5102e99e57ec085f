#include "members/HGridLine.h"

#include "members/Mullion.h"
#include "scene/Window.h"

#include <QGraphicsSimpleTextItem>
#include <QPainter>

#include <cmath>

HGridLine::HGridLine(QGraphicsItem *parent, Window *window)
    : GridLine(parent, window)
{
    setClassName(QStringLiteral("HGridLine"));
    setNAME(QString());
    const QRectF frame = window ? window->frameRect() : QRectF();
    QGraphicsItem::setPos(frame.left() - 200, frame.top());
    setRect(QRectF(0, 0, frame.width() + 400, thickness));
    if (window) {
        QObject::connect(window, &Window::FrameLeftSideMoved, this, &HGridLine::update);
        QObject::connect(window, &Window::FrameRightSideMoved, this, &HGridLine::update);
    }
}

qreal HGridLine::top() const
{
    return yCenter() - m_gap / 2;
}

qreal HGridLine::bottom() const
{
    return yCenter() + m_gap / 2;
}

void HGridLine::placeAt(const QPointF &p)
{
    const qreal frameLeft = window() ? window()->frameRect().left() : 0;
    QGraphicsItem::setPos(frameLeft - 200, p.y());
}

void HGridLine::update()
{
    if (!window())
        return;
    const QRectF frame = window()->frameRect();
    const qreal x = frame.left() - 200;
    placeAt(QPointF(x, std::tan(m_angle) * x - m_lineOffset));
    setRect(QRectF(0, 0, (frame.width() + 400) / std::cos(m_angle), thickness));
    if (m_labelItem)
        m_labelItem->setPos(-m_textWidth, 0);
    QGraphicsItem::update();
}

void HGridLine::setAngle(qreal radians)
{
    setTransform(QTransform());
    setRotation(radians * 180 / 3.1415926535898);
    m_angle = radians;
}

void HGridLine::setT(qreal y)
{
    placeAt(QPointF(pos().x(), y - rect().height() / 2 + m_gap / 2));
    emitAll();
}

void HGridLine::setB(qreal y)
{
    placeAt(QPointF(pos().x(), y - rect().height() / 2 - m_gap / 2));
    emitAll();
}

void HGridLine::emitAll()
{
    Q_EMIT newTopPos(top());
    Q_EMIT newBottomPos(bottom());
    Q_EMIT newYCenter(yCenter());
    Q_EMIT xmoved();
    Q_EMIT ymoved();
}

QVariant HGridLine::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change != ItemPositionChange || !scene() || !window())
        return GridLine::itemChange(change, value);
    const QRectF frame = window()->frameRect();
    const qreal newX = frame.left() - 200;
    qreal newY = value.toPointF().y();
    for (Mullion *m : linkedMullions()) {
        if (m->top() > newY)
            newY = m->top();
        if (m->bottom() < newY)
            newY = m->bottom();
        m->QGraphicsItem::update();
    }
    if (m_lock)
        newY = pos().y();
    setRect(QRectF(0, 0, frame.width() + 400, thickness));
    // Before the signals, so members standing on a sloped line see the new line.
    m_lineOffset = std::tan(m_angle) * newX - newY;
    const qreal h = rect().height();
    Q_EMIT newTopPos(newY + h / 2 - m_gap / 2);
    Q_EMIT newBottomPos(newY + h / 2 + m_gap / 2);
    Q_EMIT newYCenter(newY + h / 2);
    Q_EMIT ymoved();
    return GridLine::itemChange(change, QPointF(newX, newY));
}

void HGridLine::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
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
    painter->drawLine(QPointF(0, r.height() / 2), QPointF(r.width(), r.height() / 2));
    paintLinks(painter, true);
    painter->restore();
}

qreal HGridLine::storedThickness(const QDomElement &position) const
{
    const qreal h = position.attribute(QStringLiteral("H")).toDouble();
    return h > 0 ? h : thickness;
}

void HGridLine::placeCentre(qreal, qreal y, qreal stored)
{
    // Keep the line on the centre the file stored, whatever thickness it was written with.
    setRect(QRectF(0, 0, rect().width(), thickness));
    QGraphicsItem::setPos(pos().x(), y + stored / 2 - thickness / 2);
}
