#include "members/MemberDrop.h"

#include "members/GridLine.h"
#include "members/Mullion.h"
#include "scene/ItemFactory.h"
#include "scene/Window.h"
#include "scene/WindowItems.h"

namespace {

// True when a live, shown frame item other than `except` is among the items: a member is never
// put on one.
bool taken(const QList<QGraphicsItem *> &items, const FrameItem *except)
{
    for (QGraphicsItem *item : items) {
        const FrameItem *frameItem = WindowItems::liveFrameItem(item);
        if (frameItem && frameItem != except && item->isVisible() &&
            WindowItems::tagOf(item) == QLatin1String("MVObject"))
            return true;
    }
    return false;
}

} // namespace

FrameItem *MemberDrop::createHMullion(Window *window, const QString &type, const QString &detail,
                                      QPointF scenePos)
{
    FrameItem *item = ItemFactory::construct(QStringLiteral("HMullion"), window);
    if (!item)
        return nullptr;
    QString component;
    if (type.contains(QLatin1String("HMullion")))
        component = QStringLiteral("HMullion");
    if (type.contains(QLatin1String("Head")))
        component = QStringLiteral("Head");
    if (type.contains(QLatin1String("Sill")))
        component = QStringLiteral("Sill");
    item->setComponentType(component);
    return placed(item, detail, scenePos);
}

FrameItem *MemberDrop::createVMullion(Window *window, const QString &type, const QString &detail,
                                      QPointF scenePos)
{
    FrameItem *item = ItemFactory::construct(QStringLiteral("VMullion"), window);
    if (!item)
        return nullptr;
    item->setComponentType(type.contains(QLatin1String("VMullion")) ? QStringLiteral("VMullion")
                                                                    : QStringLiteral("Jamb"));
    return placed(item, detail, scenePos);
}

bool MemberDrop::acceptsMemberAt(Window *window, const QString &, QPointF scenePos)
{
    return window && !taken(window->items(scenePos), nullptr);
}

FrameItem *MemberDrop::placed(FrameItem *item, const QString &detail, QPointF scenePos)
{
    if (place(qobject_cast<Mullion *>(item), detail, scenePos))
        return item;
    delete item;
    return nullptr;
}

FrameItem *MemberDrop::createHGridLine(Window *window, const QString &, const QString &,
                                       QPointF scenePos)
{
    return createGridLine(window, QStringLiteral("HGridLine"), scenePos);
}

FrameItem *MemberDrop::createVGridLine(Window *window, const QString &, const QString &,
                                       QPointF scenePos)
{
    return createGridLine(window, QStringLiteral("VGridLine"), scenePos);
}

FrameItem *MemberDrop::createGridLine(Window *window, const QString &kind, QPointF scenePos)
{
    auto *line = qobject_cast<GridLine *>(ItemFactory::construct(kind, window));
    if (line)
        line->placeAt(scenePos); // along, it keeps its place 200 mm before the frame
    return line;
}

bool MemberDrop::place(Mullion *member, const QString &detail, QPointF scenePos)
{
    if (!member)
        return false;
    member->setDetail(detail);
    // Refused here, the move would leave the member where it was made, at the origin, to join
    // the frame from there.
    const QRectF area(scenePos, member->rect().size());
    if (taken(member->window()->items(area, Qt::IntersectsItemShape), member))
        return false;
    member->setPos(scenePos);
    if (!member->connect()) {
        member->setLength(2500);
    } else if (FrameItem *end = member->lowerEnd() ? member->lowerEnd() : member->upperEnd()) {
        // A new member within 150 mm of an edge of the member it joins lies flush with it.
        if (member->isHorizontal()) {
            if (member->top() - 150 < end->top())
                member->setT(end->top());
            else if (member->bottom() + 150 > end->bottom())
                member->setB(end->bottom());
        } else {
            if (member->left() - 150 < end->left())
                member->setL(end->left());
            else if (member->right() + 150 > end->right())
                member->setR(end->right());
        }
    }
    member->createMeasurement();
    // Where it landed, for everything that follows it.
    member->emitAll();
    return true;
}
