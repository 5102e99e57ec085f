#include "estimating/TrialLengths.h"

#include <algorithm>
#include <cmath>

QList<double> trialLengths(double first, double step, double bound, double *count)
{
    *count = 0;
    QList<double> lengths;
    const double limit = bound - 0.001;
    if (!(step > 0) || !(bound > first) || !std::isfinite(first) || !std::isfinite(limit) ||
        !(limit > 0))
        return lengths;
    // The first k whose length is above 0, and the first k whose length reaches the limit,
    // each nudged past the rounding of the division (a few steps at most, so that huge
    // counts, which are refused anyway, cannot hold us here).
    double begin = first > 0 ? 0 : std::floor(-first / step);
    for (int i = 0; i < 4 && first + begin * step <= 0; ++i)
        ++begin;
    double end = std::max(begin, std::ceil((limit - first) / step));
    for (int i = 0; i < 4 && end > begin && first + (end - 1) * step >= limit; ++i)
        --end;
    for (int i = 0; i < 4 && first + end * step < limit; ++i)
        ++end;
    *count = std::max(0.0, end - begin);
    if (*count > maxTrials)
        return lengths;
    for (double k = begin; k < end; ++k)
        lengths.append(first + k * step);
    return lengths;
}
