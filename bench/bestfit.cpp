// Best Fit on a hard part: 30 lengths of 700-760 mm, three pieces each, on 6400 mm bars, where
// eight pieces fill a bar and no pattern passes 99 %, so every bar searches all the way
// (ratio = Best Fit's time over Biggest First's on the same rows, best of 5, interleaved).
#include "bench/BenchSupport.h"

#include "estimating/CutListOptimiser.h"
#include "scene/Material.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>

#include <cstdio>

namespace {

// One run of the optimiser's method over the rows, in ms.
double timeRun(CutListOptimiser &optimiser, int *bars)
{
    optimiser.resetTempParts();
    QElapsedTimer timer;
    timer.start();
    *bars = int(optimiser.optimizePart(QString(), 0).size());
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!Bench::loadCatalogue(QStringLiteral("estimating.sql")))
        return 1;
    QSqlQuery q(materialDatabase());
    QRandomGenerator random(42);
    QSet<int> tenths;
    while (tenths.size() < 30)
        tenths.insert(7000 + random.bounded(601));
    q.prepare(QStringLiteral("insert into parts (partnum, windowID, length, count, width, "
                             "supplier, category, description, extension) values "
                             "('P-1', 'W1', ?, 3, 0, 'SUP', 'Aluminum', 'Jamb profile', '')"));
    for (int tenth : std::as_const(tenths)) {
        q.addBindValue(tenth / 10.0);
        q.exec();
    }
    CutListOptimiser biggestFirst;
    biggestFirst.setMethod(CutListOptimiser::Method::BiggestFirst);
    CutListOptimiser bestFit;
    bestFit.setMethod(CutListOptimiser::Method::BestFit);
    int biggestBars = 0;
    int bestBars = 0;
    double biggest = 1e300;
    double best = 1e300;
    // Interleaved, so that a loaded machine slows both methods alike.
    for (int i = 0; i < 5; ++i) {
        biggest = std::min(biggest, timeRun(biggestFirst, &biggestBars));
        best = std::min(best, timeRun(bestFit, &bestBars));
    }
    std::printf("Biggest First: %d bars in %.2f ms\nBest Fit:      %d bars in %.2f ms\n",
                biggestBars, biggest, bestBars, best);
    Bench::printRatio(best / biggest);
    return 0;
}
