// Biggest First on generated runs of 100 windows (two jambs, head, sill, a mullion and a
// transom each): the bars it uses over the least any cutting could use, ⌈Σ(L + kerf) / S⌉ per
// part number, summed over 20 runs (ratio = bars / bound).
#include "bench/BenchSupport.h"

#include "estimating/CutListOptimiser.h"
#include "scene/Material.h"

#include <QApplication>
#include <QMap>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <cmath>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!Bench::loadCatalogue(QStringLiteral("estimating.sql")))
        return 1;
    QSqlQuery q(materialDatabase());
    const char *const profiles[] = {"JAMB", "HEAD", "SILL", "MULL", "TRAN"};
    for (const char *profile : profiles)
        q.exec(QStringLiteral("insert into products values ('SUP', '%1', 'Aluminum', '%1', 0, "
                              "6400, '0', 1)")
                   .arg(QLatin1String(profile)));
    const double stock = 6400;

    CutListOptimiser optimiser;
    optimiser.setMethod(CutListOptimiser::Method::BiggestFirst);
    long bars = 0;
    long bound = 0;
    int pieces = 0;
    QElapsedTimer timer;
    qint64 optimiseNs = 0;
    for (quint32 run = 0; run < 20; ++run) {
        QRandomGenerator random(1000 + run);
        q.exec(QStringLiteral("delete from parts"));
        QMap<QString, double> needed;
        q.prepare(QStringLiteral("insert into parts (partnum, windowID, length, count, width, "
                                 "supplier, category, description, extension) values "
                                 "(?, ?, ?, 1, 0, 'SUP', 'Aluminum', ?, '')"));
        for (int w = 0; w < 100; ++w) {
            const double width = 600 + 25 * random.bounded(97);  // 600-3000
            const double height = 900 + 25 * random.bounded(61); // 900-2400
            const QList<QPair<const char *, double>> cuts = {
                {"JAMB", height}, {"JAMB", height},       {"HEAD", width},
                {"SILL", width},  {"MULL", height - 100}, {"TRAN", width / 2 - 50}};
            for (const auto &cut : cuts) {
                q.addBindValue(QLatin1String(cut.first));
                q.addBindValue(QStringLiteral("W%1").arg(w));
                q.addBindValue(cut.second);
                q.addBindValue(QLatin1String(cut.first));
                q.exec();
                needed[QLatin1String(cut.first)] += cut.second + CutListOptimiser::Kerf;
                ++pieces;
            }
        }
        for (double length : std::as_const(needed))
            bound += long(std::ceil(length / stock));
        optimiser.resetTempParts();
        timer.start();
        bars += optimiser.optimizePart(QString(), 0).size();
        optimiseNs += timer.nsecsElapsed();
    }
    std::printf("%d pieces in 20 runs: %ld bars, at least %ld; %.1f ms a run\n", pieces, bars,
                bound, optimiseNs / 20e6);
    Bench::printRatio(double(bars) / double(bound));
    return 0;
}
