#include "members/Mullion.h"

#include "core/Dialogs.h"
#include "members/GridLine.h"
#include "members/SizeIt.h"
#include "scene/ItemTypes.h"
#include "scene/Window.h"
#include "scene/commands/WindowEdit_Command.h"

#include <algorithm>
#include <cmath>
#include <utility>

// The member along its axis: its length between its ends, its moves and their limits, its cut
// pieces. Lengths and positions run `along()`, widths and the limits of a move `across()`.

QString Mullion::upperDirection() const
{
    return isHorizontal() ? QStringLiteral("Right") : QStringLiteral("Down");
}

QString Mullion::lowerDirection() const
{
    return isHorizontal() ? QStringLiteral("Left") : QStringLiteral("Up");
}

// --- length and ends -------------------------------------------------------------------------

void Mullion::setLength(qreal length)
{
    if (m_lowerEnd && m_upperEnd)
        return;
    const QRectF before = rect();
    const QPointF at = pos();
    setRect(QRectF(QPointF(), along().size(length, width())));
    if (m_upperEnd)
        setPos(along().with(pos(), along().start(m_upperEnd) - length));
    itemChange(ItemPositionChange, pos());
    announceResize(before, at);
}

void Mullion::setWidth(qreal width)
{
    const QRectF before = rect();
    const QPointF at = pos();
    setRect(QRectF(QPointF(), along().size(length(), width)));
    announceResize(before, at);
}

void Mullion::announceResize(const QRectF &before, QPointF at)
{
    // A move announces itself (the placement does); a new size where the member stands is
    // announced here, so that what ends on it, fills the openings beside it or measures it
    // follows.
    if (pos() == at && !hasExactRect(before))
        emitAll();
}

qreal Mullion::slopeOf(const FrameItem *end) const
{
    return isHorizontal() ? 0 : end->angle();
}

qreal Mullion::startOnSlope(const FrameItem *end) const
{
    return std::tan(end->angle()) * left() - end->lineOffset();
}

void Mullion::calcPos()
{
    if (m_inCalcPos || (!m_lowerEnd && !m_upperEnd))
        return;
    m_inCalcPos = true;
    const Axis axis = along();
    const QPointF at = pos();
    const QRectF before = rect();
    QPointF p = at;
    QRectF r = before;
    if (m_lowerEnd && m_upperEnd) {
        qreal span = axis.start(m_upperEnd) - axis.end(m_lowerEnd);
        if (isHorizontal()) // ends that have crossed still leave a horizontal one its length
            span = std::abs(span);
        r = QRectF(QPointF(), axis.size(span, width()));
    }
    const qreal lowerSlope = m_lowerEnd ? slopeOf(m_lowerEnd) : 0;
    if (m_lowerEnd && lowerSlope == 0) {
        p = axis.with(p, axis.end(m_lowerEnd));
    } else if (m_lowerEnd && lowerSlope > 0) {
        p = axis.with(p, startOnSlope(m_lowerEnd));
    } else if (m_upperEnd) {
        // Without a lower end, or hung from a line that slopes the other way, the member
        // stands on its upper end, at the length it takes now.
        p = axis.with(p, axis.start(m_upperEnd) - axis.of(r.size()));
    }
    // Every move an end announces reaches the members that follow it, and most stay as they
    // are: those are left alone (what they would set they have, to the bit).
    if (!hasExactRect(r) || p.x() != pos().x() || p.y() != pos().y()) {
        prepareGeometryChange();
        if (m_lowerEnd && m_upperEnd)
            setRect(r);
        setPos(p);
    }
    itemChange(ItemPositionChange, pos());
    announceResize(before, at);
    m_inCalcPos = false;
}

void Mullion::followEndMove()
{
    const bool following = m_followingEnd;
    m_followingEnd = true;
    calcPos();
    m_followingEnd = following;
}

bool Mullion::connect()
{
    Window *w = window();
    if (!w)
        return false;
    const Axis axis = along();
    const QRectF sceneRect = rect().translated(pos());
    const QList<int> crossing{isHorizontal() ? VMullionType : HMullionType};
    FrameItem *upper = w->itemOfClassInDirection(axis.forward(), sceneRect, this, crossing);
    if (!upper && !isHorizontal()) // a vertical member may stand on a grid line instead
        upper = w->itemOfClassInDirection('d', sceneRect, this, {HGridLineType});
    if (upper) {
        setUpperEnd(upper);
        followEnd(upper);
    }
    // A member found both ahead and behind stands across the new one: it is one end, not two.
    FrameItem *lower = w->itemOfClassInDirection(axis.backward(), sceneRect, this, crossing);
    if (lower && lower != m_upperEnd) {
        setLowerEnd(lower);
        followEnd(lower);
    }
    calcPos();
    // An end the member could not be put against (something stood in the way of the move)
    // is none of its ends: a read of the window would put it there.
    const auto meets = [](qreal a, qreal b) { return std::abs(a - b) <= 0.01; };
    if (m_lowerEnd && slopeOf(m_lowerEnd) == 0 && !meets(axis.end(m_lowerEnd), lengthStart()))
        setLowerEnd(nullptr);
    if (m_upperEnd && slopeOf(m_upperEnd) == 0 && !meets(axis.start(m_upperEnd), lengthEnd()))
        setUpperEnd(nullptr);
    return m_lowerEnd && m_upperEnd;
}

// --- moves along the length ------------------------------------------------------------------

void Mullion::placeStart(qreal at)
{
    if (m_lowerEnd)
        return;
    if (m_upperEnd)
        setLength(along().start(m_upperEnd) - at);
    setPos(along().with(pos(), at));
    emitAll();
}

void Mullion::placeEnd(qreal at)
{
    if (m_upperEnd)
        return;
    if (m_lowerEnd)
        setLength(at - along().end(m_lowerEnd));
    // A vertical member held at its top only stretches; a horizontal one is put there too.
    if (!m_lowerEnd || isHorizontal())
        setPos(along().with(pos(), at - length()));
    emitAll();
}

void Mullion::placeCentre(qreal at)
{
    if (m_lowerEnd && m_upperEnd)
        return;
    if (m_lowerEnd)
        setLength((at - along().end(m_lowerEnd)) * 2);
    setPos(along().with(pos(), at - length() / 2));
    emitAll();
}

void Mullion::setSize()
{
    Window *w = window();
    if (!w)
        return;
    SizeIt dialog;
    dialog.setSizing();
    dialog.setMetric(w->isMetric());
    dialog.setOriginalSize(length());
    if (isHorizontal())
        dialog.setHLabels();
    // A member held by an end has no choice of which end moves.
    if (m_lowerEnd || m_upperEnd)
        dialog.setEndChoiceEnabled(false);
    if (Dialogs::exec(&dialog) != QDialog::Accepted) {
        emitAll();
        return;
    }
    // The members and panes that end on this one follow it: one step for the window.
    WindowEdit_Command::record(w, tr("Adjust Size"), [&] {
        const qreal value = dialog.value();
        if (dialog.changesLowerEnd())
            sizeFromLowerEnd(value);
        else
            setLength(value);
        emitAll();
    });
}

// --- placement -------------------------------------------------------------------------------

bool Mullion::isPlacement(GraphicsItemChange change) const
{
    const Window *w = window();
    return w && !w->reloading() && change == ItemPositionChange && scene();
}

QVariant Mullion::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (!isPlacement(change))
        return settleChange(change, value);
    return placement(change, value);
}

QVariant Mullion::placement(GraphicsItemChange change, const QVariant &value)
{
    const Axis on = along();
    const Axis off = across();
    const QPointF current = pos();
    const qreal length = on.of(rect().size());
    const qreal thickness = off.of(rect().size());
    qreal newOn = on.of(value.toPointF());
    qreal newOff = off.of(value.toPointF());

    if (m_lock) {
        newOff = off.of(current);
        if (!m_lowerEnd && !m_upperEnd)
            newOn = on.of(current);
    }
    for (FrameItem *item : connectedItems()) {
        if (on.of(item->pos()) < newOn || on.end(item) > newOn + length) {
            newOn = on.of(current);
            if (on.start(item) == on.start(this) || on.end(item) == on.end(this) ||
                on.start(item) == on.of(current) || on.end(item) == on.of(current) + length) {
                Q_EMIT xmoved();
                Q_EMIT ymoved();
            }
        }
    }
    bool found = false;
    const qreal low = moveLimitMin(&found);
    if (found && newOff < low)
        newOff = low;
    const qreal high = moveLimitMax(&found);
    if (found && newOff + thickness > high)
        newOff = high - thickness;
    const auto keepWithin = [&newOff, thickness, off](const FrameItem *end) {
        if (newOff < off.of(end->pos()))
            newOff = off.of(end->pos());
        else if (newOff + thickness > off.of(end->pos()) + off.of(end->rect().size()))
            newOff = off.end(end) - thickness;
    };
    if (m_lowerEnd) {
        if (slopeOf(m_lowerEnd) > 0)
            newOn = startOnSlope(m_lowerEnd);
        else
            newOn = on.end(m_lowerEnd);
        keepWithin(m_lowerEnd);
    }
    if (m_upperEnd) {
        if (slopeOf(m_upperEnd) == 0)
            newOn = on.start(m_upperEnd) - length;
        keepWithin(m_upperEnd);
    }
    return finishPlacement(change, on.point(newOn, newOff));
}

QVariant Mullion::settleChange(GraphicsItemChange change, const QVariant &value)
{
    const QVariant result = FrameItem::itemChange(change, value);
    // After the move as well: on ItemPositionChange the old position still stands.
    if ((change == ItemPositionChange || change == ItemPositionHasChanged) && scene() &&
        window() && !m_destroying)
        window()->setFrameRect(this);
    if (change == ItemPositionHasChanged) {
        const bool x = std::exchange(m_movedX, false);
        const bool y = std::exchange(m_movedY, false);
        if (x)
            Q_EMIT xmoved();
        if (y)
            Q_EMIT ymoved();
    }
    return result;
}

// --- limits, cuts and follows ---------------------------------------------------------------

QList<Mullion *> Mullion::crossingConnected() const
{
    QList<Mullion *> members;
    const QList<FrameItem *> connected = connectedItems();
    for (auto it = connected.crbegin(); it != connected.crend(); ++it) {
        auto *member = qobject_cast<Mullion *>(*it);
        if (member && member->orientation() != orientation())
            members.append(member);
    }
    return members; // last connected first
}

qreal Mullion::dloStart() const
{
    bool any = false;
    qreal start = lengthStart();
    for (Mullion *m : crossingConnected()) {
        const qreal edge = along().end(m);
        if (!any || edge > start)
            start = edge;
        any = true;
    }
    return start;
}

qreal Mullion::dloEnd() const
{
    bool any = false;
    qreal end = lengthEnd();
    for (Mullion *m : crossingConnected()) {
        const qreal edge = along().start(m);
        if (!any || edge < end)
            end = edge;
        any = true;
    }
    return end;
}

qreal Mullion::moveLimitMin(bool *found) const
{
    bool any = false;
    qreal limit = 0;
    for (Mullion *r : crossingConnected()) {
        qreal candidate = 0;
        if (r->upperEnd() == this) {
            candidate = r->dloStart();
        } else if (r->lowerEnd() == this) {
            if (r->dloEnd() == r->lengthEnd())
                continue;
            candidate = r->dloStart() - (r->length() + width());
        } else {
            continue;
        }
        if (!any || candidate > limit)
            limit = candidate;
        any = true;
    }
    if (found)
        *found = any;
    return limit;
}

qreal Mullion::moveLimitMax(bool *found) const
{
    bool any = false;
    qreal limit = 0;
    for (Mullion *r : crossingConnected()) {
        qreal candidate = 0;
        if (r->lowerEnd() == this) {
            candidate = r->dloEnd();
        } else if (r->upperEnd() == this) {
            if (r->dloStart() == r->lengthStart())
                continue;
            candidate = r->dloEnd() + r->length() + width();
        } else {
            continue;
        }
        if (!any || candidate < limit)
            limit = candidate;
        any = true;
    }
    if (found)
        *found = any;
    return limit;
}

void Mullion::findCutSizes()
{
    m_cutPieces.clear();
    m_cutPieces.append(qMakePair(lengthStart(), lengthEnd()));
    // Lines in order along the member, so piece 0 is at the lower end whatever the link order.
    QList<GridLine *> cuts;
    for (GridLine *line : gridLines()) {
        if (line->isCut())
            cuts.append(line);
    }
    const Axis axis = along();
    const auto start = [axis](const FrameItem *i) { return axis.start(i); };
    const auto end = [axis](const FrameItem *i) { return axis.end(i); };
    std::stable_sort(cuts.begin(), cuts.end(),
                     [&](const GridLine *a, const GridLine *b) { return start(a) < start(b); });
    for (GridLine *line : cuts) {
        for (int i = 0; i < m_cutPieces.size(); ++i) {
            const auto piece = m_cutPieces.at(i);
            if (start(line) > piece.first && end(line) < piece.second) {
                m_cutPieces[i] = qMakePair(piece.first, start(line));
                m_cutPieces.append(qMakePair(end(line), piece.second));
                break;
            }
        }
    }
}

bool Mullion::markCollisions(const QRectF &proposed)
{
    for (const QPointer<FrameItem> &item : std::as_const(m_collisionSet)) {
        if (item && item->scene() == scene()) {
            item->setCollisions(false);
            item->QGraphicsItem::update();
        }
    }
    m_collisionSet.clear();
    setCollisions(false);
    if (!scene())
        return false;
    const QList<FrameItem *> connected = connectedItems();
    for (QGraphicsItem *item : scene()->items(proposed, Qt::IntersectsItemShape)) {
        if (item == this || item == m_lowerEnd.data() || item == m_upperEnd.data())
            continue;
        auto *frameItem = dynamic_cast<FrameItem *>(item);
        if (!frameItem || connected.contains(frameItem) || frameItem->isScheduledForDeletion())
            continue;
        if (item->data(0).toString() != QLatin1String("MVObject"))
            continue;
        frameItem->setCollisions(true);
        frameItem->QGraphicsItem::update();
        setCollisions(true);
        m_collisionSet.append(frameItem);
    }
    return collisions();
}

void Mullion::takeStoredPlace()
{
    takeStoredRect();
    findCutSizes();
}

void Mullion::checkCollisions()
{
    markCollisions(QRectF(pos(), rect().size()));
}

QVariant Mullion::finishPlacement(GraphicsItemChange change, QPointF proposed)
{
    const QPointF current = pos();
    const qreal width = rect().width();
    const qreal height = rect().height();
    const bool colliding = markCollisions(QRectF(proposed, rect().size())) && !m_followingEnd;
    if (!colliding && proposed.x() != current.x()) {
        Q_EMIT newLeftPos(proposed.x());
        Q_EMIT newRightPos(proposed.x() + width);
        Q_EMIT newXCenter(proposed.x() + width * 0.5);
        m_movedX = true;
    }
    if (!colliding && proposed.y() != current.y()) {
        Q_EMIT newTopPos(proposed.y());
        Q_EMIT newBottomPos(proposed.y() + height);
        Q_EMIT newYCenter(proposed.y() + height * 0.5);
        m_movedY = true;
    }
    // A move onto another frame item is refused, but for one that follows an end: the member
    // stays, both marked.
    return settleChange(change, colliding ? current : proposed);
}

void Mullion::followEnd(FrameItem *end)
{
    if (!end)
        return;
    followMoves(end, isHorizontal() ? &FrameItem::xmoved : &FrameItem::ymoved);
}

void Mullion::followMoves(FrameItem *sender, void (FrameItem::*moved)())
{
    // As a unique connection, without Qt's walk over every receiver of the signal (a head or
    // sill drives every mullion of the window): each follow is made here and its connection
    // kept, which tells when anything cut it.
    const bool vertical = moved == &FrameItem::ymoved;
    m_follows.erase(std::remove_if(m_follows.begin(), m_follows.end(),
                                   [](const Follow &f) { return !f.connection; }),
                    m_follows.end());
    for (const Follow &f : m_follows) {
        if (f.sender == sender && f.vertical == vertical)
            return;
    }
    m_follows.push_back(
        {sender, vertical, QObject::connect(sender, moved, this, &Mullion::followEndMove)});
}
