#pragma once

#include <QList>

// More trial lengths than this are a mistake of the settings, not a wish.
constexpr qint64 maxTrials = 1000;

// The trial lengths first + k * step, k = 0, 1, ..., that lie above 0 (0 would mean the
// standard length) and below bound - 0.001 mm. Computed from k, not by repeated sums, so that
// rounding never adds or drops the length next to the bound. `count` is how many there are;
// the list is only made when there are at most maxTrials.
QList<double> trialLengths(double first, double step, double bound, double *count);
