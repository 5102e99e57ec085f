// Biggest First on generated runs of 100 windows (two jambs, head, sill, a mullion and a
// transom each): the bars it uses over the least any cutting could use, ⌈Σ(L + kerf) / S⌉ per
// part number, summed over 20 runs (ratio = bars / bound).
#include "bench/BenchSupport.h"
#include "tests/support/CuttingRuns.h"

#include "estimating/CutListOptimiser.h"
#include "scene/Material.h"

#include <QApplication>
#include <QMap>

#include <cmath>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!Bench::loadCatalogue(QStringLiteral("estimating.sql")))
        return 1;
    const double stock = 6400;
    QString error;
    if (!FramorTest::addCuttingProducts(stock, &error)) {
        std::fprintf(stderr, "products: %s\n", qPrintable(error));
        return 1;
    }

    CutListOptimiser optimiser;
    optimiser.setMethod(CutListOptimiser::Method::BiggestFirst);
    long bars = 0;
    long bound = 0;
    int pieces = 0;
    QElapsedTimer timer;
    qint64 optimiseNs = 0;
    for (quint32 run = 0; run < 20; ++run) {
        const QList<FramorTest::CutPiece> drawn = FramorTest::cuttingRun(1000 + run, 100);
        if (!FramorTest::insertCuttingPieces(drawn, &error)) {
            std::fprintf(stderr, "parts: %s\n", qPrintable(error));
            return 1;
        }
        QMap<QString, double> needed;
        for (const FramorTest::CutPiece &piece : drawn)
            needed[piece.partnum] += piece.length + CutListOptimiser::Kerf;
        pieces += int(drawn.size());
        for (double length : std::as_const(needed))
            bound += long(std::ceil(length / stock));
        optimiser.resetTempParts();
        timer.start();
        bars += optimiser.optimizePart(QString(), 0).size();
        optimiseNs += timer.nsecsElapsed();
    }
    std::printf("%d pieces in 20 runs: %ld bars, at least %ld; %.1f ms a run\n", pieces, bars,
                bound, optimiseNs / 20e6);
    Bench::printRatio(double(bars) / double(bound), 1.03);
    return 0;
}
