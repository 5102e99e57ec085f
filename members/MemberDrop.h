#pragma once

#include <QPointF>
#include <QString>

class FrameItem;
class Mullion;
class Window;

// The view's drop steps of members and grid lines: what a palette entry dropped on the
// elevation makes of them. Each makes nothing (null) when its kind is not registered.
//
// A member lands where it is dropped or not at all: a place that a member, pane or other frame
// item holds takes none (a move there is refused as well), so that drop makes nothing.
class MemberDrop
{
public:
    // A head, sill or transom; its component is the last of the three the type names.
    static FrameItem *createHMullion(Window *window, const QString &type, const QString &detail,
                                     QPointF scenePos);
    // A jamb or mullion.
    static FrameItem *createVMullion(Window *window, const QString &type, const QString &detail,
                                     QPointF scenePos);
    // True when no frame item holds the point: a drag of a member may drop there.
    static bool acceptsMemberAt(Window *window, const QString &palette, QPointF scenePos);
    // Grid lines keep their own x (200 mm left of the frame) or y (200 mm above it).
    static FrameItem *createHGridLine(Window *window, const QString &type, const QString &detail,
                                      QPointF scenePos);
    static FrameItem *createVGridLine(Window *window, const QString &type, const QString &detail,
                                      QPointF scenePos);

private:
    // The grid line of the kind, placed across at the drop.
    static FrameItem *createGridLine(Window *window, const QString &kind, QPointF scenePos);
    // A new member's own placement: detail, position, ends, the 2500 mm of a member that joins
    // nothing, the snap to the end it joins, its measurements. False, with nothing placed,
    // when another item holds the place it would take at the drop.
    static bool place(Mullion *member, const QString &detail, QPointF scenePos);
    // The member made and placed, or null (and nothing left of it) when it takes no place.
    static FrameItem *placed(FrameItem *item, const QString &detail, QPointF scenePos);
};
