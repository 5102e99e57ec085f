#include "scene/FigureCheck.h"

#include <cmath>

bool FigureCheck::isSound(double value)
{
    return std::isfinite(value) && std::abs(value) <= Bound;
}
