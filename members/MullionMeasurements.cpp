#include "members/MullionMeasurements.h"

#include "members/GridLine.h"
#include "members/HMullion.h"
#include "members/Mullion.h"
#include "members/VMullion.h"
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
    if (member->isHorizontal()) {
        ensure(window, false, lower ? lower : member,
               lower ? QStringLiteral("Right") : QStringLiteral("Left"), upper ? upper : member,
               upper ? QStringLiteral("Left") : QStringLiteral("Right"));
        const QList<int> across{HMullion::Type};
        if (FrameItem *above = window->itemOfClassInDirection('u', sceneRect, member, across))
            ensure(window, true, above, QStringLiteral("Bottom"), member, QStringLiteral("Top"));
        if (FrameItem *below = window->itemOfClassInDirection('d', sceneRect, member, across))
            ensure(window, true, member, QStringLiteral("Bottom"), below, QStringLiteral("Top"));
    } else {
        ensure(window, true, lower ? lower : member,
               lower ? QStringLiteral("Bottom") : QStringLiteral("Top"), upper ? upper : member,
               upper ? QStringLiteral("Top") : QStringLiteral("Bottom"));
        const QList<int> across{VMullion::Type};
        if (FrameItem *left = window->itemOfClassInDirection('l', sceneRect, member, across))
            ensure(window, false, left, QStringLiteral("Right"), member, QStringLiteral("Left"));
        if (FrameItem *right = window->itemOfClassInDirection('r', sceneRect, member, across))
            ensure(window, false, right, QStringLiteral("Left"), member, QStringLiteral("Right"));
    }
    member->emitAll();
}
