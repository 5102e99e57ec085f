#include "members/VMullion.h"

#include "core/Dialogs.h"
#include "core/NumberFormat.h"
#include "members/AddGridPoint.h"
#include "members/GridLine.h"
#include "members/HGridLine.h"
#include "members/HMullion.h"
#include "members/SizeIt.h"
#include "scene/ItemPosition.h"
#include "scene/Window.h"
#include "scene/commands/AlterItem_Command.h"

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

VMullion::VMullion(QGraphicsItem *parent, Window *window)
    : Mullion(parent, window)
{
    setClassName(QStringLiteral("VMullion"));
    setNAME(QString());
    setLength(1.0);
}

void VMullion::setLength(qreal length)
{
    if (m_lowerEnd && m_upperEnd)
        return;
    setRect(QRectF(0, 0, rect().width(), length));
    if (m_upperEnd)
        setPos(pos().x(), m_upperEnd->top() - length);
    itemChange(ItemPositionChange, pos());
}

void VMullion::setWidth(qreal width)
{
    setRect(QRectF(0, 0, width, rect().height()));
}

void VMullion::calcPos()
{
    if (m_inCalcPos || (!m_lowerEnd && !m_upperEnd))
        return;
    m_inCalcPos = true;
    prepareGeometryChange();
    QPointF p = pos();
    if (m_lowerEnd && m_upperEnd)
        setRect(QRectF(0, 0, rect().width(), m_upperEnd->top() - m_lowerEnd->bottom()));
    if (m_lowerEnd) {
        const qreal angle = m_lowerEnd->angle();
        if (angle == 0)
            p.setY(m_lowerEnd->bottom());
        else if (angle > 0) // the end is a sloped grid line: stand on its line
            p.setY(std::tan(angle) * left() - m_lowerEnd->lineOffset());
        setPos(p);
    } else {
        p.setY(m_upperEnd->top() - rect().height());
        setPos(p);
    }
    itemChange(ItemPositionChange, pos());
    m_inCalcPos = false;
}

bool VMullion::connect()
{
    Window *w = window();
    if (!w)
        return false;
    const QRectF sceneRect = rect().translated(pos());
    FrameItem *upper = w->itemOfClassInDirection('d', sceneRect, this, {HMullion::Type});
    if (!upper)
        upper = w->itemOfClassInDirection('d', sceneRect, this, {HGridLine::Type});
    if (upper) {
        setUpperEnd(upper);
        followEnd(upper);
    }
    if (FrameItem *lower = w->itemOfClassInDirection('u', sceneRect, this, {HMullion::Type})) {
        setLowerEnd(lower);
        followEnd(lower);
    }
    calcPos();
    return m_lowerEnd && m_upperEnd;
}

void VMullion::setT(qreal y)
{
    if (m_lowerEnd)
        return;
    if (m_upperEnd)
        setLength(m_upperEnd->top() - y);
    setPos(pos().x(), y);
    emitAll();
}

void VMullion::setB(qreal y)
{
    if (m_upperEnd)
        return;
    if (m_lowerEnd)
        setLength(y - m_lowerEnd->bottom()); // held at its top: it only stretches
    else
        setPos(pos().x(), y - rect().height());
    emitAll();
}

void VMullion::setYC(qreal y)
{
    if (m_lowerEnd && m_upperEnd)
        return;
    if (m_lowerEnd)
        setLength((y - m_lowerEnd->bottom()) * 2);
    setPos(pos().x(), y - rect().height() / 2);
    emitAll();
}

void VMullion::setSize()
{
    Window *w = window();
    if (!w)
        return;
    SizeIt dialog;
    dialog.setSizing();
    dialog.setMetric(w->isMetric());
    dialog.setOriginalSize(length());
    // A member held by an end has no choice of which end moves.
    if (m_lowerEnd || m_upperEnd)
        dialog.setEndChoiceEnabled(false);
    if (Dialogs::exec(&dialog) == QDialog::Accepted) {
        AlterItem_Command::record(w, this, [&] {
            const qreal value = dialog.value();
            if (dialog.changesLowerEnd()) {
                // The bottom edge stays, the top one moves.
                w->setReloading(true);
                const qreal b = bottom();
                setLength(value);
                setB(b);
                w->setReloading(false);
                w->checkItems();
            } else {
                setLength(value);
            }
        });
    }
    emitAll();
}

void VMullion::addGridPoint()
{
    AddGridPoint dialog;
    Dialogs::exec(&dialog);
}

void VMullion::fillContextMenu(QMenu *menu)
{
    Window *w = window();
    if (w && w->selectedItems().size() == 1)
        menu->addAction(QStringLiteral("Center Horizontally"), w, &Window::equalizeSpace);
    menu->addAction(QStringLiteral("Add GridPoint"), this, &VMullion::addGridPoint);
    Mullion::fillContextMenu(menu);
}

QVariant VMullion::itemChange(GraphicsItemChange change, const QVariant &value)
{
    Window *w = window();
    if (!w || w->reloading() || change != ItemPositionChange || !scene())
        return Mullion::itemChange(change, value);

    setPen(savedPen());
    const QPointF current = pos();
    const qreal width = rect().width();
    const qreal height = rect().height();
    qreal newX = value.toPointF().x();
    qreal newY = value.toPointF().y();

    if (m_lock) {
        newX = current.x();
        if (!m_lowerEnd && !m_upperEnd)
            newY = current.y();
    }
    for (FrameItem *item : connectedItems()) {
        if (item->pos().y() < newY || item->bottom() > newY + height) {
            newY = current.y();
            if (item->top() == top() || item->bottom() == bottom() || item->top() == current.y() ||
                item->bottom() == current.y() + height) {
                Q_EMIT xmoved();
                Q_EMIT ymoved();
            }
        }
    }
    bool found = false;
    const qreal low = moveLimitMin(&found);
    if (found && newX < low)
        newX = low;
    const qreal high = moveLimitMax(&found);
    if (found && newX + width > high)
        newX = high - width;
    const auto keepWithin = [&newX, width](const FrameItem *end) {
        if (newX < end->pos().x())
            newX = end->pos().x();
        else if (newX + width > end->pos().x() + end->rect().width())
            newX = end->right() - width;
    };
    if (m_lowerEnd) {
        if (m_lowerEnd->angle() > 0)
            newY = std::tan(m_lowerEnd->angle()) * left() - m_lowerEnd->lineOffset();
        else
            newY = m_lowerEnd->bottom();
        keepWithin(m_lowerEnd);
    }
    if (m_upperEnd) {
        if (m_upperEnd->angle() == 0)
            newY = m_upperEnd->top() - height;
        keepWithin(m_upperEnd);
    }
    return finishPlacement(change, QPointF(newX, newY));
}

bool VMullion::processXML(const QDomElement &element)
{
    const bool result = FrameItem::processXML(element);
    QString detail;
    ItemPosition position;
    m_gridPoints.clear(); // the element holds the whole state (undo reads it again)
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("detail")) {
            detail = child.text();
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
    setDetail(detail);
    setPos(position.x, position.y);
    setLength(position.h);
    emitAll();
    return result;
}

bool VMullion::postProcessXML()
{
    relinkEnds();
    // A restored state holds every measurement it had, and no more.
    if (!window() || !window()->isRestoring())
        createMeasurement();
    return true;
}

void VMullion::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Mullion::paint(painter, option, widget);
    const QRectF r = rect();
    const qreal w = r.width();
    const qreal h = r.height();
    const QColor c = pen().color();
    painter->save();
    painter->setPen(pen());
    if (collisions())
        painter->fillRect(r, Qt::yellow);

    QList<qreal> cuts;
    for (GridLine *line : gridLines()) {
        if (qgraphicsitem_cast<HGridLine *>(line) && line->isCut())
            cuts.append(line->yCenter() - top());
    }
    std::sort(cuts.begin(), cuts.end());
    qreal previous = 0;
    for (qreal k : cuts) {
        if (k - previous > m_maxStockLength)
            painter->fillRect(QRectF(0, previous, width(), k - previous), Qt::magenta);
        previous = k;
    }
    if (length() - previous > m_maxStockLength)
        painter->fillRect(QRectF(0, previous, width(), length() - previous), Qt::magenta);
    painter->drawRect(r);

    if (m_lowerEnd) {
        if (round2(left()) == round2(m_lowerEnd->left()))
            painter->fillRect(QRectF(0, 0, w * 0.5, h * 0.5), c);
        if (round2(right()) == round2(m_lowerEnd->right()))
            painter->fillRect(QRectF(w * 0.5, 0, w * 0.5, h * 0.5), c);
    } else {
        painter->fillRect(QRectF(0, 0, w, h / 25), c);
    }
    if (m_upperEnd) {
        if (round2(left()) == round2(m_upperEnd->left()))
            painter->fillRect(QRectF(0, h * 0.5, w * 0.5, h * 0.5), c);
        if (round2(right()) == round2(m_upperEnd->right()))
            painter->fillRect(QRectF(w * 0.5, h * 0.5, w * 0.5, h * 0.5), c);
    } else {
        painter->fillRect(QRectF(0, h * 0.96, w, h * 0.04), c);
    }
    painter->restore();
}
