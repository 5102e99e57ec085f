// Rebuilding a 1,000-member window from its XML (parse, create, read, relink) against parsing
// the same text alone with QDomDocument (ratio = rebuild over parse). The two alternate, run
// after run (fifteen times each), and each side keeps its best time: a busy machine slows
// both alike.
#include "bench/BenchSupport.h"

#include "scene/Window.h"

#include <QApplication>
#include <QDomDocument>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!Bench::loadMemberCatalogue())
        return 1;
    int members = 0;
    const QString xml = Bench::elevationXml(499, &members);
    int items = 0;
    double parse = 1e300;
    double rebuild = 1e300;
    for (int run = 0; run < 15; ++run) {
        parse = std::min(parse, Bench::bestOf(1, [&xml] {
                             QDomDocument document;
                             document.setContent(xml);
                         }));
        Window window;
        window.pushUndo(xml); // seeding and tearing down are not part of the rebuild
        rebuild = std::min(rebuild, Bench::bestOf(1, [&window] { window.pullState(); }));
        items = window.items().size();
    }
    std::printf("%d members (%d items): parse %.2f ms, rebuild %.2f ms\n", members, items, parse,
                rebuild);
    Bench::printRatio(rebuild / parse, 2);
    return 0;
}
