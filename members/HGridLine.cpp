#include "members/HGridLine.h"

#include "members/Mullion.h"
#include "scene/ItemPosition.h"
#include "scene/Window.h"

#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

namespace {

// Far below any length the program shows; absorbs the rounding of repeated moves.
constexpr qreal tolerance = 1e-6;

} // namespace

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

HGridLine::~HGridLine()
{
    for (const Join &join : std::as_const(m_joins))
        QObject::disconnect(join.follow);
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
    if (change == ItemPositionHasChanged && !m_bringing)
        bringJoined();
    if (change != ItemPositionChange || !scene() || !window())
        return GridLine::itemChange(change, value);
    const QRectF frame = window()->frameRect();
    const qreal newX = frame.left() - 200;
    qreal newY = value.toPointF().y();
    for (Mullion *m : linkedMullions()) {
        if (!isJoined(m)) {
            if (m->top() > newY)
                newY = m->top();
            if (m->bottom() < newY)
                newY = m->bottom();
        }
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

qreal HGridLine::storedThickness(const ItemPosition &position) const
{
    return position.h > 0 ? position.h : thickness;
}

void HGridLine::placeCentre(qreal, qreal y, qreal stored)
{
    // Keep the line on the centre the file stored, whatever thickness it was written with.
    setRect(QRectF(0, 0, rect().width(), thickness));
    QGraphicsItem::setPos(pos().x(), y + stored / 2 - thickness / 2);
}

// --- joined members --------------------------------------------------------------------------

bool HGridLine::isBeside(const Mullion *mullion) const
{
    return mullion->isHorizontal() &&
           (mullion->bottom() <= top() + tolerance || mullion->top() >= bottom() - tolerance);
}

bool HGridLine::isJoined(const Mullion *mullion) const
{
    return std::any_of(m_joins.cbegin(), m_joins.cend(),
                       [mullion](const Join &join) { return join.member == mullion; });
}

void HGridLine::linked(Mullion *mullion)
{
    if (!isBeside(mullion))
        return;
    const QPointer<Mullion> member(mullion);
    m_joins.append({member, mullion->top() - yCenter(),
                    QObject::connect(mullion, &FrameItem::ymoved, this, [this, member] {
                        if (member)
                            followMember(member);
                    })});
}

void HGridLine::unlinked(Mullion *mullion)
{
    m_joins.removeIf([mullion](const Join &join) {
        if (join.member && join.member != mullion)
            return false;
        QObject::disconnect(join.follow);
        return true;
    });
}

void HGridLine::followMember(Mullion *mullion)
{
    if (m_bringing || !scene())
        return;
    const auto join = std::find_if(m_joins.cbegin(), m_joins.cend(),
                                   [mullion](const Join &j) { return j.member == mullion; });
    if (join == m_joins.cend())
        return;
    const qreal centre = mullion->top() - join->offset;
    if (std::abs(centre - yCenter()) < tolerance)
        return;
    placeAt(QPointF(pos().x(), centre - rect().height() / 2));
    // Also when the line could not move at all: then the member goes back.
    bringJoined();
}

void HGridLine::bringJoined()
{
    if (m_joins.isEmpty() || !scene())
        return;
    const QScopedValueRollback<bool> bringing(m_bringing, true);
    // A few rounds: a member held short sends the line back, which the others then follow.
    for (int round = 0; round < 3; ++round) {
        const qreal centre = yCenter();
        qreal reachable = centre;
        const QList<Join> joins = m_joins;
        for (const Join &join : joins) {
            Mullion *m = join.member;
            if (!m || m->isScheduledForDeletion())
                continue;
            const qreal target = centre + join.offset;
            if (m->top() != target)
                m->setT(target);
            const qreal reached = m->top() - join.offset;
            if (std::abs(reached - centre) > std::abs(reachable - centre))
                reachable = reached;
        }
        if (std::abs(reachable - centre) < tolerance)
            return;
        placeAt(QPointF(pos().x(), reachable - rect().height() / 2));
    }
}
