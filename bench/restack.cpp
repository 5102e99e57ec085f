// Laying out the lanes of every measurement of windows of 2,000 and 4,000 bays (4,003 and
// 8,003 members), each member measured as it measures itself when placed: the first restack,
// in which every figure takes its lane. Restacking grows with the measurements alone (ratio =
// the whole time at 8,003 members over that at 4,003, best of five runs in turns; figure 2.5,
// a doubling and some).
#include "bench/BenchSupport.h"

#include "members/GridLine.h"
#include "members/Mullion.h"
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
    int measurements = 0;
    QString xml = {};
    std::unique_ptr<Window> window = {};
};

// The window read and every member measured, the lanes not laid out yet.
std::unique_ptr<Window> measured(const QString &xml)
{
    auto window = std::make_unique<Window>();
    window->pushUndo(xml);
    window->pullState();
    window->restackMeasurements(); // those the read made
    for (QGraphicsItem *item : window->items()) {
        if (auto *member = dynamic_cast<Mullion *>(item))
            member->createMeasurement();
    }
    return window;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!Bench::loadMemberCatalogue())
        return 1;
    Size sizes[2] = {{2000}, {4000}};
    std::vector<Bench::Side> sides;
    for (Size &size : sizes) {
        size.xml = Bench::elevationXml(size.bays, &size.members);
        Size *s = &size;
        sides.emplace_back([s] { s->window = measured(s->xml); },
                           [s] { s->window->restackMeasurements(); },
                           [s] {
                               s->measurements = s->window->measurements().size() +
                                                 s->window->vMeasurements().size();
                               s->window.reset();
                           });
    }
    const std::vector<double> best = Bench::interleavedBest(5, sides);
    for (int i = 0; i < 2; ++i) {
        const Size &size = sizes[i];
        std::printf("%4d bays, %4d members, %5d measurements: restack %8.2f ms, %.5f ms per "
                    "member\n",
                    size.bays, size.members, size.measurements, best[size_t(i)],
                    best[size_t(i)] / size.members);
    }
    if (sizes[0].measurements == 0 || sizes[1].measurements == 0) {
        std::fprintf(stderr, "no measurement made\n");
        return 1;
    }
    Bench::printRatio(best[1] / best[0], 2.5);
    return 0;
}
