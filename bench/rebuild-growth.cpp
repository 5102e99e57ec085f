// Rebuilding windows of 125 and of 2,000 members from their XML (as bench/rebuild): the time
// per member must not grow with the window (ratio = per-member time at 2,000 over that at
// 125). The two sizes alternate, run after run, and each keeps its best time.
#include "bench/BenchSupport.h"

#include "scene/Window.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>

namespace {

struct Size
{
    int bays;
    int members = 0;
    QString xml = {};
    double best = 1e300;
};

double rebuildOnce(const QString &xml)
{
    Window window;
    window.pushUndo(xml); // seeding and tearing down are not part of the rebuild
    return Bench::bestOf(1, [&window] { window.pullState(); });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!Bench::loadMemberCatalogue())
        return 1;
    Size sizes[2] = {{61}, {999}}; // 125 and 2,001 members
    for (Size &size : sizes)
        size.xml = Bench::elevationXml(size.bays, &size.members);
    for (int run = 0; run < 7; ++run) {
        for (Size &size : sizes)
            size.best = std::min(size.best, rebuildOnce(size.xml));
    }
    for (const Size &size : sizes)
        std::printf("%5d members: rebuild %8.2f ms, %.4f ms per member\n", size.members, size.best,
                    size.best / size.members);
    Bench::printRatio((sizes[1].best / sizes[1].members) / (sizes[0].best / sizes[0].members),
                      1.3);
    return 0;
}
