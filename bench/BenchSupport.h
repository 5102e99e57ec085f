#pragma once

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>

// Shared by the benchmarks: best-of-N timing and the catalogue they run on.
namespace Bench {

// The fastest of `runs` runs of `work`, in milliseconds.
inline double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// Opens Material and loads a catalogue from tests/fixtures; false after printing the error.
bool loadCatalogue(const QString &fixture);

// The XML of a window elevation with `bays` bays: two jambs, head and sill, a vertical mullion
// between bays and a transom in each bay, every member linked to its ends.
QString elevationXml(int bays, int *members = nullptr);

inline void printRatio(double ratio)
{
    std::printf("ratio: %.3f\n", ratio);
    std::fflush(stdout);
}

} // namespace Bench
