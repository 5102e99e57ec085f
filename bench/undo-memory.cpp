// The memory the undo stack of a large window takes: 1,000 alignments of a window of 800 bays
// (1,603 members, each with its automatic measurements), each a window-wide step that moves one
// transom to the height of one of two others, with what follows it. Measured as the growth of
// the process's resident memory from before the first step to after the last (freed heap given
// back to the system first, so that only what is still held counts); the bytes the steps keep of
// their changes are printed beside it. The whole must stay under 500 MB (ratio = the whole in MB
// over 500). The last step is undone and must give back the window's text from before it.
#include "bench/BenchSupport.h"

#include "members/GridLine.h"
#include "members/HMullion.h"
#include "scene/Window.h"
#include "scene/commands/WindowEdit_Command.h"

#include <QApplication>
#include <QFile>
#include <QUndoStack>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int edits = 1000;

// Resident bytes of the process, with the heap it freed given back first.
double residentBytes()
{
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

double megabytes(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!Bench::loadMemberCatalogue())
        return 1;
    int members = 0;
    const QString xml = Bench::elevationXml(800, &members);
    QList<HMullion *> transoms;
    const std::unique_ptr<Window> window = Bench::measuredElevation(xml, &transoms);
    if (transoms.size() < 3 || transoms.at(0)->top() == transoms.at(1)->top()) {
        std::fprintf(stderr, "the elevation has no two transoms at other heights\n");
        return 1;
    }
    QUndoStack *stack = window->undoStack();
    stack->clear();
    stack->setUndoLimit(0);
    const int measurements = window->measurements().size() + window->vMeasurements().size();

    // The first two transoms stand at other heights and stay; each step aligns the next of the
    // others that is not at the height yet with one of them, the first for a round of all the
    // others, then the second.
    HMullion *references[2] = {transoms.at(0), transoms.at(1)};
    const QList<HMullion *> moved = transoms.mid(2);
    const double start = residentBytes();
    QString beforeLast;
    int next = 0;
    int step = 0;
    for (int round = 0; step < edits && round < 4; ++round) {
        HMullion *reference = references[round % 2];
        for (; step < edits && next < moved.size(); ++next) {
            HMullion *transom = moved.at(next);
            if (transom->top() == reference->top())
                continue;
            if (step == edits - 1)
                beforeLast = window->toXml();
            window->clearSelection();
            reference->setSelected(true);
            transom->setSelected(true);
            window->MainSelect(reference);
            window->alignTops();
            ++step;
            if (stack->count() != step || transom->top() != reference->top()) {
                std::fprintf(stderr, "alignment %d made no step of its own\n", step);
                return 1;
            }
        }
        next = 0;
    }
    if (step < edits) {
        std::fprintf(stderr, "only %d alignments changed the window\n", step);
        return 1;
    }
    const double whole = residentBytes() - start;
    double kept = 0;
    for (int i = 0; i < stack->count(); ++i) {
        if (const auto *command = dynamic_cast<const WindowEdit_Command *>(stack->command(i)))
            kept += double(command->change().size());
    }
    std::printf("%d members, %d measurements, %d window-wide steps\n", members, measurements,
                edits);
    std::printf("resident growth: %.3f MB in all, %.1f KB per step\n", megabytes(whole),
                whole / edits / 1024.0);
    std::printf("the steps' changes: %.3f MB in all, %.1f KB per step\n", megabytes(kept),
                kept / edits / 1024.0);

    stack->undo();
    if (window->toXml() != beforeLast) {
        std::fprintf(stderr, "the last step undone is not the window before it\n");
        return 1;
    }
    Bench::printRatio(megabytes(whole) / 500.0, 1.0);
    return 0;
}
