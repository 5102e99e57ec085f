// Aligning the tops of every transom of windows of 50, 200 and 800 bays, each with its
// members' automatic measurements: the alignment with its item check, the restack of the
// measurements and the two XML texts of its undo step. The time per member must not grow with
// the window (ratio = per-member time at 800 bays over that at 50).
#include "bench/BenchSupport.h"

#include "members/GridLine.h"
#include "members/HMullion.h"
#include "scene/Window.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// A window rebuilt from the generated elevation, every member with its measurements, and
// every transom selected (the first one red).
std::unique_ptr<Window> prepare(const QString &xml, int *measurements)
{
    auto window = std::make_unique<Window>();
    window->pushUndo(xml);
    window->pullState();
    QList<HMullion *> transoms;
    for (QGraphicsItem *item : window->items()) {
        if (auto *member = dynamic_cast<Mullion *>(item)) {
            member->createMeasurement();
            if (member->objectName().startsWith(QLatin1String("TR")))
                transoms.append(static_cast<HMullion *>(member));
        }
    }
    std::sort(transoms.begin(), transoms.end(),
              [](HMullion *a, HMullion *b) { return a->left() < b->left(); });
    for (HMullion *transom : std::as_const(transoms))
        transom->setSelected(true);
    window->restackMeasurements();
    *measurements = window->measurements().size() + window->vMeasurements().size();
    return window;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!Bench::loadCatalogue(QStringLiteral("members.sql")))
        return 1;
    const int bays[3] = {50, 200, 800};
    double perMember[3] = {};
    for (int i = 0; i < 3; ++i) {
        int members = 0;
        const QString xml = Bench::elevationXml(bays[i], &members);
        int measurements = 0;
        double best = 1e300;
        for (int run = 0; run < 3; ++run) {
            std::unique_ptr<Window> window = prepare(xml, &measurements);
            best = std::min(best, Bench::bestOf(1, [&window] { window->alignTops(); }));
            if (window->undoStack()->count() != 1) {
                std::fprintf(stderr, "the alignment made no undo step\n");
                return 1;
            }
        }
        perMember[i] = best / members;
        std::printf("%4d bays, %4d members, %4d measurements: %8.2f ms, %.4f ms per member\n",
                    bays[i], members, measurements, best, perMember[i]);
    }
    Bench::printRatio(perMember[2] / perMember[0]);
    return 0;
}
