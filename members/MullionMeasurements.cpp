#include "members/MullionMeasurements.h"

#include "members/GridLine.h"
#include "members/Mullion.h"
#include "scene/ItemTypes.h"
#include "scene/Measurement.h"
#include "scene/Window.h"

void MullionMeasurements::ensure(Window *window, bool vertical, FrameItem *a, const QString &sa,
                                 FrameItem *b, const QString &sb)
{
    const bool exists = vertical ? window->findVMeasurement(a, sa, b, sb) != nullptr
                                 : window->findMeasurement(a, sa, b, sb) != nullptr;
    if (exists)
        return;
    Measurement *measurement = Measurement::create(window, vertical);
    if (measurement && !measurement->bind(a, sa, b, sb))
        delete measurement;
}

void MullionMeasurements::create(Mullion *member)
{
    Window *window = member ? member->window() : nullptr;
    if (!window)
        return;
    FrameItem *lower = member->lowerEnd();
    FrameItem *upper = member->upperEnd();
    const QRectF sceneRect = member->rect().translated(member->pos());
    // Looked up with the sides recorded: a one-ended member measures to its own far edge.
    const Axis on = member->along();
    const Axis off = member->across();
    const bool vertical = !member->isHorizontal();
    ensure(window, vertical, lower ? lower : member, lower ? on.endSide() : on.startSide(),
           upper ? upper : member, upper ? on.startSide() : on.endSide());
    // To the nearest parallel members on both sides, across.
    const QList<int> parallel{vertical ? VMullionType : HMullionType};
    if (FrameItem *before =
            window->itemOfClassInDirection(off.backward(), sceneRect, member, parallel))
        ensure(window, !vertical, before, off.endSide(), member, off.startSide());
    if (FrameItem *after =
            window->itemOfClassInDirection(off.forward(), sceneRect, member, parallel)) {
        // A horizontal member measures down to the one below; a vertical one is measured from
        // the one on its right.
        if (vertical)
            ensure(window, false, after, off.startSide(), member, off.endSide());
        else
            ensure(window, true, member, off.endSide(), after, off.startSide());
    }
    member->emitAll();
}
