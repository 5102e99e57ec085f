/*
 * Lays a horizontal grid line across the frame along its slope and keeps the members joined to it
 * at a fixed distance. A move can start on either side: the line's own move reaches bringJoined
 * through itemChange, while a member's ymoved signal reaches followMember, which moves the line
 * and then has bringJoined place the others. Both paths share m_joins and the m_bringing flag,
 * which keeps the moves made by one pass from starting another.
 */
#include "members/HGridLine.h"

#include "members/Mullion.h"
#include "scene/ItemPosition.h"
#include "scene/Window.h"

#include <QGraphicsSimpleTextItem>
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
    spanFrame();
    placeCaption(); // the base measured it before this line was one
}

HGridLine::~HGridLine()
{
    // Qt would drop these connections only in the QObject destructor, when m_joins is already
    // gone; until then a moving member could still call into the line.
    for (const Join &join : std::as_const(m_joins))
        QObject::disconnect(join.follow);
}

void HGridLine::update()
{
    if (!window())
        return;
    const QRectF frame = window()->frameRect();
    const qreal x = frame.left() - 200;
    placeAt(QPointF(x, std::tan(m_angle) * x - m_lineOffset));
    // The line reaches 200 past the frame on both sides, and dividing by the cosine turns that
    // horizontal reach into length along the slope: a frame 3000 wide gives 3400 when level and
    // 6800 at 60 degrees.
    setRect(QRectF(0, 0, (frame.width() + 400) / std::cos(m_angle), thickness));
    placeCaption();
    QGraphicsItem::update();
}

void HGridLine::placeCaption()
{
    if (m_labelItem)
        m_labelItem->setPos(-m_textWidth, 0);
}

void HGridLine::setAngle(qreal radians)
{
    setTransform(QTransform());
    setRotation(radians * 180 / 3.1415926535898);
    m_angle = radians;
}

QVariant HGridLine::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionHasChanged && !m_bringing)
        bringJoined();
    return GridLine::itemChange(change, value);
}

// Solves the equation update() uses for the offset, so both agree on the position: a level line
// proposed at y = 1200 gets the offset -1200, and update() puts it at 1200 again.
void HGridLine::aboutToPlace(QPointF proposed)
{
    // Before the signals, so members standing on a sloped line see the new line.
    m_lineOffset = std::tan(m_angle) * proposed.x() - proposed.y();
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
    // Joins whose member has been deleted go along with the one asked for, since their pointer is
    // null by then.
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
            // The member that falls furthest short decides: with the line at 1100 and an offset of
            // 50, one stopped at a top of 1120 puts the line back to 1070.
            const qreal reached = m->top() - join.offset;
            if (std::abs(reached - centre) > std::abs(reachable - centre))
                reachable = reached;
        }
        if (std::abs(reachable - centre) < tolerance)
            return;
        placeAt(QPointF(pos().x(), reachable - rect().height() / 2));
    }
}
