#include "tests/support/Catalogue.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include "core/NumberFormat.h"
#include "estimating/BestFitSearch.h"
#include "estimating/CutListOptimiser.h"
#include "scene/Material.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

using FramorTest::MessageRecorder;
using Method = CutListOptimiser::Method;

namespace {

constexpr double kerf = 4.7625;

void exec(const QString &sql)
{
    QString error;
    if (!FramorTest::execMaterial(sql, &error))
        QFAIL(qPrintable(sql + ": " + error));
}

void addRow(const QString &partnum, const QString &supplier, const QString &window, double length,
            const QVariant &count, const QVariant &width, const QString &extension)
{
    QSqlQuery q(materialDatabase());
    q.prepare("insert into parts (section_name, partnum, jobID, windowID, length, count, width, "
              "supplier, category, description, extension) "
              "values ('Jamb', ?, 7, ?, ?, ?, ?, ?, 'Aluminum', 'Jamb profile', ?)");
    q.addBindValue(partnum);
    q.addBindValue(window);
    q.addBindValue(length);
    q.addBindValue(count);
    q.addBindValue(width);
    q.addBindValue(supplier);
    q.addBindValue(extension);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

// "[WHO:]length[xN] [window [extension]] [w=width|w=NULL]", WHO a supplier (ALT) or a part
// number (P-NC); the default piece is P-1 of SUP, count 1, width 0.
void addSpec(const QString &spec)
{
    QStringList tokens = spec.split(' ', Qt::SkipEmptyParts);
    QString head = tokens.takeFirst();
    QString partnum = "P-1";
    QString supplier = "SUP";
    if (head.contains(':')) {
        const QString who = head.section(':', 0, 0);
        (who == "ALT" ? supplier : partnum) = who;
        head = head.section(':', 1);
    }
    QVariant count = 1;
    if (head.contains('x')) {
        count = head.section('x', 1).toInt();
        head = head.section('x', 0, 0);
    }
    QVariant width = 0.0;
    QString window;
    QString extension;
    for (const QString &token : std::as_const(tokens)) {
        if (token.startsWith("w="))
            width = token.mid(2) == "NULL" ? QVariant() : QVariant(token.mid(2).toDouble());
        else if (window.isEmpty())
            window = token;
        else
            extension = token;
    }
    addRow(partnum, supplier, window, head.toDouble(), count, width, extension);
}

QString barText(const StockBar &bar)
{
    return bar.supplier + " " + formatGeneral(bar.stockLength) + " | " + bar.cuts.join(",") +
           " | " + bar.labels.join(";");
}

// TempParts in removal order: "SUPPLIER PART length[ xcount]".
QStringList tempParts()
{
    QStringList rows;
    QSqlQuery q(materialDatabase());
    q.exec("select supplier, partnum, length, count from TempParts order by t");
    while (q.next()) {
        QString row = q.value(0).toString() + " " + q.value(1).toString() + " " +
                      formatGeneral(q.value(2).toDouble());
        if (q.value(3).toInt() != 1)
            row += " x" + q.value(3).toString();
        rows << row;
    }
    return rows;
}

// --- The search as first written: an odometer over the piece counts, every pattern visited ---

struct CutCounter
{
    int maxCount = 0;
    int count = 0;
    double length = 0;
    bool carry = false;
    CutCounter *next = nullptr;
    unsigned char resetValue = 0;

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
    if (digits.isEmpty())
        return best;
    digits.first()->resetValue = 1;
    do {
        digits.first()->step();
        double total = 0;
        for (CutCounter *c = digits.first(); c; c = c->next) {
            total += c->count * c->length + c->count * kerf;
            if (total > stock)
                break;
        }
        if (total <= stock && total > *bestTotal) {
            for (int d = 0; d < digits.size(); ++d)
                best[rowOfDigit[d]] = digits[d]->count;
            *bestTotal = total;
            if (total / stock > 0.99)
                break;
        }
    } while (!digits.last()->carry);
    qDeleteAll(digits);
    return best;
}

double uniform(QRandomGenerator &random, double low, double high)
{
    return low + random.bounded(high - low);
}

// Up to `maxLengths` distinct lengths that all fit with their kerf, longest first, some of
// them filling the bar exactly with others.
QList<Row> generateRows(QRandomGenerator &random, double stock, int maxLengths)
{
    QList<double> lengths;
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
            length = std::round(uniform(random, stock / 8.6, stock / 8.15 - kerf) * 10) / 10;
        } else if (kind == 0 && !lengths.isEmpty()) {
            // The room left by a few pieces of the others, to the last ten-thousandth.
            double room = stock;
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
        if (length <= 1 || length + kerf > stock)
            continue;
        if (std::any_of(lengths.begin(), lengths.end(),
                        [length](double l) { return std::abs(l - length) < 0.05; }))
            continue;
        lengths << length;
    }
    std::sort(lengths.begin(), lengths.end(), std::greater<double>());
    QList<Row> rows;
    for (double length : lengths)
        rows.append({length, std::min(1 + random.bounded(4), int(stock / length))});
    return rows;
}

} // namespace

class OptimiserTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("estimating.sql", &error), qPrintable(error));
    }

    void init()
    {
        exec("delete from parts");
        exec("delete from TempParts");
        exec("update products set stocksize = 6400 where partnum = 'P-1'");
        exec("drop trigger if exists refuse_piece");
    }

    void bars_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<double>("stock");
        QTest::addColumn<bool>("showPrep");
        QTest::addColumn<QStringList>("pieces");
        // "SUPPLIER stock | cuts | labels | yield | leftover"
        QTest::addColumn<QStringList>("bars");
        QTest::addColumn<QStringList>("left");

        const int biggest = int(Method::BiggestFirst);
        const int best = int(Method::BestFit);
        for (int method : {biggest, best}) {
            const char *m = method == biggest ? "biggest" : "best";
            QTest::addRow("%s: two 1000 fit 2009.6", m)
                << method << 2009.6 << true << QStringList{"1000 W1", "1000 W2"}
                << QStringList{"SUP 2009.6 | 1000,1000 | W1 ;W2  | 0.999963 | 0.075"}
                << QStringList();
            QTest::addRow("%s: two 1000 need two of 2009.5", m)
                << method << 2009.5 << true << QStringList{"1000 W1", "1000 W2"}
                << QStringList{"SUP 2009.5 | 1000 | W1  | 0.500006 | 1004.7375",
                               "SUP 2009.5 | 1000 | W2  | 0.500006 | 1004.7375"}
                << QStringList();
            QTest::addRow("%s: a piece without room for its kerf stays", m)
                << method << 0.0 << true << QStringList{"6398 W1", "1000 W1", "1000 W2"}
                << QStringList{"SUP 6400 | 1000,1000 | W1 ;W2  | 0.313988 | 4390.475"}
                << QStringList{"SUP P-1 6398"};
            QTest::addRow("%s: a count of three is three pieces", m)
                << method << 0.0 << true << QStringList{"1000x3 W1 J1"}
                << QStringList{"SUP 6400 | 1000,1000,1000 | W1 J1;W1 J1;W1 J1 | 0.470982 | "
                               "3385.7125"}
                << QStringList();
            QTest::addRow("%s: unset width is cut, others are not", m)
                << method << 0.0 << true
                << QStringList{"1000 W1 w=NULL", "1200 W2 w=5", "1 W3", "P-NC:1000 W4"}
                << QStringList{"SUP 6400 | 1000 | W1  | 0.156994 | 5395.2375"}
                << QStringList{"SUP P-1 1200", "SUP P-1 1", "SUP P-NC 1000"};
            QTest::addRow("%s: one supplier a bar", m)
                << method << 0.0 << true << QStringList{"1000 W1", "ALT:1100 W2", "1200 W3"}
                << QStringList{"ALT 6400 | 1100 | W2  | 0.172619 | 5295.2375",
                               "SUP 6400 | 1200,1000 | W3 ;W1  | 0.345238 | 4190.475"}
                << QStringList();
            QTest::addRow("%s: a piece longer than six digits", m)
                << method << 13000.0 << true << QStringList{"12345.67 W1"}
                << QStringList{"SUP 13000 | 12345.7 | W1  | 0.950033 | 649.5675"} << QStringList();
            QTest::addRow("%s: a custom length is taken at six digits", m)
                << method << 7316.79375 << true << QStringList{"7312.03 W1", "1000 W2"}
                << QStringList{"SUP 7316.79 | 1000 | W2  | 0.137323 | 6312.0275"}
                << QStringList{"SUP P-1 7312.03"};
            QTest::addRow("%s: lengths of six digits and more, twice", m)
                << method << 2500.0 << true << QStringList{"1234.5678x4 W1"}
                << QStringList{"SUP 2500 | 1234.57,1234.57 | W1 ;W1  | 0.991464 | 21.3394",
                               "SUP 2500 | 1234.57,1234.57 | W1 ;W1  | 0.991464 | 21.3394"}
                << QStringList();
        }

        const QStringList four{"2600 W1 J1", "2000 W1 H1", "1900 W2 J1", "1800 W2"};
        QTest::newRow("biggest: longest first")
            << biggest << 0.0 << true << four
            << QStringList{"SUP 6400 | 2600,2000 | W1 J1;W1 H1 | 0.720238 | 1790.475",
                           "SUP 6400 | 1900,1800 | W2 J1;W2  | 0.579613 | 2690.475"}
            << QStringList();
        QTest::newRow("best: fullest bar first")
            << best << 0.0 << true << four
            << QStringList{"SUP 6400 | 2600,1900,1800 | W1 J1;W2 J1;W2  | 0.986607 | 85.7125",
                           "SUP 6400 | 2000 | W1 H1 | 0.313244 | 4395.2375"}
            << QStringList();
        QTest::newRow("best: without prep codes")
            << best << 0.0 << false << four
            << QStringList{"SUP 6400 | 2600,1900,1800 | W1 ;W2 ;W2  | 0.986607 | 85.7125",
                           "SUP 6400 | 2000 | W1  | 0.313244 | 4395.2375"}
            << QStringList();
        QTest::newRow("best: every pattern below 99 %")
            << best << 7000.0 << true << QStringList{"3000 W1", "2000 W2", "1500 W3"}
            << QStringList{"SUP 7000 | 3000,2000,1500 | W1 ;W2 ;W3  | 0.930613 | 485.7125"}
            << QStringList();
        QTest::newRow("best: a length that cannot join the longest")
            << best << 7000.0 << true << QStringList{"5000 W1", "2500 W2", "2000 W3"}
            << QStringList{"SUP 7000 | 5000 | W1  | 0.714966 | 1995.2375",
                           "SUP 7000 | 2500,2000 | W2 ;W3  | 0.644218 | 2490.475"}
            << QStringList();
        QTest::newRow("best: a pattern cut twice")
            << best << 7000.0 << true
            << QStringList{"2400 W1", "2400 W2", "2400 W3", "2400 W4", "2000 W5", "2000 W6"}
            << QStringList{"SUP 7000 | 2400,2400,2000 | W1 ;W2 ;W5  | 0.97347 | 185.7125",
                           "SUP 7000 | 2400,2400,2000 | W3 ;W4 ;W6  | 0.97347 | 185.7125"}
            << QStringList();
    }

    void bars()
    {
        QFETCH(int, method);
        QFETCH(double, stock);
        QFETCH(bool, showPrep);
        QFETCH(QStringList, pieces);
        QFETCH(QStringList, bars);
        QFETCH(QStringList, left);

        for (const QString &piece : std::as_const(pieces))
            addSpec(piece);
        MessageRecorder boxes;
        CutListOptimiser optimiser;
        optimiser.setMethod(Method(method));
        optimiser.setShowPrepCodes(showPrep);
        QVERIFY(optimiser.resetTempParts());
        const QList<StockBar> made = optimiser.optimizePart(QString(), stock);
        optimiser.takeFailures().showWarnings();

        QStringList got;
        for (const StockBar &bar : made)
            got << barText(bar);
        QStringList expected;
        for (const QString &bar : std::as_const(bars))
            expected << bar.section(" | ", 0, 2);
        QCOMPARE(got, expected);
        for (int i = 0; i < made.size(); ++i) {
            const double leftover = bars[i].section(" | ", 4, 4).toDouble();
            // Yields as six digits show them; the last digit may fall either way.
            const double yield = bars[i].section(" | ", 3, 3).toDouble();
            QVERIFY2(std::abs(made[i].yield - yield) <= 1e-6, qPrintable(bars[i]));
            QVERIFY2(std::abs(made[i].leftover - leftover) < 1e-6, qPrintable(bars[i]));
            QCOMPARE(made[i].partnum, QString("P-1"));
            QCOMPARE(made[i].description, QString("Jamb profile"));
        }
        QCOMPARE(tempParts(), left);
        QVERIFY(!optimiser.aborted());
        QVERIFY(boxes.isEmpty());
    }

    void resetCopiesOneRowPerPiece()
    {
        addSpec("1000x3 W1 J1");
        addSpec("2000 W2");
        addSpec("P-NC:800x2 W3");
        addRow("SCR-10", "SUP", "W1", 0, 4, 0, QString());  // counted, not cut
        addRow("P-1", "SUP", "W4", 1, 3, 0, QString());     // too short to cut
        addRow("P-1", "SUP", "W5", 900, 2.5, 0, QString()); // not a whole count
        CutListOptimiser optimiser;
        QVERIFY(optimiser.resetTempParts());
        QCOMPARE(tempParts(),
                 (QStringList{"SUP P-1 1000", "SUP P-1 1000", "SUP P-1 1000", "SUP P-1 2000",
                              "SUP P-NC 800", "SUP P-NC 800", "SUP SCR-10 0 x4", "SUP P-1 1 x3",
                              "SUP P-1 900 x2.5"}));
        const auto sums = [](const char *table) {
            QSqlQuery q(materialDatabase());
            q.exec(QString("select sum(length * count), sum(count) from %1").arg(table));
            q.next();
            return QString("%1 %2").arg(q.value(0).toDouble()).arg(q.value(1).toDouble());
        };
        QCOMPARE(sums("TempParts"), sums("parts"));

        // One part again: its rows come back behind the others', the others stay.
        exec("delete from TempParts where partnum = 'P-NC'");
        exec("delete from TempParts where windowID = 'W2'");
        QVERIFY(optimiser.reloadTempParts("P-1"));
        QCOMPARE(tempParts(),
                 (QStringList{"SUP SCR-10 0 x4", "SUP P-1 1000", "SUP P-1 1000", "SUP P-1 1000",
                              "SUP P-1 2000", "SUP P-1 1 x3", "SUP P-1 900 x2.5"}));
        QVERIFY(optimiser.resetTempParts("P-NC"));
        QCOMPARE(tempParts(), (QStringList{"SUP P-NC 800", "SUP P-NC 800"}));
    }

    void methodChoice_data()
    {
        QTest::addColumn<bool>("biggest");
        QTest::addColumn<bool>("best");
        QTest::addColumn<int>("method");
        QTest::newRow("biggest") << true << false << int(Method::BiggestFirst);
        QTest::newRow("best") << false << true << int(Method::BestFit);
        QTest::newRow("neither") << false << false << int(Method::None);
        QTest::newRow("both") << true << true << int(Method::None);
    }

    void methodChoice()
    {
        QFETCH(bool, biggest);
        QFETCH(bool, best);
        QFETCH(int, method);
        QCOMPARE(int(CutListOptimiser::methodFor(biggest, best)), method);

        addSpec("1000 W1");
        CutListOptimiser optimiser;
        optimiser.setMethod(CutListOptimiser::methodFor(biggest, best));
        QVERIFY(optimiser.resetTempParts());
        StockBar bar;
        bar.partnum = "P-1";
        bar.supplier = "SUP";
        QCOMPARE(optimiser.fillStockBar(bar), method != int(Method::None));
        QCOMPARE(tempParts().size(), method != int(Method::None) ? 0 : 1);
    }

    void fillOneInventoryBar()
    {
        addSpec("2000 W1");
        addSpec("1500 W2");
        addSpec("ALT:1000 W3");
        CutListOptimiser optimiser;
        QVERIFY(optimiser.resetTempParts());
        StockBar bar;
        bar.partnum = "P-1";
        bar.supplier = "SUP";
        bar.description = "EXISTING INVENTORY:Jamb profile";
        bar.stockLength = 3000;
        QVERIFY(optimiser.fillStockBar(bar));
        QCOMPARE(barText(bar), QString("SUP 3000 | 2000 | W1 "));
        QCOMPARE(bar.description, QString("EXISTING INVENTORY:Jamb profile"));
        QCOMPARE(tempParts(), (QStringList{"SUP P-1 1500", "ALT P-1 1000"}));
        // A piece too short for anything left of its supplier fills nothing.
        bar = StockBar();
        bar.partnum = "P-1";
        bar.supplier = "SUP";
        bar.stockLength = 1200;
        QVERIFY(!optimiser.fillStockBar(bar));
        QCOMPARE(tempParts().size(), 2);
    }

    void digitsOnlyForLengthsBesideTheLongest()
    {
        const QList<BestFitSearch::Digit> digits =
            BestFitSearch::digitsFor({{5000, 1}, {2500, 2}, {2000, 3}}, 7000);
        QCOMPARE(digits.size(), 2);
        QCOMPARE(digits[0].length, 5000.0);
        QCOMPARE(digits[1].length, 2000.0);
        QCOMPARE(digits[1].maxCount, 3);
    }

    void failedStatementStopsTheRun()
    {
        for (const char *piece : {"2600 W1", "2000 W2", "1500 W3", "1400 W4"})
            addSpec(piece);
        exec("create trigger refuse_piece before delete on TempParts when old.length = 1400 "
             "begin select raise(abort, 'piece 1400 is held'); end");
        MessageRecorder boxes;
        CutListOptimiser optimiser;
        QVERIFY(optimiser.resetTempParts());
        const QList<StockBar> bars = optimiser.optimizePart(QString(), 3000);
        optimiser.takeFailures().showWarnings();
        QStringList got;
        for (const StockBar &bar : bars)
            got << barText(bar);
        QCOMPARE(got, (QStringList{"SUP 3000 | 2600 | W1 ", "SUP 3000 | 2000 | W2 "}));
        // The failing bar is rolled back whole: 1500 was removed before 1400 failed.
        QCOMPARE(tempParts(), (QStringList{"SUP P-1 1500", "SUP P-1 1400"}));
        QVERIFY(optimiser.aborted());
        QVERIFY(optimiser.databaseFailed());
        QCOMPARE(boxes.summary(),
                 QStringList{"warning: Database Error / piece 1400 is held\n\nThe optimization "
                             "has stopped; the pieces not cut are listed as oversized stock."});

        // The rest of the run returns at once, without another box.
        exec("drop trigger refuse_piece");
        QVERIFY(optimiser.optimizePart(QString(), 0).isEmpty());
        StockBar bar;
        bar.partnum = "P-1";
        bar.supplier = "SUP";
        QVERIFY(!optimiser.fillStockBar(bar));
        optimiser.takeFailures().showWarnings();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(tempParts().size(), 2);

        // A new run starts clean.
        QVERIFY(optimiser.resetTempParts());
        QVERIFY(!optimiser.databaseFailed());
        QCOMPARE(optimiser.optimizePart(QString(), 3000).size(), 3);
        optimiser.takeFailures().showWarnings();
        QCOMPARE(boxes.count(), 1);
    }

    void removalThatFindsNoPieceStopsTheRun()
    {
        addSpec("1000 W1");
        addSpec("900 W2");
        MessageRecorder boxes;
        CutListOptimiser optimiser;
        QVERIFY(optimiser.resetTempParts());
        QSqlQuery query(materialDatabase());
        StockBar bar;
        bar.partnum = "P-1";
        bar.supplier = "SUP";
        bar.cuts = QStringList{"1000", "1000"};
        QVERIFY(!optimiser.commitCuts(bar, query));
        optimiser.takeFailures().showWarnings();
        QCOMPARE(tempParts(), (QStringList{"SUP P-1 1000", "SUP P-1 900"}));
        QVERIFY(bar.labels.isEmpty());
        QVERIFY(optimiser.aborted());
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.last().text.startsWith("No piece of P-1 1000 mm is left to cut."));
    }

    void missingTableIsADatabaseError()
    {
        exec("alter table TempParts rename to TempPartsAway");
        MessageRecorder boxes;
        CutListOptimiser optimiser;
        const bool reset = optimiser.resetTempParts();
        optimiser.takeFailures().showWarnings();
        exec("alter table TempPartsAway rename to TempParts");
        QVERIFY(!reset);
        QVERIFY(optimiser.aborted());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("Database Error"));
        QVERIFY(boxes.last().text.contains("TempParts"));
    }

    void abortReturnsTheBarsSoFar_data()
    {
        QTest::addColumn<bool>("metric");
        QTest::addColumn<QString>("label");
        QTest::newRow("metric") << true << "Part: P-1\n Optimizing 6400 .... 1 Lengths";
        QTest::newRow("imperial") << false << "Part: P-1\n Optimizing 251 31/32\" .... 1 Lengths";
    }

    void abortReturnsTheBarsSoFar()
    {
        QFETCH(bool, metric);
        QFETCH(QString, label);
        addSpec("3000x10 W1");
        QWidget wizard;
        wizard.show();
        CutListOptimiser optimiser(&wizard);
        optimiser.setMetric(metric);
        QVERIFY(optimiser.resetTempParts());
        QString seenLabel;
        bool shown = false;
        connect(&optimiser, &CutListOptimiser::barAdded, this, [&](const StockBar &, int bars) {
            QProgressDialog *dialog = optimiser.progressDialog();
            QVERIFY(dialog);
            if (bars != 2)
                return;
            // One entry only: the dialog stands at its maximum and must still listen.
            QCOMPARE(dialog->value(), dialog->maximum());
            QCOMPARE(dialog->windowTitle(), QString("Optimizing"));
            QCOMPARE(dialog->windowModality(), Qt::WindowModal);
            QCOMPARE(dialog->parentWidget(), &wizard);
            seenLabel = dialog->labelText();
            auto *abort = dialog->findChild<QPushButton *>();
            QVERIFY(abort);
            QCOMPARE(abort->text(), QString("Abort"));
            shown = dialog->isVisible() && abort->isVisible() && abort->isEnabled();
            abort->click();
        });
        const QList<StockBar> bars = optimiser.optimizePart(QString(), 0);
        QCOMPARE(bars.size(), 2);
        QVERIFY(shown);
        QCOMPARE(seenLabel, label);
        QVERIFY(optimiser.aborted());
        QCOMPARE(tempParts().size(), 6);
        QVERIFY(!optimiser.progressDialog());
    }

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
            const double altStock = 4000 + random.bounded(30) * 100;
            exec(QString("update products set stocksize = %1 where supplier = 'ALT'")
                     .arg(altStock));
            double custom = 0;
            if (random.bounded(2))
                custom = 2500 + random.bounded(60000) / 10.0 + random.bounded(1000) / 1e5;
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
            addRow("P-1", "SUP", "Wshort", 1, 2, 0, QString());

            CutListOptimiser optimiser;
            optimiser.setMethod(Method(method));
            QVERIFY(optimiser.resetTempParts());
            // Every piece after the copy: t -> "window supplier length".
            QMap<qlonglong, QString> before;
            QSqlQuery q(materialDatabase());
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
                    usedLength += bar.cutLengths[i] + kerf;
                    QCOMPARE(bar.cuts[i], formatGeneral(bar.cutLengths[i]));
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
            for (int d = 0, r = 0; d < digits.size(); ++d, ++r) {
                while (rows[r].length != digits[d].length)
                    ++r;
                got[r] = search.counts()[d];
            }
            const QByteArray where = QByteArray("instance ") + QByteArray::number(instance);
            QVERIFY2(got == expected, where.constData());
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
                bool reused = !previous.isEmpty();
                for (const QString &cut : std::as_const(previous)) {
                    const auto digit =
                        std::find_if(candidates.begin(), candidates.end(), [&](const Row &row) {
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
            QCOMPARE(bars.size(), expected.size());
            for (int b = 0; b < bars.size(); ++b) {
                QVERIFY2(bars[b].cuts == expected[b], where.constData());
                QVERIFY2(bars[b].yield == yields[b], where.constData());
            }
        }
    }
};

FRAMOR_TEST_MAIN(OptimiserTest)
#include "tst_optimiser.moc"
