/*
 * Tests geometry figures and parses text sizes; NaN and infinities fail, and a rejected text
 * leaves *points untouched.
 */
#include "scene/FigureCheck.h"

#include <QString>

#include <cmath>

bool FigureCheck::isSound(double value)
{
    return std::isfinite(value) && std::abs(value) <= Bound;
}

bool FigureCheck::readTextSize(const QString &text, double *points)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !isTextSize(value))
        return false;
    *points = value;
    return true;
}
