// Part calculation of generated elevations of 50, 200 and 800 members: the time per member
// must not grow with the window (ratio = per-member time at 800 over that at 50).
#include "bench/BenchSupport.h"

#include "scene/Material.h"
#include "scene/Window.h"

#include <QApplication>
#include <QSqlQuery>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!Bench::loadCatalogue(QStringLiteral("members.sql")))
        return 1;
    double perMember[3] = {};
    const int bays[3] = {23, 98, 398}; // 50, 200 and 800 members
    for (int i = 0; i < 3; ++i) {
        int members = 0;
        const QString xml = Bench::elevationXml(bays[i], &members);
        Window window;
        window.setSeriesName(QStringLiteral("S100"));
        window.pushUndo(xml);
        window.pullState();
        const double ms = Bench::bestOf(5, [&window] {
            QSqlQuery(materialDatabase()).exec(QStringLiteral("delete from parts"));
            window.partsList();
        });
        perMember[i] = ms / members;
        std::printf("%4d members: %8.2f ms, %.4f ms per member\n", members, ms, perMember[i]);
    }
    Bench::printRatio(perMember[2] / perMember[0]);
    return 0;
}
