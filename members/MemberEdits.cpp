/*
 * Changes which member ends on which: parts two members, joins them, or lets a vertical one run
 * through the horizontal ones at its ends. For a vertical and a horizontal item, joinWith hands
 * over to endOn of the member passed in, which checks the geometry, sets the end and follows its
 * moves. runThrough cuts the member below first, then the one above; the cut member keeps its
 * right part, and splitOff builds the left one and attaches what was detached there.
 */
#include "core/Logging.h"
#include "members/HGridLine.h"
#include "members/HMullion.h"
#include "members/VMullion.h"
#include "scene/WindowEditor.h"

// The window editor's steps of members and grid lines.

// --- parting ---------------------------------------------------------------------------------

FrameItem::Edit Mullion::partFrom(FrameItem *blue)
{
    auto *other = qobject_cast<Mullion *>(blue);
    if (!other)
        return Edit::Unsupported;
    // Only the first link found goes, even when they are ends of each other both ways.
    if (upperEnd() == other)
        setUpperEnd(nullptr);
    else if (lowerEnd() == other)
        setLowerEnd(nullptr);
    else if (other->upperEnd() == this)
        other->setUpperEnd(nullptr);
    else if (other->lowerEnd() == this)
        other->setLowerEnd(nullptr);
    else
        return Edit::Refused;
    return Edit::Done;
}

// --- joining ---------------------------------------------------------------------------------

FrameItem::Edit HMullion::joinWith(FrameItem *blue)
{
    auto *vertical = qobject_cast<VMullion *>(blue);
    if (!vertical)
        return Edit::Unsupported;
    qCDebug(lcScene) << "in HMullion connect to VMullion";
    return vertical->endOn(this);
}

FrameItem::Edit VMullion::joinWith(FrameItem *blue)
{
    auto *horizontal = qobject_cast<HMullion *>(blue);
    if (!horizontal)
        return Edit::Unsupported;
    qCDebug(lcScene) << "in HMullion connect to VMullion";
    return horizontal->endOn(this);
}

FrameItem::Edit HGridLine::joinWith(FrameItem *blue)
{
    if (auto *vertical = qobject_cast<VMullion *>(blue))
        return vertical->endOn(this);
    auto *member = qobject_cast<HMullion *>(blue);
    if (!member)
        return Edit::Unsupported;
    // Linked beside the line, the member moves with it and keeps its distance.
    const bool along = member->left() >= left() && member->right() <= right();
    // Compared exactly, so a member whose bottom equals the line's top still counts as beside it.
    const bool beside = member->bottom() <= top() || member->top() >= bottom();
    if (!along || !beside || isLinked(member))
        return Edit::Refused;
    addFrameItem(member);
    return Edit::Done;
}

FrameItem::Edit HMullion::endOn(FrameItem *vertical)
{
    // Touching counts as in range, overlapping does not.
    const bool across = top() >= vertical->top() && bottom() <= vertical->bottom();
    // A vertical member from x = 1000 to 1050 becomes the upper end of a member whose right edge
    // is at 900, and the lower end of one that starts at 1050.
    if (across && right() <= vertical->left() && !upperEnd())
        setUpperEnd(vertical);
    else if (across && left() >= vertical->right() && !lowerEnd())
        setLowerEnd(vertical);
    else
        return Edit::Refused;
    followMoves(vertical, &FrameItem::xmoved);
    return Edit::Done;
}

FrameItem::Edit VMullion::endOn(FrameItem *horizontal)
{
    // The mirror of HMullion::endOn. Since y grows downwards, the upper end of a vertical member
    // is the horizontal one below it and the lower end the one above.
    const bool along = left() >= horizontal->left() && right() <= horizontal->right();
    if (along && bottom() <= horizontal->top() && !upperEnd())
        setUpperEnd(horizontal);
    else if (along && top() >= horizontal->bottom() && !lowerEnd())
        setLowerEnd(horizontal);
    else
        return Edit::Refused;
    followMoves(horizontal, &FrameItem::ymoved);
    return Edit::Done;
}

// --- run-through -----------------------------------------------------------------------------

namespace {

// Panes beside the cut member, left of the one running through: they go to the members that
// take over.
void collectInfills(Mullion *cut, const FrameItem *through, QList<FrameItem *> *infills)
{
    // The same list serves the member below and the one above, and a pane connected to both is
    // added once.
    for (FrameItem *item : cut->connectedItems()) {
        if (WindowEditor::isInfill(item) && item->right() <= through->left() &&
            !infills->contains(item))
            infills->append(item);
    }
}

// Members that end on the cut one left of the one running through, by the end they end with.
void detachLeftOf(Mullion *cut, const FrameItem *through, QList<Mullion *> *fromLower,
                  QList<Mullion *> *fromUpper)
{
    // A copy: ends are cleared along the way.
    const QList<FrameItem *> connected = cut->connectedItems();
    for (FrameItem *item : connected) {
        auto *other = qobject_cast<Mullion *>(item);
        if (!other || item->right() > through->left())
            continue;
        // Kept apart by end, so that splitOff can attach the same end to the new piece.
        if (other->lowerEnd() == cut) {
            other->setLowerEnd(nullptr);
            fromLower->append(other);
        } else if (other->upperEnd() == cut) {
            other->setUpperEnd(nullptr);
            fromUpper->append(other);
        }
    }
}

} // namespace

bool VMullion::runThrough(QList<FrameItem *> *infills)
{
    // Read before the cut, because runThroughBelow clears the upper end and runThroughAbove still
    // needs the full height afterwards.
    auto *below = qobject_cast<HMullion *>(upperEnd());
    // Without a bottom end the member keeps its own bottom.
    const qreal floor = below ? below->bottom() : bottom();
    if (below)
        runThroughBelow(below, infills);
    if (auto *above = qobject_cast<HMullion *>(lowerEnd()))
        runThroughAbove(above, floor, infills);
    emitAll();
    return true;
}

// Example: this member stands at 1000 to 1050 with its top at 50, on h from 0 to 3000 whose bottom
// is at 3000. It becomes 2950 long, h keeps 1050 to 3000, and splitOff fills the part left of
// 1000.
void VMullion::runThroughBelow(HMullion *h, QList<FrameItem *> *infills)
{
    collectInfills(h, this, infills);
    FrameItem *c = h->lowerEnd();
    const qreal oldLeft = h->left();
    const qreal oldRight = h->right();
    if (c)
        h->setLowerEnd(nullptr);
    QList<Mullion *> fromLower;
    QList<Mullion *> fromUpper;
    detachLeftOf(h, this, &fromLower, &fromUpper);
    setUpperEnd(nullptr);
    h->setL(right());
    setLength(h->bottom() - top());
    h->setLength(oldRight - right());
    h->setL(right());
    // Set only now, since setL is ignored once h has a lower end.
    h->setLowerEnd(this);
    h->followMoves(this, &FrameItem::xmoved);
    emitAll();
    // A left piece is made only if something held it or ended on it.
    if (c || !fromLower.isEmpty() || !fromUpper.isEmpty())
        splitOff(h, c, fromLower, fromUpper, oldLeft, h->top());
}

void VMullion::runThroughAbove(HMullion *t, qreal floor, QList<FrameItem *> *infills)
{
    collectInfills(t, this, infills);
    FrameItem *k = t->lowerEnd();
    const qreal oldLeft = t->left();
    const qreal oldRight = t->right();
    t->setLowerEnd(nullptr);
    QList<Mullion *> fromLower;
    QList<Mullion *> fromUpper;
    detachLeftOf(t, this, &fromLower, &fromUpper);
    setLowerEnd(nullptr);
    t->setLowerEnd(this);
    t->followMoves(this, &FrameItem::xmoved);
    t->setL(right());
    // The height runs from the top of t down to the floor saved by runThrough: 0 and 3000 give
    // 3000.
    setLength(floor - t->top());
    setT(t->top());
    t->setLength(oldRight - right());
    t->setT(t->top());
    emitAll();
    update();
    if (k || !fromLower.isEmpty() || !fromUpper.isEmpty())
        splitOff(t, k, fromLower, fromUpper, oldLeft, t->top());
}

void VMullion::splitOff(HMullion *cut, FrameItem *lowerEnd, const QList<Mullion *> &fromLower,
                        const QList<Mullion *> &fromUpper, qreal oldLeft, qreal top)
{
    // Added directly: the whole edit is one step on the undo stack.
    auto *n = new HMullion(nullptr, window());
    n->setLowerEnd(lowerEnd);
    if (lowerEnd)
        n->followMoves(lowerEnd, &FrameItem::xmoved);
    n->setUpperEnd(this);
    n->followMoves(this, &FrameItem::xmoved);
    n->setComponentType(cut->componentType());
    n->setDetail(cut->detail());
    n->setT(top);
    n->show();
    // With a lower end the left edge is already given by it. Otherwise setL works out the length
    // from the upper end: an old left edge of 0 and this member at 1000 give 1000.
    if (!lowerEnd)
        n->setL(oldLeft);
    for (Mullion *member : fromLower) {
        member->setLowerEnd(n);
        member->followMoves(n, &FrameItem::ymoved);
    }
    for (Mullion *member : fromUpper) {
        member->setUpperEnd(n);
        member->followMoves(n, &FrameItem::ymoved);
    }
    // Sent last, when the members attached above already follow the new piece and can learn its
    // place.
    n->emitAll();
}
