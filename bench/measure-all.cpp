// Measuring every member of windows of 100 and 800 bays (203 and 1,603 members), as a member
// makes its own dimension lines when it is placed, then laying out their lanes once, as the
// return to the event loop does. A measurement costs what it measures: the time per member must
// not grow with the window (ratio = per-member time at 1,603 members over that at 203, best of
// five runs in turns).
//
// Each window's members are found before the clock starts. Listing the scene's items is not
// measuring, and that first large allocation after a read is where the C library merges the
// small blocks the read's document gave back: timed, the large window paid for its read.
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
    int copies; // the smaller window measured several times, so that both sides run alike
    int memberCount = 0;
    int measurements = 0;
    QString xml = {};
    std::vector<std::unique_ptr<Window>> windows = {};
    std::vector<QList<Mullion *>> members = {}; // each window's, found before the clock starts
};

// Read as a restore reads a window: with the measurements its text holds (none), a read would
// have every vertical member make its own.
std::unique_ptr<Window> unmeasured(const QString &xml)
{
    auto window = std::make_unique<Window>();
    window->rebuildFrom(xml);
    return window;
}

QList<Mullion *> membersOf(const Window *window)
{
    QList<Mullion *> members;
    for (QGraphicsItem *item : window->items()) {
        if (auto *member = dynamic_cast<Mullion *>(item))
            members.append(member);
    }
    return members;
}

void measureEveryMember(Window *window, const QList<Mullion *> &members)
{
    for (Mullion *member : members)
        member->createMeasurement();
    window->restackMeasurements();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!Bench::loadMemberCatalogue())
        return 1;
    Size sizes[2] = {{100, 8}, {800, 1}};
    std::vector<Bench::Side> sides;
    for (Size &size : sizes) {
        size.xml = Bench::elevationXml(size.bays, &size.memberCount);
        Size *s = &size;
        sides.emplace_back(
            [s] {
                for (int c = 0; c < s->copies; ++c) {
                    s->windows.push_back(unmeasured(s->xml));
                    s->members.push_back(membersOf(s->windows.back().get()));
                }
            },
            [s] {
                for (size_t c = 0; c < s->windows.size(); ++c)
                    measureEveryMember(s->windows[c].get(), s->members[c]);
            },
            [s] {
                const Window *window = s->windows.front().get();
                s->measurements = window->measurements().size() + window->vMeasurements().size();
                s->members.clear();
                s->windows.clear();
            });
    }
    const std::vector<double> best = Bench::interleavedBest(5, sides);
    double perMember[2] = {};
    for (int i = 0; i < 2; ++i) {
        const Size &size = sizes[i];
        const double ms = best[size_t(i)] / size.copies;
        perMember[i] = ms / size.memberCount;
        std::printf("%4d bays, %4d members, %4d measurements: %8.2f ms, %.4f ms per member\n",
                    size.bays, size.memberCount, size.measurements, ms, perMember[i]);
    }
    if (sizes[0].measurements == 0 || sizes[1].measurements == 0) {
        std::fprintf(stderr, "no measurement made\n");
        return 1;
    }
    Bench::printRatio(perMember[1] / perMember[0], 1.3);
    return 0;
}
