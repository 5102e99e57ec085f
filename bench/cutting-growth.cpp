// Growth of a whole cut-list run (copy into TempParts and every bar) with its pieces: one part
// number, pieces drawn as in the cutting benchmark, for each method the time per piece at
// 5,000 pieces over that at 500, the sizes interleaved, best of 5 each (ratio = the larger of
// the two methods' ratios).
#include "bench/BenchSupport.h"
#include "tests/support/CuttingRuns.h"

#include "estimating/CutListOptimiser.h"
#include "scene/Material.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int smallRun = 500;
constexpr int largeRun = 5000;
constexpr int repeats = 5;

// The first `count` pieces of a generated run, all of one part number.
QList<FramorTest::CutPiece> onePart(int count)
{
    QList<FramorTest::CutPiece> pieces = FramorTest::cuttingRun(1000, (count + 5) / 6);
    pieces.resize(count);
    for (FramorTest::CutPiece &piece : pieces)
        piece.partnum = QStringLiteral("JAMB");
    return pieces;
}

// One whole run in ms; the pieces go into parts untimed.
double timeRun(CutListOptimiser &optimiser, const QList<FramorTest::CutPiece> &pieces, int *bars)
{
    QString error;
    if (!FramorTest::insertCuttingPieces(pieces, &error)) {
        std::fprintf(stderr, "parts: %s\n", qPrintable(error));
        std::exit(1);
    }
    QElapsedTimer timer;
    timer.start();
    optimiser.resetTempParts();
    *bars = int(optimiser.optimizePart(QString(), 0).size());
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!Bench::loadCatalogue(QStringLiteral("estimating.sql")))
        return 1;
    QString error;
    if (!FramorTest::addCuttingProducts(6400, &error)) {
        std::fprintf(stderr, "products: %s\n", qPrintable(error));
        return 1;
    }
    const QList<FramorTest::CutPiece> small = onePart(smallRun);
    const QList<FramorTest::CutPiece> large = onePart(largeRun);

    const QList<QPair<const char *, CutListOptimiser::Method>> methods = {
        {"Biggest First", CutListOptimiser::Method::BiggestFirst},
        {"Best Fit", CutListOptimiser::Method::BestFit}};
    double worst = 0;
    for (const auto &method : methods) {
        CutListOptimiser optimiser;
        optimiser.setMethod(method.second);
        double bestSmall = 1e300;
        double bestLarge = 1e300;
        int smallBars = 0;
        int largeBars = 0;
        for (int i = 0; i < repeats; ++i) {
            bestSmall = std::min(bestSmall, timeRun(optimiser, small, &smallBars));
            bestLarge = std::min(bestLarge, timeRun(optimiser, large, &largeBars));
        }
        const double ratio = (bestLarge / largeRun) / (bestSmall / smallRun);
        std::printf("%-14s %d pieces: %d bars in %.2f ms; %d pieces: %d bars in %.2f ms; "
                    "per piece x%.3f\n",
                    method.first, smallRun, smallBars, bestSmall, largeRun, largeBars, bestLarge,
                    ratio);
        std::fflush(stdout);
        worst = std::max(worst, ratio);
    }
    Bench::printRatio(worst, 1.3);
    return 0;
}
