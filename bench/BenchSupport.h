#pragma once

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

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

// One side of a comparison: `work` is timed; `prepare` and `finish`, when given, run untimed
// just before and after it (building the input, checking and tearing down the result).
struct Side
{
    // A plain callable is a side without untimed steps.
    template<typename Work, std::enable_if_t<!std::is_same_v<std::decay_t<Work>, Side>, int> = 0>
    Side(Work work)
        : work(std::move(work))
    {
    }
    Side(std::function<void()> prepare, std::function<void()> work,
         std::function<void()> finish = {})
        : prepare(std::move(prepare))
        , work(std::move(work))
        , finish(std::move(finish))
    {
    }

    // A side that times itself: `timed` returns the milliseconds its run counts (for runs
    // whose untimed steps come between timed ones).
    static Side selfTimed(std::function<double()> timed)
    {
        Side side([] {});
        side.timed = std::move(timed);
        return side;
    }

    std::function<void()> prepare;
    std::function<void()> work;
    std::function<void()> finish;
    std::function<double()> timed;
};

// Runs every side `runs` times (at least five), in turns, each round starting with the next
// side, so that a loaded machine slows all sides alike; returns each side's best time in
// milliseconds, in the order given.
std::vector<double> interleavedBest(int runs, const std::vector<Side> &sides);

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
