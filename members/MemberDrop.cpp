#include "members/MemberDrop.h"

#include "members/HGridLine.h"
#include "members/Mullion.h"
#include "members/VGridLine.h"
#include "scene/ItemFactory.h"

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
    place(qobject_cast<Mullion *>(item), detail, scenePos);
    return item;
}

FrameItem *MemberDrop::createVMullion(Window *window, const QString &type, const QString &detail,
                                      QPointF scenePos)
{
    FrameItem *item = ItemFactory::construct(QStringLiteral("VMullion"), window);
    if (!item)
        return nullptr;
    item->setComponentType(type.contains(QLatin1String("VMullion")) ? QStringLiteral("VMullion")
                                                                    : QStringLiteral("Jamb"));
    place(qobject_cast<Mullion *>(item), detail, scenePos);
    return item;
}

FrameItem *MemberDrop::createHGridLine(Window *window, const QString &, const QString &,
                                       QPointF scenePos)
{
    auto *line =
        qobject_cast<HGridLine *>(ItemFactory::construct(QStringLiteral("HGridLine"), window));
    if (line)
        line->placeAt(scenePos);
    return line;
}

FrameItem *MemberDrop::createVGridLine(Window *window, const QString &, const QString &,
                                       QPointF scenePos)
{
    auto *line =
        qobject_cast<VGridLine *>(ItemFactory::construct(QStringLiteral("VGridLine"), window));
    if (line)
        line->placeAt(scenePos);
    return line;
}

void MemberDrop::place(Mullion *member, const QString &detail, QPointF scenePos)
{
    if (!member)
        return;
    member->setDetail(detail);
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
}
