#pragma once

#include "server/JobServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Shared by the benchmarks: best-of-N timing and the catalogue they run on.
class FrameItem;
class Glass;
class HMullion;
class Window;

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

// The program's item kinds registered and the members benchmarks' catalogue (members.sql)
// loaded; false after printing the error.
bool loadMemberCatalogue();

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

// A window read from an elevation's XML, every member with its automatic measurements and their
// lanes laid out; `transoms`, when given, gets the transoms ("TR..."), left to right.
std::unique_ptr<Window> measuredElevation(const QString &xml, QList<HMullion *> *transoms);

// The program's item kinds registered, the glass benchmarks' catalogue (glass.sql, with the
// transom's connection set) and the details their elevations are drawn with; false after
// printing the error.
bool loadGlassCatalogue(Details *details);

// A window's members and the panes made in it: one above and one below each bay's transom.
struct GlassElevation
{
    QList<FrameItem *> members;
    QList<Glass *> panes;
};
// Builds an elevation of `bays` bays of the glass details in `window`, panes included.
GlassElevation buildGlassElevation(Window &window, int bays, const Details &details);

// Points HOME and the XDG directories at directories below `home`, so that settings, caches and
// the recovery file of a run stay out of the user's; `privateDirs` adds XDG_RUNTIME_DIR and TMPDIR
// and makes every one owner-only, as the private files want.
void useHome(const QTemporaryDir &home, bool privateDirs = false);

// Prints each message box to stderr and counts it in `*boxes`; the box gets its default answer.
void countBoxes(int *boxes);

// Starts `server` on a free port with `session` open and trusts its certificate; false after
// printing the error.
bool startServer(JobServer &server, const QString &session);

// Runs the event loop until `done` or `ms` milliseconds; returns `done()`.
bool waitFor(const std::function<bool()> &done, int ms);

// A benchmark against the in-process job server: HOME and the XDG directories below a directory
// of the run (see useHome), the application with the program's item kinds, message boxes counted
// in `boxes`, and `server` started with `session` open (see startServer).
class ServerRun
{
    struct Home
    {
        explicit Home(bool privateDirs) { useHome(dir, privateDirs); }
        QTemporaryDir dir;
    };
    Home m_home;
    QApplication m_app;

public:
    ServerRun(int &argc, char **argv, const QString &session, bool privateDirs = false);

    bool started() const { return m_started; }
    QString filePath(const QString &name) const { return m_home.dir.filePath(name); }
    // A bootstrap file that starts the program on job `reference` of the server; empty when it
    // cannot be written.
    QString writeBootstrap(const QString &reference) const;

    int boxes = 0;
    JobServer server;

private:
    QString m_session;
    bool m_started = false;
};

// The benchmark's last two lines: the figure its ratio must stay within, then the ratio
// (scripts/bench reads them for its table).
inline void printRatio(double ratio, double figure)
{
    std::printf("figure: %g\nratio: %.3f\n", figure, ratio);
    std::fflush(stdout);
}

} // namespace Bench
