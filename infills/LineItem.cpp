/*
 * Keeps a straight line between the centres of two items, held as a two-point polygon. Setting an
 * end subscribes the line to that item through follow(), and each move signal then runs
 * setPosition(), which recomputes both points. XML names the ends by object name, so
 * postProcessXML() can link them only once those items are in the window.
 */
#include "infills/LineItem.h"

#include "core/XmlText.h"
#include "core/XmlWriter.h"
#include "scene/PrintedLook.h"
#include "scene/Window.h"

#include <QDomDocument>
#include <QStyleOptionGraphicsItem>

LineItem::LineItem(QGraphicsItem *parent, Window *window)
    : FrameItem(parent, window)
{
    setClassName(QStringLiteral("LineItem"));
    setData(0, QStringLiteral("Line"));
    setZValue(1);
}

LineItem::~LineItem() = default;

void LineItem::follow(FrameItem *item)
{
    if (!item)
        return;
    // Unique connections let both ends be the same item, or an end be set twice, without a slot
    // running twice per signal.
    QObject::connect(item, &FrameItem::xmoved, this, &LineItem::setPosition, Qt::UniqueConnection);
    QObject::connect(item, &FrameItem::ymoved, this, &LineItem::setPosition, Qt::UniqueConnection);
    // A line to nothing means nothing: it goes with either end, as a measurement does.
    QObject::connect(item, &FrameItem::removed, this, &FrameItem::deleteInternally,
                     Qt::UniqueConnection);
    QObject::connect(item, &QObject::destroyed, this, &QObject::deleteLater, Qt::UniqueConnection);
}

void LineItem::setStartItem(FrameItem *item)
{
    // The disconnect drops everything this item sends to the line, so it is skipped while the
    // other end still relies on the same item.
    if (m_start && m_start != m_end)
        QObject::disconnect(m_start, nullptr, this, nullptr);
    m_start = item;
    follow(item);
}

void LineItem::setEndItem(FrameItem *item)
{
    if (m_end && m_end != m_start)
        QObject::disconnect(m_end, nullptr, this, nullptr);
    m_end = item;
    follow(item);
}

void LineItem::setPosition()
{
    if (!m_start || !m_end || isScheduledForDeletion())
        return;
    // A 100 by 100 rect at pos (30, 40) gives (80, 90). Rotation, scale and parents of the item do
    // not enter into it.
    const auto centre = [](const FrameItem *item) { return item->rect().center() + item->pos(); };
    prepareGeometryChange();
    setPolygon(QPolygonF{centre(m_start), centre(m_end)});
}

void LineItem::moveTo(qreal x, qreal y)
{
    // With both ends set, the place follows from them and a move of the line itself is ignored.
    if (!m_start || !m_end)
        FrameItem::moveTo(x, y);
}

void LineItem::dumpData(XmlWriter *writer)
{
    writer->writeTextElement(QStringLiteral("StartItem"),
                             m_start ? xmlSafeText(m_start->objectName()) : QString());
    writer->writeTextElement(QStringLiteral("EndItem"),
                             m_end ? xmlSafeText(m_end->objectName()) : QString());
    FrameItem::dumpData(writer);
}

void LineItem::dumpDataDom(QDomElement &element)
{
    QDomDocument document = element.ownerDocument();
    const auto textElement = [&](const QString &name, const FrameItem *item) {
        QDomElement e = document.createElement(name);
        e.appendChild(document.createTextNode(item ? xmlSafeText(item->objectName()) : QString()));
        element.appendChild(e);
    };
    textElement(QStringLiteral("StartItem"), m_start);
    textElement(QStringLiteral("EndItem"), m_end);
    FrameItem::dumpDataDom(element);
}

bool LineItem::postProcessXML()
{
    const QString start = m_element.firstChildElement(QStringLiteral("StartItem")).text();
    const QString end = m_element.firstChildElement(QStringLiteral("EndItem")).text();
    Window *w = window();
    if (start.isEmpty())
        return false;
    // A name that matches no item is not a failure: that end stays unset, setPosition() does
    // nothing and the result is still true. Only an empty name returns false, and for the end name
    // that comes after the start may have been linked.
    if (w) {
        if (FrameItem *item = w->topItemNamed(start))
            setStartItem(item);
    }
    if (end.isEmpty())
        return false;
    if (w) {
        if (FrameItem *item = w->topItemNamed(end))
            setEndItem(item);
    }
    setPosition();
    show();
    return true;
}

void LineItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    // A printed drawing shows no selection frame.
    if (option && (option->state & QStyle::State_Selected) && PrintedLook::isOn(scene())) {
        QStyleOptionGraphicsItem unselected(*option);
        unselected.state &= ~QStyle::State_Selected;
        FrameItem::paint(painter, &unselected, widget);
        return;
    }
    FrameItem::paint(painter, option, widget);
}
