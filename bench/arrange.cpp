// Aligning the tops of every transom of windows of 50, 200 and 800 bays, each with its
// members' automatic measurements: the alignment with its item check, the restack of the
// measurements and the two XML texts of its undo step. The time per member must not grow with
// the window (ratio = per-member time at 800 bays over that at 50, best of five runs in turns).
#include "bench/BenchSupport.h"

#include "members/GridLine.h"
#include "members/HMullion.h"
#include "scene/Window.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A window rebuilt from the generated elevation, every member with its measurements, and
// every transom selected (the first one red).
std::unique_ptr<Window> prepare(const QString &xml, int *measurements)
{
    QList<HMullion *> transoms;
    std::unique_ptr<Window> window = Bench::measuredElevation(xml, &transoms);
    for (HMullion *transom : std::as_const(transoms))
        transom->setSelected(true);
    *measurements = window->measurements().size() + window->vMeasurements().size();
    return window;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!Bench::loadMemberCatalogue())
        return 1;
    const int bays[3] = {50, 200, 800};
    int members[3] = {};
    int measurements[3] = {};
    QString xml[3];
    // The smaller windows are aligned several at a time, so that every side runs about as
    // long and meets the machine's load alike.
    int copies[3] = {};
    std::vector<std::unique_ptr<Window>> windows[3];
    bool stepped = true;
    std::vector<Bench::Side> sides;
    for (int i = 0; i < 3; ++i) {
        xml[i] = Bench::elevationXml(bays[i], &members[i]);
        copies[i] = bays[2] / bays[i];
        sides.emplace_back(
            [&, i] {
                for (int c = 0; c < copies[i]; ++c)
                    windows[i].push_back(prepare(xml[i], &measurements[i]));
            },
            [&, i] {
                for (const std::unique_ptr<Window> &window : windows[i])
                    window->alignTops();
            },
            [&, i] {
                for (const std::unique_ptr<Window> &window : windows[i])
                    stepped = stepped && window->undoStack()->count() == 1;
                windows[i].clear();
            });
    }
    const std::vector<double> best = Bench::interleavedBest(5, sides);
    if (!stepped) {
        std::fprintf(stderr, "an alignment made no undo step\n");
        return 1;
    }
    double perMember[3] = {};
    for (int i = 0; i < 3; ++i) {
        const double ms = best[size_t(i)] / copies[i];
        perMember[i] = ms / members[i];
        std::printf("%4d bays, %4d members, %4d measurements: %8.2f ms, %.4f ms per member\n",
                    bays[i], members[i], measurements[i], ms, perMember[i]);
    }
    Bench::printRatio(perMember[2] / perMember[0], 1.5);
    return 0;
}
