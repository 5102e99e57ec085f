// Part calculation of the panes of generated elevations of 50, 200 and 800 panes (a pane above
// and below the transom of every bay); the members' rows are in `parts` first, as in a window's
// parts list. Ratio = time per pane at 800 over that at 50, best of five runs in turns.
#include "bench/BenchSupport.h"

#include "core/Failures.h"
#include "infills/Glass.h"
#include "scene/Material.h"
#include "scene/Window.h"

#include <QApplication>
#include <QSqlQuery>

#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Bench::Details details;
    if (!Bench::loadGlassCatalogue(&details))
        return 1;

    const int bays[3] = {25, 100, 400};
    // Built beforehand, one window per size (each window is a scene of its own).
    std::vector<std::unique_ptr<Window>> windows;
    QList<FrameItem *> members[3];
    QList<Glass *> panes[3];
    for (int i = 0; i < 3; ++i) {
        windows.push_back(std::make_unique<Window>());
        const Bench::GlassElevation built =
            Bench::buildGlassElevation(*windows.back(), bays[i], details);
        members[i] = built.members;
        panes[i] = built.panes;
    }
    // The smaller windows' panes are calculated several times a run, so that every side runs
    // about as long and meets the machine's load alike; only the panes are timed.
    int repeats[3] = {};
    std::vector<Bench::Side> sides;
    for (int i = 0; i < 3; ++i) {
        repeats[i] = bays[2] / bays[i];
        sides.push_back(Bench::Side::selfTimed([&, i] {
            double ms = 0;
            for (int r = 0; r < repeats[i]; ++r) {
                QSqlQuery(materialDatabase()).exec(QStringLiteral("delete from parts"));
                Failures failures;
                for (FrameItem *member : std::as_const(members[i]))
                    member->calcParts(failures);
                ms += Bench::bestOf(1, [&] {
                    for (Glass *pane : std::as_const(panes[i]))
                        pane->calcParts(failures);
                });
            }
            return ms;
        }));
    }
    const std::vector<double> best = Bench::interleavedBest(5, sides);
    double perPane[3] = {};
    for (int i = 0; i < 3; ++i) {
        const double ms = best[size_t(i)] / repeats[i];
        perPane[i] = ms / panes[i].size();
        std::printf("%4lld panes: %8.2f ms, %.4f ms per pane\n", qlonglong(panes[i].size()), ms,
                    perPane[i]);
    }
    Bench::printRatio(perPane[2] / perPane[0], 1.2);
    return 0;
}
