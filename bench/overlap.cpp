// Reading a window of 2,000 jambs that overlap, each 1 mm right of the last (their ends name
// members that are not there, as in a damaged file), against reading the same 2,000 jambs
// spread apart, their measurements laid out included (ratio = overlapping over spread, best
// of five in turns). Trying a lane for a measurement must not cost more when the others crowd.
#include "bench/BenchSupport.h"

#include "scene/Window.h"

#include <QApplication>
#include <QXmlStreamWriter>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QString jambsXml(int jambs, double step)
{
    QString text;
    QXmlStreamWriter xml(&text);
    xml.writeStartElement(QStringLiteral("Window"));
    xml.writeAttribute(QStringLiteral("SeriesName"), QStringLiteral("S100"));
    xml.writeAttribute(QStringLiteral("Metric"), QStringLiteral("Yes"));
    for (int i = 0; i < jambs; ++i) {
        xml.writeStartElement(QStringLiteral("ITEM"));
        xml.writeStartElement(QStringLiteral("VMullion"));
        xml.writeTextElement(QStringLiteral("UpperEnd"), QStringLiteral("HMullion%1").arg(2 * i));
        xml.writeTextElement(QStringLiteral("LowerEnd"),
                             QStringLiteral("HMullion%1").arg(2 * i + 1));
        xml.writeTextElement(QStringLiteral("objectName"), QStringLiteral("VMullion%1").arg(i));
        xml.writeTextElement(QStringLiteral("componenttype"), QStringLiteral("Jamb"));
        xml.writeTextElement(QStringLiteral("detail"), QStringLiteral("JAMB-1"));
        xml.writeTextElement(QStringLiteral("lock"), QStringLiteral("false"));
        xml.writeStartElement(QStringLiteral("Position"));
        xml.writeAttribute(QStringLiteral("X"), QString::number(i * step));
        xml.writeAttribute(QStringLiteral("Y"), QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("H"), QStringLiteral("3000"));
        xml.writeAttribute(QStringLiteral("W"), QStringLiteral("50"));
        xml.writeEndElement();
        xml.writeTextElement(QStringLiteral("componentType"), QStringLiteral("Jamb"));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!Bench::loadMemberCatalogue())
        return 1;
    const int jambs = argc > 1 ? std::atoi(argv[1]) : 2000;
    const QString texts[2] = {jambsXml(jambs, 1), jambsXml(jambs, 1000)};
    std::unique_ptr<Window> windows[2];
    int items[2] = {};
    std::vector<Bench::Side> sides;
    for (int i = 0; i < 2; ++i) {
        sides.emplace_back(
            [&, i] {
                windows[i] = std::make_unique<Window>();
                windows[i]->pushUndo(texts[i]);
            },
            [&, i] {
                windows[i]->pullState();
                windows[i]->restackMeasurements();
            },
            [&, i] {
                items[i] = windows[i]->items().size();
                windows[i].reset();
            });
    }
    const std::vector<double> best = Bench::interleavedBest(5, sides);
    std::printf("%d jambs: overlapping %.1f ms (%d items), spread %.1f ms (%d items)\n", jambs,
                best[0], items[0], best[1], items[1]);
    Bench::printRatio(best[0] / best[1], 2);
    return 0;
}
