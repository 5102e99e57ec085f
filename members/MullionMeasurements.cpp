/*
 * Works out which dimension lines a member should have from its ends and its nearest parallel
 * neighbours, and uses that one list for two purposes. complete() goes through it and creates the
 * lines the window lacks, skipping those whose name is in the member's deleted list. ownName()
 * goes through it to tell whether a given measurement belongs to the member. Both compare by the
 * text key of nameOf(), so a change to that key affects what counts as deleted.
 */
#include "members/MullionMeasurements.h"

#include "members/GridLine.h"
#include "members/Mullion.h"
#include "scene/ItemTypes.h"
#include "scene/Measurement.h"
#include "scene/Window.h"

#include <algorithm>

bool MullionMeasurements::ensure(Window *window, const Wanted &m)
{
    const bool exists = m.vertical ? window->findVMeasurement(m.a, m.sa, m.b, m.sb) != nullptr
                                   : window->findMeasurement(m.a, m.sa, m.b, m.sb) != nullptr;
    if (exists)
        return false;
    Measurement *measurement = Measurement::create(window, m.vertical);
    if (!measurement)
        return false;
    // A measurement that cannot be bound to its two sides is deleted again, and the caller is told
    // that nothing was made.
    if (!measurement->bind(m.a, m.sa, m.b, m.sb)) {
        delete measurement;
        return false;
    }
    return true;
}

QList<MullionMeasurements::Wanted> MullionMeasurements::wanted(Mullion *member)
{
    QList<Wanted> list;
    Window *window = member ? member->window() : nullptr;
    if (!window)
        return list;
    list.reserve(3);
    FrameItem *lower = member->lowerEnd();
    FrameItem *upper = member->upperEnd();
    const QRectF sceneRect = member->rect().translated(member->pos());
    // Looked up with the sides recorded: a one-ended member measures to its own far edge.
    const Axis on = member->along();
    const Axis off = member->across();
    const bool vertical = !member->isHorizontal();
    // The span runs between the facing sides of the two ends. With a lower end alone it goes from
    // that end's end side to the member's own end side; with neither, both sides are the member's
    // own.
    list.append({vertical, lower ? lower : member, lower ? on.endSide() : on.startSide(),
                 upper ? upper : member, upper ? on.startSide() : on.endSide()});
    // To the nearest parallel members on both sides, across.
    static const QList<int> verticals{VMullionType};
    static const QList<int> horizontals{HMullionType};
    const QList<int> &parallel = vertical ? verticals : horizontals;
    if (FrameItem *before =
            window->itemOfClassInDirection(off.backward(), sceneRect, member, parallel))
        list.append({!vertical, before, off.endSide(), member, off.startSide()});
    if (FrameItem *after =
            window->itemOfClassInDirection(off.forward(), sceneRect, member, parallel)) {
        // A horizontal member measures down to the one below; a vertical one is measured from
        // the one on its right.
        if (vertical)
            list.append({false, after, off.startSide(), member, off.endSide()});
        else
            list.append({true, member, off.endSide(), after, off.startSide()});
    }
    return list;
}

QString MullionMeasurements::nameOf(const Wanted &m)
{
    QString a = m.a->objectName() + QLatin1Char(':') + m.sa;
    QString b = m.b->objectName() + QLatin1Char(':') + m.sb;
    // Sorting the two halves makes the key independent of order: B:Left with A:Right, given either
    // way round, yields "H A:Right B:Left".
    if (b < a)
        std::swap(a, b);
    return (m.vertical ? QStringLiteral("V ") : QStringLiteral("H ")) + a + QLatin1Char(' ') + b;
}

bool MullionMeasurements::complete(Mullion *member)
{
    Window *window = member ? member->window() : nullptr;
    if (!window)
        return false;
    const QStringList &deleted = member->deletedMeasurements();
    bool made = false;
    // ensure() stands left of the || so that it still runs after an earlier one was made; with
    // made first, the loop would stop creating after one success.
    for (const Wanted &m : wanted(member)) {
        // Named only to be looked for: most members have none deleted.
        if (deleted.isEmpty() || !deleted.contains(nameOf(m)))
            made = ensure(window, m) || made;
    }
    return made;
}

QString MullionMeasurements::ownName(Mullion *member, const Measurement *measurement)
{
    if (!measurement || !measurement->firstItem() || !measurement->secondItem())
        return QString();
    const QString name =
        nameOf({measurement->isVertical(), measurement->firstItem(), measurement->firstLocation(),
                measurement->secondItem(), measurement->secondLocation()});
    // Compared by key, not by pointer and side, so a measurement bound with its two items swapped
    // is still recognised.
    for (const Wanted &m : wanted(member)) {
        if (nameOf(m) == name)
            return name;
    }
    return QString();
}
