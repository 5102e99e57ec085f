#pragma once

#include <QPointF>
#include <QString>

class FrameItem;
class Mullion;
class Window;

// The view's drop steps of members and grid lines: what a palette entry dropped on the
// elevation makes of them. Each makes nothing (null) when its kind is not registered.
class MemberDrop
{
public:
    // A head, sill or transom; its component is the last of the three the type names.
    static FrameItem *createHMullion(Window *window, const QString &type, const QString &detail,
                                     QPointF scenePos);
    // A jamb or mullion.
    static FrameItem *createVMullion(Window *window, const QString &type, const QString &detail,
                                     QPointF scenePos);
    // Grid lines keep their own x (200 mm left of the frame) or y (200 mm above it).
    static FrameItem *createHGridLine(Window *window, const QString &type, const QString &detail,
                                      QPointF scenePos);
    static FrameItem *createVGridLine(Window *window, const QString &type, const QString &detail,
                                      QPointF scenePos);

private:
    // A new member's own placement: detail, position, ends, the 2500 mm of a member that joins
    // nothing, the snap to the end it joins, its measurements.
    static void place(Mullion *member, const QString &detail, QPointF scenePos);
};
