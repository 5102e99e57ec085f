/*
 * Works out a measurement's figure from where its two items stand and compares it with the text
 * shown. figureFault first makes sure that both items exist, because spanOf uses them unchecked.
 */
#include "tests/members/MeasuredSpan.h"

#include "core/NumberFormat.h"
#include "scene/LengthText.h"
#include "scene/Measurement.h"
#include "scene/Window.h"

#include <algorithm>

qreal sideOf(const FrameItem *item, const QString &side, bool vertical)
{
    if (side == QLatin1String("Center"))
        return vertical ? item->yCenter() : item->xCenter();
    if (side == QLatin1String("Left"))
        return item->left();
    if (side == QLatin1String("Right"))
        return item->right();
    if (side == QLatin1String("Top"))
        return item->top();
    // Any name not matched above ends here, a misspelt one included.
    return item->bottom();
}

Span spanOf(const Measurement *m)
{
    const qreal a = sideOf(m->firstItem(), m->firstLocation(), m->isVertical());
    const qreal b = sideOf(m->secondItem(), m->secondLocation(), m->isVertical());
    // The order of the items does not matter: sides at 500 and 200 give 200 to 500, a length of
    // 300.
    return {std::min(a, b), std::max(a, b)};
}

QString figureText(const Window *window, qreal length)
{
    return window->isMetric() ? formatFixed(length, 1) : mmToImperialText(length, 32);
}

QString figureFault(const Window *window, const Measurement *m)
{
    if (!m->firstItem() || !m->secondItem())
        return QStringLiteral("%1 measures an item that is gone").arg(m->objectName());
    const Span span = spanOf(m);
    const QString truth = figureText(window, span.hi - span.lo);
    // Texts are compared, not lengths, so a difference too small to show is no fault.
    if (m->text() == truth)
        return QString();
    return QStringLiteral("%1 (%2 %3 to %4 %5) shows %6, its items stand %7 apart")
        .arg(m->objectName(), m->firstItem()->objectName(), m->firstLocation(),
             m->secondItem()->objectName(), m->secondLocation(), m->text(), truth);
}
