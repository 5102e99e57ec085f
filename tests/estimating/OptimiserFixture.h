#pragma once

#include <QString>
#include <QVariant>

// What the optimiser's tests share: the saw's kerf of the fixture catalogue and the rows of
// `parts` they cut.
namespace OptimiserFixture {

constexpr double kerf = 4.7625;

// Runs a statement on Material; a failure fails the test.
void exec(const QString &sql);
// A row of `parts`: a Jamb of the part number and supplier, of job 7 and the window.
void addRow(const QString &partnum, const QString &supplier, const QString &window, double length,
            const QVariant &count, const QVariant &width, const QString &extension);
// No parts and no pieces, P-1 on its standard 6400 mm bars, no refusing trigger.
void clearRuns();

} // namespace OptimiserFixture
