#pragma once

#include <QList>
#include <QString>

// The generated cut-list runs of the cutting benchmarks, shared with the test that holds the
// optimiser's bars for them fixed.
namespace FramorTest {

struct CutPiece
{
    QString partnum; // also the description
    QString windowId;
    double length = 0;
};

// The five profiles of the runs, each a cut-list product of supplier SUP.
QStringList cuttingProfiles();

// The pieces of `windows` windows drawn from `seed`, window by window: widths 600-3000 and
// heights 900-2400 mm in 25 mm steps; two jambs of the height, head and sill of the width, a
// mullion 100 shorter than the height and a transom of half the width less 50.
QList<CutPiece> cuttingRun(quint32 seed, int windows);

// Adds the profiles to products at `stock` mm; false with the error text.
bool addCuttingProducts(double stock, QString *error = nullptr);

// Replaces the rows of parts by one row of count 1 per piece, of supplier SUP.
bool insertCuttingPieces(const QList<CutPiece> &pieces, QString *error = nullptr);

} // namespace FramorTest
