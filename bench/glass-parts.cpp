// Part calculation of the panes of generated elevations of 50, 200 and 800 panes (a pane above
// and below the transom of every bay); the members' rows are in `parts` first, as in a window's
// parts list. Ratio = time per pane at 800 over that at 50.
#include "bench/BenchSupport.h"

#include "infills/Glass.h"
#include "scene/Material.h"
#include "scene/Window.h"

#include <QApplication>
#include <QSqlQuery>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!Bench::loadCatalogue(QStringLiteral("glass.sql")))
        return 1;
    // Panes over a transom shorten its profile through the same connection set as the sill's.
    QSqlQuery(materialDatabase())
        .exec(QStringLiteral("insert into attributeconnections values ('SUP', 'G100', 'Glass', "
                             "'HMullion', 'Down', 1, 'GL-SILL', 7)"));
    Bench::Details details;
    details.series = QStringLiteral("G100");
    details.jamb = QStringLiteral("J-400");
    details.head = QStringLiteral("H-200");
    details.sill = QStringLiteral("S-300");
    details.mullion = QStringLiteral("V-100");
    details.transom = QStringLiteral("T-100");
    details.staggered = false;

    double perPane[3] = {};
    const int bays[3] = {25, 100, 400};
    for (int i = 0; i < 3; ++i) {
        Window window;
        window.setSeriesName(details.series);
        window.pushUndo(Bench::elevationXml(bays[i], nullptr, details));
        window.pullState();
        QList<FrameItem *> members;
        for (QGraphicsItem *item : window.items()) {
            if (auto *frameItem = dynamic_cast<FrameItem *>(item))
                members.append(frameItem);
        }
        QList<Glass *> panes;
        for (int bay = 0; bay < bays[i]; ++bay) {
            const qreal x = bay * 1000.0 + 525;
            for (qreal y : {750.0, 2237.5}) {
                if (Glass *pane = Glass::createInOpening(&window, QStringLiteral("Glass"),
                                                         QStringLiteral("GL1"), QPointF(x, y)))
                    panes.append(pane);
            }
        }
        double best = 1e300;
        for (int run = 0; run < 5; ++run) {
            QSqlQuery(materialDatabase()).exec(QStringLiteral("delete from parts"));
            for (FrameItem *member : members)
                member->calcParts();
            best = std::min(best, Bench::bestOf(1, [&panes] {
                                for (Glass *pane : panes)
                                    pane->calcParts();
                            }));
        }
        perPane[i] = best / panes.size();
        std::printf("%4lld panes: %8.2f ms, %.4f ms per pane\n", qlonglong(panes.size()), best,
                    perPane[i]);
    }
    Bench::printRatio(perPane[2] / perPane[0]);
    return 0;
}
