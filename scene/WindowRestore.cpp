// Window: the items an undo or a redo puts back as their step stored them.
#include "scene/Window.h"

#include "scene/FrameItem.h"
#include "scene/ItemFactory.h"
#include "scene/Measurement.h"
#include "scene/WindowItems.h"

#include <QDomDocument>
#include <QSet>
#include <QSignalBlocker>
#include <QTextStream>

#include <algorithm>
#include <cmath>

using WindowItems::liveFrameItem;
using WindowItems::tagOf;

namespace {

QString textBesidesPlace(const QDomElement &element)
{
    QString text;
    QTextStream stream(&text);
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (child.tagName() != QLatin1String("Position"))
            child.save(stream, -1);
    }
    return text;
}

// Whether the item's state differs from the element in more than its place: only then is it
// linked again (a pane links by place, where a restore puts it exactly as it was).
bool differsBeyondPlace(FrameItem *item, const QDomElement &element)
{
    QDomDocument now;
    item->dumpDom(now);
    const QDomElement current = now.documentElement().firstChildElement();
    return current.tagName() != element.tagName() ||
           textBesidesPlace(current) != textBesidesPlace(element);
}

// Whether two figures differ by a rounding only (a figure drawn again from the same items).
bool roundingApart(qreal a, qreal b)
{
    return std::abs(a - b) <= 1e-9 * std::max({qreal(1), std::abs(a), std::abs(b)});
}

bool roundingApart(const QRectF &a, const QRectF &b)
{
    return roundingApart(a.x(), b.x()) && roundingApart(a.y(), b.y()) &&
           roundingApart(a.width(), b.width()) && roundingApart(a.height(), b.height());
}

} // namespace

void Window::restoreItems(const QList<ItemRestore> &restores, bool exact)
{
    if (restores.isEmpty())
        return;
    const bool wasReloading = m_reloading;
    const bool wasRestoring = m_restoring;
    m_restoring = true;
    setReloading(true);

    QList<QPointer<FrameItem>> taken;
    QList<QPointer<FrameItem>> relinked;
    for (const ItemRestore &restore : restores) {
        FrameItem *item = restore.item;
        const QDomElement &element = restore.element;
        if (item && (element.isNull() || item->className() != element.tagName())) {
            item->deleteInternally();
            item = nullptr;
        }
        if (element.isNull())
            continue;
        if (item) {
            const bool relink = !exact || differsBeyondPlace(item, element);
            // What follows the item hears of it once all are back: before, it would follow
            // an item half restored (a member still between its old ends).
            const QSignalBlocker quiet(item);
            if (!item->processXML(element))
                continue;
            item->takeStoredPlace();
            taken.append(item);
            if (relink)
                relinked.append(item);
        } else if (FrameItem *made = ItemFactory::createItem(this, element)) {
            taken.append(made);
            relinked.append(made);
        }
    }
    updateFrameRect(nullptr);
    // As a rebuild links them: the measurements first, by name.
    std::stable_sort(relinked.begin(), relinked.end(),
                     [](const QPointer<FrameItem> &a, const QPointer<FrameItem> &b) {
                         const bool am = a && tagOf(a) == QLatin1String("Measurement");
                         const bool bm = b && tagOf(b) == QLatin1String("Measurement");
                         if (am != bm)
                             return am;
                         return am && a->objectName() < b->objectName();
                     });
    for (const QPointer<FrameItem> &item : std::as_const(relinked)) {
        if (item && !item->isScheduledForDeletion())
            item->postProcessXML();
    }
    QSet<const FrameItem *> put;
    for (const QPointer<FrameItem> &item : std::as_const(taken)) {
        if (!item || item->isScheduledForDeletion())
            continue;
        put.insert(item);
        // The step's places stand where nothing changed the items since; a state merged with a
        // later change is one no step stored, and the items follow their links in it.
        if (exact)
            item->takeStoredPlace();
        else
            item->emitAll();
    }
    setReloading(wasReloading);
    m_restoring = wasRestoring;
    updateFrameRect(nullptr);
    // What draws from the items put back follows them (its figure, its chain); the overlaps are
    // marked again. Put back as stored, it keeps the place stored to the bit: drawn again from
    // the same items, a figure may come out a rounding away from the one its history gave. One
    // whose items changed since without a step of their own follows them.
    for (QGraphicsItem *graphicsItem : items()) {
        FrameItem *item = liveFrameItem(graphicsItem);
        if (!item)
            continue;
        const QList<FrameItem *> followed = item->followedItems();
        if (!put.contains(item) &&
            std::none_of(followed.begin(), followed.end(),
                         [&put](const FrameItem *f) { return put.contains(f); }))
            continue;
        const QRectF rect = item->rect();
        const QPointF at = item->pos();
        item->followAgain();
        if (!exact || !roundingApart(item->rect(), rect))
            continue;
        if (item->rect() != rect)
            item->setRect(rect);
        if (item->pos() != at)
            item->setPos(at);
    }
    for (QGraphicsItem *graphicsItem : items()) {
        if (FrameItem *item = liveFrameItem(graphicsItem))
            item->checkCollisions();
    }
    update();
}

void Window::restoreAttributes(const QDomElement &e)
{
    bool ok = false;
    const qreal size = e.attribute(QStringLiteral("fontSize")).toDouble(&ok);
    if (ok && size != m_fontSize)
        setTextSize(size);
    const bool metric = e.attribute(QStringLiteral("Metric")) == QLatin1String("Yes");
    if (metric != m_metric)
        setMetric(metric);
    const QString series = e.attribute(QStringLiteral("SeriesName"));
    if (series != xmlAttributes().value(0).second)
        setSeriesName(series);
    readOptions(e);
}
