// Part calculation of generated elevations of 50, 200 and 800 members: the time per member
// must not grow with the window (ratio = per-member time at 800 over that at 50, best of five
// runs in turns).
#include "bench/BenchSupport.h"

#include "scene/Material.h"
#include "scene/Window.h"

#include <QApplication>
#include <QSqlQuery>

#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!Bench::loadMemberCatalogue())
        return 1;
    const int bays[3] = {23, 98, 398}; // 50, 200 and 800 members
    int members[3] = {};
    Window windows[3];
    // The smaller windows are listed several times a run, so that every side runs about as
    // long and meets the machine's load alike.
    int repeats[3] = {};
    std::vector<Bench::Side> sides;
    for (int i = 0; i < 3; ++i) {
        windows[i].setSeriesName(QStringLiteral("S100"));
        windows[i].pushUndo(Bench::elevationXml(bays[i], &members[i]));
        windows[i].pullState();
        repeats[i] = (bays[2] + 2) / (bays[i] + 2);
        sides.emplace_back([&, i] {
            for (int r = 0; r < repeats[i]; ++r) {
                QSqlQuery(materialDatabase()).exec(QStringLiteral("delete from parts"));
                windows[i].partsList();
            }
        });
    }
    const std::vector<double> best = Bench::interleavedBest(5, sides);
    double perMember[3] = {};
    for (int i = 0; i < 3; ++i) {
        const double ms = best[size_t(i)] / repeats[i];
        perMember[i] = ms / members[i];
        std::printf("%4d members: %8.2f ms, %.4f ms per member\n", members[i], ms, perMember[i]);
    }
    Bench::printRatio(perMember[2] / perMember[0], 1.2);
    return 0;
}
