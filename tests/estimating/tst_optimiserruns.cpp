/*
 * Checks cut-list runs on generated input with fixed seeds, so a failing instance can be repeated
 * from its number. One test runs both methods over database rows and compares the pieces that left
 * TempParts with those found on the bars. The other two use odometer as the reference for Best
 * Fit: generateRows supplies lengths and counts, odometer walks the patterns, and BestFitSearch or
 * a whole optimiser run must give exactly the same answer. The database tests call init, add rows,
 * copy them with resetTempParts and only then run optimizePart, once per instance.
 */
#include "tests/estimating/OptimiserFixture.h"
#include "tests/support/Catalogue.h"
#include "tests/support/TestMain.h"

#include "core/NumberFormat.h"
#include "estimating/BestFitSearch.h"
#include "estimating/CutListOptimiser.h"
#include "scene/Material.h"

#include <QRandomGenerator>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

using Method = CutListOptimiser::Method;
using OptimiserFixture::addRow;
using OptimiserFixture::exec;
using OptimiserFixture::kerf;

namespace {

// --- The search as first written: an odometer over the piece counts, every pattern visited ---

struct CutCounter
{
    // Inclusive: a digit runs up to this count and wraps on the step after it.
    int maxCount = 0;
    int count = 0;
    double length = 0;
    // Set only by a step that wraps this digit and cleared by its next step. On the last digit it
    // means the whole odometer has come round, which ends the walk.
    bool carry = false;
    CutCounter *next = nullptr;
    // Where a wrapped digit restarts: 0, or 1 for the first digit, so that a pattern never lacks
    // the longest piece.
    unsigned char resetValue = 0;

    // The first digit turns fastest and a wrap steps the next one. With maximum counts 2 and 1 the
    // patterns are (1,0), (2,0), (1,1), (2,1), and the following step returns to (1,0) with carry
    // set on both digits.
    void step()
    {
        ++count;
        carry = false;
        if (count > maxCount) {
            count = resetValue;
            carry = true;
            if (next)
                next->step();
        }
    }
};

// One distinct length and the number of pieces of it. The odometer puts row 0 in every pattern, so
// callers pass the rows longest first.
struct Row
{
    double length;
    int count;
};

// Counts per kept row (rows that get no digit count 0) and the best total.
QList<int> odometer(const QList<Row> &rows, double stock, double *bestTotal)
{
    QList<CutCounter *> digits;
    QList<int> rowOfDigit;
    for (int i = 0; i < rows.size(); ++i) {
        // Every pattern holds row 0, so a length that cannot lie beside it gets no digit. Kerf is
        // left out of this test; a pair that fits only without kerf still gets a digit and fails
        // on its total below. Row 0 itself is exempt, even if two of it would not fit.
        if (i > 0 && rows[i].length + rows[0].length > stock)
            continue;
        auto *c = new CutCounter;
        c->maxCount = rows[i].count;
        c->length = rows[i].length;
        if (!digits.isEmpty())
            digits.last()->next = c;
        digits << c;
        rowOfDigit << i;
    }
    QList<int> best(rows.size(), 0);
    *bestTotal = 0;
    // Row 0 always gets a digit, so this happens only for an empty list of rows; the lines after
    // it may then rely on a first and a last digit.
    if (digits.isEmpty())
        return best;
    // The count still starts at 0, and the first step brings it to 1; this value matters from the
    // first wrap on.
    digits.first()->resetValue = 1;
    // The carry is tested after the pattern is weighed, so the starting pattern is weighed a
    // second time on the wrap. That changes nothing, because an equal total does not replace the
    // best.
    do {
        digits.first()->step();
        double total = 0;
        for (CutCounter *c = digits.first(); c; c = c->next) {
            // Each piece costs one kerf, the last on the bar included. The tests compare totals
            // with ==, so the order of these additions is part of the expected result.
            total += c->count * c->length + c->count * kerf;
            if (total > stock)
                break;
        }
        // A sum cut short by the break above is already over the stock length and is refused here.
        // The strict comparison keeps the earliest of several equal patterns.
        if (total <= stock && total > *bestTotal) {
            for (int d = 0; d < digits.size(); ++d)
                best[rowOfDigit[d]] = digits[d]->count;
            *bestTotal = total;
            // Above 99 % the walk ends, even if a later pattern would fill the bar better. The
            // result therefore depends on the walking order as well as on the lengths.
            if (total / stock > 0.99)
                break;
        }
    } while (!digits.last()->carry);
    qDeleteAll(digits);
    return best;
}

// The upper end is exclusive: bounded with a double gives a value from 0 up to, but not including,
// its argument.
double uniform(QRandomGenerator &random, double low, double high)
{
    return low + random.bounded(high - low);
}

// Up to `maxLengths` distinct lengths that all fit with their kerf, longest first, some of
// them filling the bar exactly with others.
QList<Row> generateRows(QRandomGenerator &random, double stock, int maxLengths)
{
    QList<double> lengths;
    // From 1 to maxLengths. Rejected lengths are drawn again, so this is the number kept, not the
    // number tried.
    const int wanted = 1 + random.bounded(maxLengths);
    // Whole hundreds make many patterns of equal length: ties go to the one walked first.
    const int mode = random.bounded(4);
    const bool hundreds = mode == 0;
    // Lengths of which eight fill most of a bar but no pattern passes 99 %: every pattern
    // is walked, and skipping depends on close bounds.
    const bool narrow = mode == 1;
    while (lengths.size() < wanted) {
        double length = 0;
        const int kind = random.bounded(6);
        if (hundreds) {
            length = 100 * (1 + random.bounded(int(stock / 100)));
        } else if (narrow) {
            // Eight pieces of the longest size with their kerfs take 8 / 8.15, about 98.2 % of the
            // bar, and nine of the shortest would need 9 / 8.6, about 104.7 %. So eight is the
            // most that fits, and the 99 % stop is not reached.
            length = std::round(uniform(random, stock / 8.6, stock / 8.15 - kerf) * 10) / 10;
        } else if (kind == 0 && !lengths.isEmpty()) {
            // The room left by a few pieces of the others, to the last ten-thousandth.
            double room = stock;
            // Takes one to three pieces, each with its kerf; the same length may be drawn more
            // than once. The room can turn negative, and the length is then refused below.
            for (int n = 1 + random.bounded(3); n > 0; --n) {
                const double other = lengths[random.bounded(int(lengths.size()))];
                room -= other + kerf;
            }
            length = room - kerf;
        } else if (kind == 1) {
            const int pieces = 1 + random.bounded(4);
            length = stock / pieces - kerf; // n of them fill the bar
        } else if (kind == 2 && !lengths.isEmpty()) {
            // A near neighbour: patterns a tenth of a millimetre apart.
            length = lengths[random.bounded(int(lengths.size()))] +
                     (random.bounded(2) ? 0.1 : -0.1) * (1 + random.bounded(3));
        } else {
            length = std::round(uniform(random, stock / 9, stock - kerf) * 10) / 10;
        }
        // Keeps the promise that a piece fits a bar on its own with its kerf, without which a row
        // could never be cut.
        if (length <= 1 || length + kerf > stock)
            continue;
        // Lengths stay at least 0.05 apart, so the near neighbours at 0.1 pass.
        // bestFitRunsMatchTheOdometer relies on this gap when it finds a piece again within 0.02.
        if (std::any_of(lengths.begin(), lengths.end(),
                        [length](double l) { return std::abs(l - length) < 0.05; }))
            continue;
        lengths << length;
    }
    std::sort(lengths.begin(), lengths.end(), std::greater<double>());
    QList<Row> rows;
    // One to four pieces, capped at what a bar holds without kerf. A length of 3000 on a 6400 bar
    // gets at most 2.
    for (double length : lengths)
        rows.append({length, std::min(1 + random.bounded(4), int(stock / length))});
    return rows;
}

} // namespace

// Generated cut lists against what must hold of every run, and Best Fit against the search as
// first written, which visits every pattern.
class OptimiserRunsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("estimating.sql", &error), qPrintable(error));
    }

    // Qt Test calls this before each test function and data row only, so the tests that loop over
    // instances call it again themselves.
    void init() { OptimiserFixture::clearRuns(); }

    // Generated runs: two suppliers, lengths up to 1.2 bars and just under one, repeats and
    // counts, standard and custom lengths; every piece ends on exactly one bar or stays.
    void generatedRunsKeepEveryPiece_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 2u, 3u, 4u}) {
            QTest::addRow("biggest %u", seed) << int(Method::BiggestFirst) << seed;
            QTest::addRow("best %u", seed) << int(Method::BestFit) << seed;
        }
    }

    void generatedRunsKeepEveryPiece()
    {
        QFETCH(int, method);
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        for (int instance = 0; instance < 25; ++instance) {
            init();
            const QString where = QString("seed %1, instance %2").arg(seed).arg(instance);
            // A whole hundred from 4000 to 6900, written to the products before the run so that
            // the two suppliers usually differ in bar length.
            const double altStock = 4000 + random.bounded(30) * 100;
            exec(QString("update products set stocksize = %1 where supplier = 'ALT'")
                     .arg(altStock));
            // 0 asks for the standard lengths. Otherwise the custom length lies between 2500 and
            // about 8500 and has up to five decimals.
            double custom = 0;
            if (random.bounded(2))
                custom = 2500 + random.bounded(60000) / 10.0 + random.bounded(1000) / 1e5;
            // The bars are expected to carry the custom length as it reads back from its formatted
            // text, not with all the digits drawn above.
            const double customUsed = formatGeneral(custom).toDouble();
            const auto stockOf = [&](const QString &supplier) {
                return custom != 0 ? customUsed : supplier == "ALT" ? altStock : 6400.0;
            };

            QList<double> used;
            const int rows = 3 + random.bounded(18);
            for (int i = 0; i < rows; ++i) {
                const QString supplier = random.bounded(3) == 0 ? "ALT" : "SUP";
                const double s = stockOf(supplier);
                double length = 0;
                switch (random.bounded(5)) {
                case 0:
                    length = s - random.bounded(80) / 10.0; // just under a bar
                    break;
                case 1:
                    // Repeats an earlier length. The first row has none to repeat and falls
                    // through to a random length, up to 1.2 bars.
                    if (!used.isEmpty()) {
                        length = used[random.bounded(int(used.size()))];
                        break;
                    }
                    Q_FALLTHROUGH();
                default:
                    length = random.bounded(1.2 * s);
                }
                length = std::round(length * 10) / 10;
                used << length;
                const int count = random.bounded(4) == 0 ? 2 + random.bounded(3) : 1;
                // Null, 5 or, mostly, 0. The closing query counts null and 0 as pieces to be cut
                // and leaves 5 out.
                QVariant width = 0.0;
                const int widthKind = random.bounded(8);
                if (widthKind == 0)
                    width = QVariant();
                else if (widthKind == 1)
                    width = 5.0;
                addRow(random.bounded(10) == 0 ? "P-NC" : "P-1", supplier, QString("W%1").arg(i),
                       length, count, width,
                       random.bounded(2) ? QString("E%1").arg(i) : QString());
            }
            // Two pieces of length 1, which the closing query exempts by asking for lengths above
            // 1.
            addRow("P-1", "SUP", "Wshort", 1, 2, 0, QString());

            CutListOptimiser optimiser;
            optimiser.setMethod(Method(method));
            QVERIFY(optimiser.resetTempParts());
            // Every piece after the copy: t -> "window supplier length".
            QMap<qlonglong, QString> before;
            QSqlQuery q(materialDatabase());
            // Read before the run, because placed pieces are recognised afterwards by their t
            // having gone from the table.
            QVERIFY(q.exec("select t, windowID, supplier, length from TempParts"));
            while (q.next())
                before.insert(q.value(0).toLongLong(), q.value(1).toString() + " " +
                                                           q.value(2).toString() + " " +
                                                           formatGeneral(q.value(3).toDouble()));

            const QList<StockBar> bars = optimiser.optimizePart(QString(), custom);
            QVERIFY2(!optimiser.aborted(), qPrintable(where));

            QStringList onBars;
            for (const StockBar &bar : bars) {
                QCOMPARE(bar.labels.size(), bar.cuts.size());
                QCOMPARE(bar.cutLengths.size(), bar.cuts.size());
                QVERIFY2(!bar.cuts.isEmpty(), qPrintable(where));
                QCOMPARE(bar.stockLength, stockOf(bar.supplier));
                double usedLength = 0;
                for (int i = 0; i < bar.cuts.size(); ++i) {
                    // The same reckoning as in the odometer: one kerf for each piece, the last
                    // included.
                    usedLength += bar.cutLengths[i] + kerf;
                    QCOMPARE(bar.cuts[i], formatGeneral(bar.cutLengths[i]));
                    // A label is the window and then the extension; the window names here have no
                    // space, so the first word is enough to match the text kept in before.
                    onBars << bar.labels[i].section(' ', 0, 0) + " " + bar.supplier + " " +
                                  bar.cuts[i];
                }
                QVERIFY2(usedLength <= bar.stockLength + 1e-9, qPrintable(where));
            }

            QStringList removed;
            QVERIFY(q.exec("select t from TempParts"));
            QSet<qlonglong> stays;
            while (q.next())
                stays.insert(q.value(0).toLongLong());
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                if (!stays.contains(it.key()))
                    removed << it.value();
            }
            // Sorted, the two lists compare as bags: a piece lost, cut twice or put on another
            // supplier's bar makes them differ, while the order of bars does not matter.
            removed.sort();
            onBars.sort();
            QVERIFY2(removed == onBars, qPrintable(where));

            // Nothing that a bar could hold is left.
            QVERIFY(q.exec("select t.supplier, t.length from TempParts t join products p on "
                           "p.supplier = t.supplier and p.partnum = t.partnum where "
                           "p.cutlist = 1 and ifnull(t.width, 0) = 0 and t.length > 1"));
            while (q.next()) {
                const double length = q.value(1).toDouble();
                QVERIFY2(length + kerf > stockOf(q.value(0).toString()),
                         qPrintable(where + ": left " + formatGeneral(length)));
            }
        }
    }

    // The pruned search against the odometer that visits every pattern.
    void bestFitMatchesTheOdometer()
    {
        QRandomGenerator random(20240611);
        for (int instance = 0; instance < 3000; ++instance) {
            const double stock = random.bounded(3) == 0
                                     ? 6400
                                     : std::round(uniform(random, 1000, 9000) * 100) / 100;
            const QList<Row> rows = generateRows(random, stock, 8);
            double expectedTotal = 0;
            const QList<int> expected = odometer(rows, stock, &expectedTotal);

            QList<BestFitSearch::Digit> candidates;
            for (const Row &row : rows)
                candidates.append({row.length, row.count});
            const QList<BestFitSearch::Digit> digits = BestFitSearch::digitsFor(candidates, stock);
            BestFitSearch search(digits, stock, kerf);
            search.run();
            QList<int> got(rows.size(), 0);
            // Digits are matched to rows by exact length, both longest first. With rows 5000, 2000
            // and 1000 on a 6400 bar, 2000 cannot join 5000; the digit for 1000 then skips that
            // row, whose count stays 0 as in the odometer.
            for (int d = 0, r = 0; d < digits.size(); ++d, ++r) {
                while (rows[r].length != digits[d].length)
                    ++r;
                got[r] = search.counts()[d];
            }
            const QByteArray where = QByteArray("instance ") + QByteArray::number(instance);
            QVERIFY2(got == expected, where.constData());
            // No tolerance: the search must add up the same numbers in a way that rounds the same.
            QVERIFY2(search.total() == expectedTotal, where.constData());
        }
    }

    // Whole runs of Best Fit against the odometer, bar by bar, previous patterns reused.
    void bestFitRunsMatchTheOdometer()
    {
        QRandomGenerator random(7);
        for (int instance = 0; instance < 60; ++instance) {
            init();
            const bool standard = random.bounded(2);
            const double stock =
                standard ? 6400 : std::round(uniform(random, 2000, 8000) * 10) / 10;
            const QList<Row> rows = generateRows(random, stock, 6);
            QList<double> pieces;
            for (const Row &row : rows) {
                for (int n = 0; n < row.count; ++n) {
                    pieces << row.length;
                    // One database row per piece, so TempParts and the list pieces start with the
                    // same contents.
                    addRow("P-1", "SUP", "W", row.length, 1, 0, QString());
                }
            }
            CutListOptimiser optimiser;
            optimiser.setMethod(Method::BestFit);
            QVERIFY(optimiser.resetTempParts());
            const QList<StockBar> bars = optimiser.optimizePart("P-1", standard ? 0 : stock);

            // The same run as first written.
            QList<QStringList> expected;
            QList<double> yields;
            QStringList previous;
            double previousYield = 0;
            // Each pass cuts one bar. The longest candidate fits alone and is in every pattern, so
            // each pass removes at least one piece and the loop ends.
            for (;;) {
                QList<Row> candidates;
                std::sort(pieces.begin(), pieces.end(), std::greater<double>());
                for (double length : std::as_const(pieces)) {
                    if (!candidates.isEmpty() && candidates.last().length == length)
                        ++candidates.last().count;
                    else if (length + kerf <= stock)
                        candidates.append({length, 1});
                }
                if (candidates.isEmpty())
                    break;
                for (Row &row : candidates)
                    row.count = int(std::min(stock / row.length, double(row.count)));
                QStringList cuts;
                double yield = 0;
                // The last pattern is used again only if each of its cuts still has a digit and
                // enough pieces. After a bar of three 2000s with two of them left, the search is
                // made afresh.
                bool reused = !previous.isEmpty();
                for (const QString &cut : std::as_const(previous)) {
                    const auto digit =
                        std::find_if(candidates.begin(), candidates.end(), [&](const Row &row) {
                            // The cut is text, so a length that changes when formatted and read
                            // back finds no digit here, and the pattern is not reused.
                            return row.length == cut.toDouble() &&
                                   (row.length + candidates[0].length <= stock ||
                                    &row == &candidates[0]) &&
                                   row.count >= previous.count(cut);
                        });
                    reused = reused && digit != candidates.end();
                }
                if (reused) {
                    cuts = previous;
                    yield = previousYield;
                } else {
                    double total = 0;
                    const QList<int> counts = odometer(candidates, stock, &total);
                    for (int r = 0; r < candidates.size(); ++r)
                        for (int n = 0; n < counts[r]; ++n)
                            cuts << formatGeneral(candidates[r].length);
                    yield = total / stock;
                }
                for (const QString &cut : std::as_const(cuts)) {
                    // Cuts are rounded text, hence the tolerance. Different lengths are at least
                    // 0.05 apart, so no two of them can both lie within 0.02 of one cut.
                    const auto it = std::find_if(pieces.begin(), pieces.end(), [&](double l) {
                        return std::abs(l - cut.toDouble()) <= 0.02;
                    });
                    QVERIFY(it != pieces.end());
                    pieces.erase(it);
                }
                expected << cuts;
                yields << yield;
                previous = cuts;
                previousYield = yield;
            }

            const QByteArray where = QByteArray("instance ") + QByteArray::number(instance);
            // Compared first, so that the index below is valid in both lists.
            QCOMPARE(bars.size(), expected.size());
            for (int b = 0; b < bars.size(); ++b) {
                QVERIFY2(bars[b].cuts == expected[b], where.constData());
                QVERIFY2(bars[b].yield == yields[b], where.constData());
            }
        }
    }
};

// The class is declared with Q_OBJECT in a source file, so the moc output has to be included after
// it.
FRAMOR_TEST_MAIN(OptimiserRunsTest)
#include "tst_optimiserruns.moc"
