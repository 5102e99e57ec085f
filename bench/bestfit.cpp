// Best Fit on a hard part: 30 lengths of 700-760 mm, three pieces each, on 6400 mm bars, where
// eight pieces fill a bar and no pattern passes 99 %, so every bar searches all the way
// (ratio = Best Fit's time over Biggest First's on the same rows, best of five runs in turns).
#include "bench/BenchSupport.h"

#include "estimating/CutListOptimiser.h"
#include "scene/Material.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>

#include <cstdio>
#include <vector>

namespace {

// A side that runs `optimiser` over the rows afresh, counting its bars.
Bench::Side method(CutListOptimiser &optimiser, int *bars)
{
    return Bench::Side(
        [&optimiser] { optimiser.resetTempParts(); },
        [&optimiser, bars] { *bars = int(optimiser.optimizePart(QString(), 0).size()); });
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
    int biggestBars = 0;
    int bestBars = 0;
    CutListOptimiser biggestFirst;
    biggestFirst.setMethod(CutListOptimiser::Method::BiggestFirst);
    CutListOptimiser bestFit;
    bestFit.setMethod(CutListOptimiser::Method::BestFit);
    const std::vector<double> times = Bench::interleavedBest(
        5, {method(biggestFirst, &biggestBars), method(bestFit, &bestBars)});
    const double biggest = times[0];
    const double best = times[1];
    std::printf("Biggest First: %d bars in %.2f ms\nBest Fit:      %d bars in %.2f ms\n",
                biggestBars, biggest, bestBars, best);
    Bench::printRatio(best / biggest, 20);
    return 0;
}
