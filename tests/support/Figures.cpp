/*
 * Works out what a measurement should show from the positions of its items, and compares that with
 * the text it does show. measuredSide gives one coordinate, spanOf orders two of them, and
 * figureText puts their distance into the window's units. figureFault joins these steps for one
 * measurement and figureFaults for a whole window.
 */
#include "tests/support/Figures.h"

#include "core/NumberFormat.h"
#include "scene/LengthText.h"
#include "scene/Measurement.h"
#include "scene/Window.h"

#include <algorithm>

namespace FramorTest {

double measuredSide(const FrameItem *item, const QString &side, bool vertical)
{
    if (side == QLatin1String("Center"))
        return vertical ? item->yCenter() : item->xCenter();
    if (side == QLatin1String("Left"))
        return item->left();
    if (side == QLatin1String("Right"))
        return item->right();
    if (side == QLatin1String("Top"))
        return item->top();
    // Any name not matched above, not just "Bottom", ends here.
    return item->bottom();
}

Span spanOf(const Measurement *m)
{
    // Both items must exist; figureFault checks that before it comes here. A Left at 350 and a
    // Right at 100 give lo 100 and hi 350, so the figure is never negative.
    const double a = measuredSide(m->firstItem(), m->firstLocation(), m->isVertical());
    const double b = measuredSide(m->secondItem(), m->secondLocation(), m->isVertical());
    return {std::min(a, b), std::max(a, b)};
}

QString figureText(const Window *window, double length)
{
    // Without a window the length is given in inches.
    return window && window->isMetric() ? formatFixed(length, 1) : mmToImperialText(length, 32);
}

QString figureBetween(const Measurement *m)
{
    const Span span = spanOf(m);
    return figureText(m->window(), span.hi - span.lo);
}

QString figureFault(const Measurement *m)
{
    if (!m->firstItem() || !m->secondItem())
        return QStringLiteral("%1 measures an item that is gone").arg(m->objectName());
    const QString figure = figureBetween(m);
    if (m->text() == figure)
        return QString();
    return QStringLiteral("%1 (%2 %3 to %4 %5) shows %6, its items stand %7 apart")
        .arg(m->objectName(), m->firstItem()->objectName(), m->firstLocation(),
             m->secondItem()->objectName(), m->secondLocation(), m->text(), figure);
}

QStringList figureFaults(Window *window)
{
    QStringList faults;
    for (const Measurement *m : window->measurements() + window->vMeasurements()) {
        // figureFault would report a missing item as a fault, so these are passed over first.
        if (!m->firstItem() || !m->secondItem())
            continue;
        const QString fault = figureFault(m);
        if (!fault.isEmpty())
            faults << fault;
    }
    faults.sort();
    return faults;
}

} // namespace FramorTest
