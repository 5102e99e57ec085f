/*
 * Stretches a horizontal member between the vertical members at its two ends and handles its
 * moves, size dialog, menu, loading and drawing. An end that is set fixes that side: the setters
 * leave it alone, and with both ends set the length comes from calcPos. A proposed position passes
 * through itemChange, which corrects it against the lock, the connected items, the move limits and
 * the ends. On loading, processXML reads the member's own values and postProcessXML then links its
 * ends.
 */
#include "members/HMullion.h"

#include "core/Dialogs.h"
#include "core/NumberFormat.h"
#include "members/GridLine.h"
#include "members/SizeIt.h"
#include "members/VGridLine.h"
#include "members/VMullion.h"
#include "scene/ElevationView.h"
#include "scene/ItemPosition.h"
#include "scene/Window.h"
#include "scene/commands/AlterItem_Command.h"
#include "scene/commands/WindowEdit_Command.h"

#include <QDomElement>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace {

qreal round2(qreal value)
{
    return std::round(value * 100) / 100;
}

} // namespace

HMullion::HMullion(QGraphicsItem *parent, Window *window)
    : Mullion(parent, window)
{
    setClassName(QStringLiteral("HMullion"));
    setNAME(QString());
    setLength(1.0);
}

void HMullion::setLength(qreal length)
{
    if (m_lowerEnd && m_upperEnd)
        return;
    setRect(QRectF(0, 0, length, rect().height()));
    // Held on the right only, the member grows leftwards: an end at 3000 and a length of 1000 put
    // its left edge at 2000.
    if (m_upperEnd)
        setPos(m_upperEnd->left() - length, pos().y());
    // Qt reports a new position but not a new rectangle, so the placement rules are run by hand
    // after the length changes.
    itemChange(ItemPositionChange, pos());
}

void HMullion::setWidth(qreal width)
{
    setRect(QRectF(0, 0, rect().width(), width));
}

void HMullion::calcPos()
{
    // The flag stops a second entry while setPos and itemChange are at work below. A member
    // without ends keeps its place and length.
    if (m_inCalcPos || (!m_lowerEnd && !m_upperEnd))
        return;
    m_inCalcPos = true;
    prepareGeometryChange();
    QPointF p = pos();
    if (m_lowerEnd && m_upperEnd) {
        const qreal length = std::abs(m_upperEnd->left() - m_lowerEnd->right());
        setRect(QRectF(0, 0, length, rect().height()));
        p.setX(m_lowerEnd->right());
    } else if (m_lowerEnd) {
        p.setX(m_lowerEnd->right());
    } else {
        p.setX(m_upperEnd->left() - rect().width());
    }
    setPos(p);
    itemChange(ItemPositionChange, pos());
    m_inCalcPos = false;
}

bool HMullion::connect()
{
    Window *w = window();
    if (!w)
        return false;
    const QRectF sceneRect = rect().translated(pos());
    const QList<int> types{VMullion::Type};
    if (FrameItem *upper = w->itemOfClassInDirection('r', sceneRect, this, types)) {
        setUpperEnd(upper);
        followEnd(upper);
    }
    if (FrameItem *lower = w->itemOfClassInDirection('l', sceneRect, this, types)) {
        setLowerEnd(lower);
        followEnd(lower);
    }
    calcPos();
    // False can still mean that one end was found and kept. MemberDrop::place relies on this: it
    // then sets a length of 2500, which setLength accepts as long as one end is free.
    return m_lowerEnd && m_upperEnd;
}

void HMullion::setL(qreal x)
{
    if (m_lowerEnd)
        return;
    // The right edge stays on its end: with that end at 2000, a left edge of 500 gives a length of
    // 1500. Without any end the length stays and the whole member moves.
    if (m_upperEnd)
        setLength(m_upperEnd->left() - x);
    setPos(x, pos().y());
    emitAll();
}

void HMullion::setR(qreal x)
{
    if (m_upperEnd)
        return;
    if (m_lowerEnd)
        setLength(x - m_lowerEnd->right());
    setPos(x - rect().width(), pos().y());
    emitAll();
}

void HMullion::setXC(qreal x)
{
    if (m_lowerEnd && m_upperEnd)
        return;
    // The left edge is fixed, so the length is twice the distance from it to the new centre: from
    // 100 to a centre of 600 it becomes 1000.
    if (m_lowerEnd)
        setLength((x - m_lowerEnd->right()) * 2);
    setPos(x - rect().width() / 2, pos().y());
    emitAll();
}

void HMullion::setSize()
{
    Window *w = window();
    if (!w)
        return;
    SizeIt dialog;
    dialog.setSizing();
    dialog.setMetric(w->isMetric());
    dialog.setOriginalSize(length());
    dialog.setHLabels();
    // A member held by an end has no choice of which end moves.
    if (m_lowerEnd || m_upperEnd)
        dialog.setEndChoiceEnabled(false);
    if (Dialogs::exec(&dialog) == QDialog::Accepted) {
        AlterItem_Command::record(w, this, [&] {
            const qreal value = dialog.value();
            if (dialog.changesLowerEnd() && !m_lowerEnd) {
                const qreal r = right(); // the right edge stays, the left one moves
                setLength(value);
                setR(r);
            } else {
                setLength(value);
            }
        });
    }
    emitAll();
}

void HMullion::addRow()
{
    Window *w = window();
    ElevationView *view = w ? w->elevation() : nullptr;
    if (!view)
        return;
    // Made through the view like a drop, but the row is one step on the undo stack.
    WindowEdit_Command::record(w, tr("Add Row"), [this, w, view] {
        const QList<int> verticals{VMullion::Type};
        const auto occupied = [w](const QRectF &band) {
            for (QGraphicsItem *item : w->items(band, Qt::IntersectsItemShape)) {
                if (item->isVisible())
                    return true;
            }
            return false;
        };
        const auto next = [&](Mullion *from, bool rightwards) -> Mullion * {
            FrameItem *end = rightwards ? from->upperEnd() : from->lowerEnd();
            // The probe starts 5 beyond the end, in the next bay: going right from an end whose
            // right edge is at 1050, it covers 1055 to 1060 over the member's own width.
            const QPointF p(rightwards ? end->right() + 5.0 : end->left() - 5.0, from->pos().y());
            if (occupied(QRectF(p.x(), from->pos().y(), rightwards ? 5.0 : 2.0, from->width())))
                return nullptr;
            if (!w->itemInDirection(rightwards ? 'r' : 'l', p, verticals))
                return nullptr;
            return qobject_cast<Mullion *>(
                view->createNewItem(from->componentType(), from->detail(), p));
        };
        // The member just made becomes the start of the next step; an occupied place, a failed
        // creation or a new member without a further end stops the walk.
        for (Mullion *cur = m_upperEnd ? this : nullptr; cur && cur->upperEnd();)
            cur = next(cur, true);
        for (Mullion *cur = m_lowerEnd ? this : nullptr; cur && cur->lowerEnd();)
            cur = next(cur, false);
    });
}

void HMullion::fillContextMenu(QMenu *menu)
{
    menu->addAction(QStringLiteral("Add Row"), this, &HMullion::addRow);
    Window *w = window();
    if (w && w->selectedItems().size() == 1)
        menu->addAction(QStringLiteral("Center Vertically"), w, &Window::equalizeSpace);
    Mullion::fillContextMenu(menu);
}

FrameItem *HMullion::findVMullionAt(FrameItem *item) const
{
    if (!item)
        return nullptr;
    for (FrameItem *c : connectedItems()) {
        if (qgraphicsitem_cast<VMullion *>(c) && c->left() == item->left())
            return c;
    }
    return nullptr;
}

QVariant HMullion::itemChange(GraphicsItemChange change, const QVariant &value)
{
    Window *w = window();
    if (!w || w->reloading() || change != ItemPositionChange || !scene())
        return Mullion::itemChange(change, value);

    const QPointF current = pos();
    const qreal width = rect().width();
    const qreal height = rect().height();
    qreal newX = value.toPointF().x();
    qreal newY = value.toPointF().y();

    // A lock holds the height in any case. It holds x only without ends, because with one the
    // position along x follows from the end further down.
    if (m_lock) {
        newY = current.y();
        if (!m_lowerEnd && !m_upperEnd)
            newX = current.x();
    }
    // Connected items must stay within the member's span. If the member covers 0 to 1000 and a
    // move to 200 would leave an item at 0 outside, x stays where it is; an item flush with an
    // edge also makes the member announce its place.
    for (FrameItem *item : connectedItems()) {
        if (item->pos().x() < newX || item->right() > newX + width) {
            newX = current.x();
            if (item->left() == left() || item->right() == right() ||
                item->left() == current.x() || item->right() == current.x() + width) {
                Q_EMIT xmoved();
                Q_EMIT ymoved();
            }
        }
    }
    bool found = false;
    const qreal low = moveLimitMin(&found);
    if (found && newY < low)
        newY = low;
    const qreal high = moveLimitMax(&found);
    if (found && newY + height > high)
        newY = high - height;
    // Keeps the member on the face of its end: for an end from 0 to 3000, a member 50 high
    // proposed at 2980 goes to 2950.
    const auto keepWithin = [&newY, height](const FrameItem *end) {
        if (newY < end->pos().y())
            newY = end->pos().y();
        else if (newY + height > end->pos().y() + end->rect().height())
            newY = end->bottom() - height;
    };
    if (m_lowerEnd) {
        newX = m_lowerEnd->right();
        keepWithin(m_lowerEnd);
    }
    // The ends have the last word on x and y. With both set, this x agrees with the one above once
    // calcPos has fitted the length.
    if (m_upperEnd) {
        newX = m_upperEnd->left() - width;
        keepWithin(m_upperEnd);
    }
    return finishPlacement(change, QPointF(newX, newY));
}

bool HMullion::processXML(const QDomElement &element)
{
    const bool result = FrameItem::processXML(element);
    ItemPosition position;
    m_gridPoints.clear(); // the element holds the whole state (undo reads it again)
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("detail")) {
            setDetail(child.text());
        } else if (tag == QLatin1String("Position")) {
            position = ItemPosition::of(child);
        } else if (tag == QLatin1String("lock")) {
            m_lock = child.text() == QLatin1String("true");
        } else if (tag == QLatin1String("GridPoints") || tag == QLatin1String("GridPoint")) {
            readGridPoints(child);
        } else if (tag.compare(QLatin1String("componenttype"), Qt::CaseInsensitive) == 0) {
            setComponentType(child.text());
        }
    }
    // Applied after the loop, so the order of the child elements does not matter. setLength does
    // nothing if both ends are already set.
    setPos(position.x, position.y);
    setLength(position.w);
    emitAll();
    return result;
}

bool HMullion::postProcessXML()
{
    relinkEnds();
    return true;
}

void HMullion::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF r = rect();
    const qreal w = r.width();
    const qreal h = r.height();
    const QColor c = pen().color();
    painter->save();
    painter->setPen(pen());
    if (collisions())
        painter->fillRect(r, Qt::yellow);
    painter->drawRect(r);

    QList<qreal> cuts;
    for (GridLine *line : gridLines()) {
        if (qgraphicsitem_cast<VGridLine *>(line) && line->isCut())
            cuts.append(line->xCenter() - left());
    }
    // The gaps are measured between neighbouring cuts, so these must be in order. With cuts at
    // 4000 and 9000 in a member of 10000 and a stock length of 4500, only the middle piece of 5000
    // is filled.
    std::sort(cuts.begin(), cuts.end());
    qreal previous = 0;
    for (qreal k : cuts) {
        if (k - previous > m_maxStockLength)
            painter->fillRect(QRectF(previous, 0, k - previous, width()), Qt::magenta);
        previous = k;
    }
    if (length() - previous > m_maxStockLength)
        painter->fillRect(QRectF(previous, 0, length() - previous, width()), Qt::magenta);

    // A quarter of the member is filled where its edge is flush with the end's; a free end gets a
    // strip of one twenty-fifth of the length instead.
    if (m_lowerEnd) {
        if (round2(top()) == round2(m_lowerEnd->top()))
            painter->fillRect(QRectF(0, 0, w * 0.5, h * 0.5), c);
        if (round2(bottom()) == round2(m_lowerEnd->bottom()))
            painter->fillRect(QRectF(0, h * 0.5, w * 0.5, h * 0.5), c);
    } else {
        painter->fillRect(QRectF(0, 0, w / 25, h), c);
    }
    if (m_upperEnd) {
        if (round2(top()) == round2(m_upperEnd->top()))
            painter->fillRect(QRectF(w * 0.5, 0, w * 0.5, h * 0.5), c);
        if (round2(bottom()) == round2(m_upperEnd->bottom()))
            painter->fillRect(QRectF(w * 0.5, h * 0.5, w * 0.5, h * 0.5), c);
    } else {
        painter->fillRect(QRectF(w * 0.96, 0, w * 0.04, h), c);
    }
    painter->restore();
}
