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

// The catalogue details an elevation is drawn with.
struct Details
{
    QString series = QStringLiteral("S100");
    QString jamb = QStringLiteral("JAMB-1");
    QString head = QStringLiteral("HEAD-1");
    QString sill = QStringLiteral("SILL-1");
    QString mullion = QStringLiteral("VM-1");
    QString transom = QStringLiteral("HM-1");
    bool staggered = true; // transoms at staggered heights, else all at mid height
};

// The XML of a window elevation with `bays` bays of 1000 mm and 3000 mm high: two jambs, head
// and sill, a vertical mullion between bays and a transom in each bay, every member linked to
// its ends.
QString elevationXml(int bays, int *members = nullptr, const Details &details = Details());

inline void printRatio(double ratio)
{
    std::printf("ratio: %.3f\n", ratio);
    std::fflush(stdout);
}

} // namespace Bench
