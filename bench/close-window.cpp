// Closing windows of 1,000 and 4,000 bays (2,003 and 8,003 members), every member measured and
// the lanes laid out, as a user closes a job or a window is read anew over its items: every
// item goes. Each going costs the same in a large window as in a small one (ratio = time per
// member at 8,003 members over that at 2,003, best of five runs in turns; figure 2).
#include "bench/BenchSupport.h"

#include "scene/Window.h"

#include <QApplication>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Size
{
    int bays;
    int members = 0;
    int items = 0;
    QString xml = {};
    std::unique_ptr<Window> window = {};
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!Bench::loadMemberCatalogue())
        return 1;
    Size sizes[2] = {{1000}, {4000}};
    std::vector<Bench::Side> sides;
    for (Size &size : sizes) {
        size.xml = Bench::elevationXml(size.bays, &size.members);
        Size *s = &size;
        sides.emplace_back(
            [s] {
                s->window = Bench::measuredElevation(s->xml, nullptr);
                // As a window a user closes has had them: the scene's queued work done (its
                // new items polished), so that closing does not pay for it.
                QCoreApplication::processEvents();
                s->items = s->window->items().size();
            },
            [s] { s->window.reset(); });
    }
    const std::vector<double> best = Bench::interleavedBest(5, sides);
    double perMember[2] = {};
    for (int i = 0; i < 2; ++i) {
        const Size &size = sizes[i];
        perMember[i] = best[size_t(i)] / size.members;
        std::printf("%4d bays, %4d members, %5d items: close %8.2f ms, %.5f ms per member\n",
                    size.bays, size.members, size.items, best[size_t(i)], perMember[i]);
    }
    Bench::printRatio(perMember[1] / perMember[0], 2);
    return 0;
}
