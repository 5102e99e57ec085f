/*
 * Runs the cut-list optimiser against a database of fixture parts and checks the bars it returns,
 * the rows left in TempParts and the warning boxes shown. Most cases write pieces in a short text
 * form, have resetTempParts copy them into TempParts, then cut with optimizePart or fillStockBar
 * and compare plain strings. The copy must come after the pieces are added and before any cutting.
 * Failures gather inside the optimiser, so a case takes and shows them before it looks at the
 * recorded boxes.
 */
#include "tests/estimating/OptimiserFixture.h"
#include "tests/support/Catalogue.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include "core/NumberFormat.h"
#include "estimating/BestFitSearch.h"
#include "estimating/CutListOptimiser.h"
#include "scene/Material.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

using FramorTest::MessageRecorder;
using Method = CutListOptimiser::Method;
using OptimiserFixture::addRow;
using OptimiserFixture::exec;

namespace {

// "[WHO:]length[xN] [window [extension]] [w=width|w=NULL]", WHO a supplier (ALT) or a part
// number (P-NC); the default piece is P-1 of SUP, count 1, width 0.
void addSpec(const QString &spec)
{
    QStringList tokens = spec.split(' ', Qt::SkipEmptyParts);
    QString head = tokens.takeFirst();
    QString partnum = "P-1";
    QString supplier = "SUP";
    // The owner prefix has to go before the count is looked for and the length converted:
    // "P-NC:800x2" becomes part P-NC, then count 2, then length 800.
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
    // A w= token may stand anywhere after the length. The other tokens go by position, so an
    // extension can only be given behind a window. "w=NULL" passes a null QVariant, which is a
    // different case from the default width of 0.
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
    // Same layout as the first three fields of the expected bars in bars_data, so the two can be
    // compared as text. formatGeneral shortens the stock length to six digits, as in 7316.79 for
    // 7316.79375.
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
        // The suffix marks rows that were not split into single pieces. The number is printed from
        // the stored value, not from toInt, so a count of 2.5 stays readable as " x2.5".
        if (q.value(3).toInt() != 1)
            row += " x" + q.value(3).toString();
        rows << row;
    }
    return rows;
}

} // namespace

// Cut lists of the fixture catalogue, case by case: the bars of each method, the pieces copied
// to cut, a run stopped by a failure or an abort.
class OptimiserTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once, before the other slots; if it fails, none of the test functions run.
    void initTestCase()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("estimating.sql", &error), qPrintable(error));
    }

    // Runs before every test function and before each of its data rows, so pieces added for one
    // row do not turn up in the bars of the next.
    void init() { OptimiserFixture::clearRuns(); }

    // A stock of 0 asks for the standard length, which is 6400 in these rows. Labels are window,
    // blank, extension; without an extension the blank remains, hence the two blanks in "W2  | ".
    // The last column lists what must still be in TempParts after the run.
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
        // Rows in this loop have one right answer whichever method is used; rows where the methods
        // differ follow after it.
        for (int method : {biggest, best}) {
            const char *m = method == biggest ? "biggest" : "best";
            // Each cut takes 4.7625 of kerf on top of its length. Two pieces of 1000 need
            // 2009.525, which leaves 0.075 of 2009.6. Yield counts the kerf as used: 2009.525 /
            // 2009.6 = 0.999963.
            QTest::addRow("%s: two 1000 fit 2009.6", m)
                << method << 2009.6 << true << QStringList{"1000 W1", "1000 W2"}
                << QStringList{"SUP 2009.6 | 1000,1000 | W1 ;W2  | 0.999963 | 0.075"}
                << QStringList();
            // The same two pieces are 0.025 too long for 2009.5, so each gets a bar of its own.
            QTest::addRow("%s: two 1000 need two of 2009.5", m)
                << method << 2009.5 << true << QStringList{"1000 W1", "1000 W2"}
                << QStringList{"SUP 2009.5 | 1000 | W1  | 0.500006 | 1004.7375",
                               "SUP 2009.5 | 1000 | W2  | 0.500006 | 1004.7375"}
                << QStringList();
            // 6398 is shorter than the bar, but with kerf it needs 6402.7625. It must stay behind
            // without keeping the shorter pieces from being cut.
            QTest::addRow("%s: a piece without room for its kerf stays", m)
                << method << 0.0 << true << QStringList{"6398 W1", "1000 W1", "1000 W2"}
                << QStringList{"SUP 6400 | 1000,1000 | W1 ;W2  | 0.313988 | 4390.475"}
                << QStringList{"SUP P-1 6398"};
            QTest::addRow("%s: a count of three is three pieces", m)
                << method << 0.0 << true << QStringList{"1000x3 W1 J1"}
                << QStringList{"SUP 6400 | 1000,1000,1000 | W1 J1;W1 J1;W1 J1 | 0.470982 | "
                               "3385.7125"}
                << QStringList();
            // Three reasons to leave a piece uncut: a width other than 0, a length of 1, and the
            // part P-NC. A null width counts like 0.
            QTest::addRow("%s: unset width is cut, others are not", m)
                << method << 0.0 << true
                << QStringList{"1000 W1 w=NULL", "1200 W2 w=5", "1 W3", "P-NC:1000 W4"}
                << QStringList{"SUP 6400 | 1000 | W1  | 0.156994 | 5395.2375"}
                << QStringList{"SUP P-1 1200", "SUP P-1 1", "SUP P-NC 1000"};
            // All three pieces would fit one bar, 3314.2875 of 6400, so only the supplier
            // separates them. The labels follow the order of the cuts: W3 belongs to the 1200,
            // which goes first.
            QTest::addRow("%s: one supplier a bar", m)
                << method << 0.0 << true << QStringList{"1000 W1", "ALT:1100 W2", "1200 W3"}
                << QStringList{"ALT 6400 | 1100 | W2  | 0.172619 | 5295.2375",
                               "SUP 6400 | 1200,1000 | W3 ;W1  | 0.345238 | 4190.475"}
                << QStringList();
            // Only the text of the cut is rounded. The leftover comes from the full length: 13000
            // - 12345.67 - 4.7625 = 649.5675, where 12345.7 would give 649.5375.
            QTest::addRow("%s: a piece longer than six digits", m)
                << method << 13000.0 << true << QStringList{"12345.67 W1"}
                << QStringList{"SUP 13000 | 12345.7 | W1  | 0.950033 | 649.5675"} << QStringList();
            // 7312.03 with kerf needs 7316.7925. That would fit 7316.79375 but not the 7316.79
            // that six digits keep, so the piece stays.
            QTest::addRow("%s: a custom length is taken at six digits", m)
                << method << 7316.79375 << true << QStringList{"7312.03 W1", "1000 W2"}
                << QStringList{"SUP 7316.79 | 1000 | W2  | 0.137323 | 6312.0275"}
                << QStringList{"SUP P-1 7312.03"};
            // The cuts read 1234.57 while the stored length is 1234.5678. The empty last column
            // shows that removal still finds all four rows, and the leftover of 21.3394 again
            // comes from the unrounded length.
            QTest::addRow("%s: lengths of six digits and more, twice", m)
                << method << 2500.0 << true << QStringList{"1234.5678x4 W1"}
                << QStringList{"SUP 2500 | 1234.57,1234.57 | W1 ;W1  | 0.991464 | 21.3394",
                               "SUP 2500 | 1234.57,1234.57 | W1 ;W1  | 0.991464 | 21.3394"}
                << QStringList();
        }

        const QStringList four{"2600 W1 J1", "2000 W1 H1", "1900 W2 J1", "1800 W2"};
        // After 2600 and 2000 the first bar has 1790.475 left. The 1800 needs 1804.7625, so it
        // moves on to a second bar with the 1900.
        QTest::newRow("biggest: longest first")
            << biggest << 0.0 << true << four
            << QStringList{"SUP 6400 | 2600,2000 | W1 J1;W1 H1 | 0.720238 | 1790.475",
                           "SUP 6400 | 1900,1800 | W2 J1;W2  | 0.579613 | 2690.475"}
            << QStringList();
        // Same pieces as the row above: passing over the 2000 lets 1900 and 1800 join the 2600,
        // which uses 6314.2875 of 6400 instead of 4609.525.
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
        // The best combination reaches only 93 %, and it must still be taken rather than leaving
        // the pieces uncut.
        QTest::newRow("best: every pattern below 99 %")
            << best << 7000.0 << true << QStringList{"3000 W1", "2000 W2", "1500 W3"}
            << QStringList{"SUP 7000 | 3000,2000,1500 | W1 ;W2 ;W3  | 0.930613 | 485.7125"}
            << QStringList();
        // 5000 and 2000 add up to exactly 7000, but two kerfs bring them to 7009.525, so the 5000
        // is cut alone. The 2500 and 2000 must then still be combined on the next bar.
        QTest::newRow("best: a length that cannot join the longest")
            << best << 7000.0 << true << QStringList{"5000 W1", "2500 W2", "2000 W3"}
            << QStringList{"SUP 7000 | 5000 | W1  | 0.714966 | 1995.2375",
                           "SUP 7000 | 2500,2000 | W2 ;W3  | 0.644218 | 2490.475"}
            << QStringList();
        // Equal lengths are used up in the order they were added, so the second bar repeats the
        // pattern with W3, W4 and W6.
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
        // Copies the pieces just added into TempParts; optimizePart takes its pieces from there.
        QVERIFY(optimiser.resetTempParts());
        const QList<StockBar> made = optimiser.optimizePart(QString(), stock);
        // Brings up whatever the run collected, so that the check for no boxes at the end means
        // something.
        optimiser.takeFailures().showWarnings();

        QStringList got;
        for (const StockBar &bar : made)
            got << barText(bar);
        QStringList expected;
        for (const QString &bar : std::as_const(bars))
            expected << bar.section(" | ", 0, 2);
        // Also guards the loop below: a mismatch returns here, so past this point made and bars
        // have the same size and bars[i] is in range.
        QCOMPARE(got, expected);
        for (int i = 0; i < made.size(); ++i) {
            // Leftovers are written out in full, so the tolerance only covers floating-point
            // noise. A leftover worked out from a rounded length would miss by far more, 0.03 in
            // the 12345.67 row.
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

    // Whole counts of cuttable length become single rows, here 3 + 1 + 2. The three rows that
    // cannot be cut as pieces keep their count in one row, which makes nine.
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
        // Splitting must neither lose nor add material: both tables have to give a total length of
        // 8853 and a total count of 15.5.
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
        // The deleted 2000 of P-1 returns because the rows are copied again from parts. The
        // deleted P-NC rows do not, since only the named part is reloaded.
        QVERIFY(optimiser.reloadTempParts("P-1"));
        QCOMPARE(tempParts(),
                 (QStringList{"SUP SCR-10 0 x4", "SUP P-1 1000", "SUP P-1 1000", "SUP P-1 1000",
                              "SUP P-1 2000", "SUP P-1 1 x3", "SUP P-1 900 x2.5"}));
        // Unlike the reload, a reset for one part empties the whole table first, so the SCR-10 and
        // P-1 rows go too.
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

    // With Method::None, which stands for neither choice and for both at once, fillStockBar must
    // return false and leave the piece in TempParts. The bar keeps its default stock length, which
    // is enough for a piece of 1000.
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
        // The 2000 leaves 995.2375, too little for the 1500. The caller's description must survive
        // the filling.
        QVERIFY(optimiser.fillStockBar(bar));
        QCOMPARE(barText(bar), QString("SUP 3000 | 2000 | W1 "));
        QCOMPARE(bar.description, QString("EXISTING INVENTORY:Jamb profile"));
        QCOMPARE(tempParts(), (QStringList{"SUP P-1 1500", "ALT P-1 1000"}));
        // A piece too short for anything left of its supplier fills nothing.
        bar = StockBar();
        bar.partnum = "P-1";
        bar.supplier = "SUP";
        bar.stockLength = 1200;
        // The ALT piece of 1000 would fit 1200 with its kerf, but the bar is for SUP, whose 1500
        // does not. Both rows must remain.
        QVERIFY(!optimiser.fillStockBar(bar));
        QCOMPARE(tempParts().size(), 2);
    }

    // 2500 drops out because 5000 + 2500 exceeds 7000. 2000 stays, as 5000 + 2000 reaches 7000
    // exactly; its maxCount is still 3, though only one fits beside the 5000.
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
        // The trigger makes the delete of one piece fail. The third bar would hold 1500 and 1400,
        // 2909.525 of 3000, so the failure comes in the middle of a bar, after two complete ones.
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
        // The trigger is gone, so nothing in the database would refuse the delete now. The empty
        // result comes from the stopped state, which lasts until the next reset.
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
        // The reset brought back the pieces already cut, so the run gives the two earlier bars and
        // the third one that had failed.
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
        // The bar asks for two pieces of 1000 where only one exists. The first removal succeeds
        // and the second finds no row, so the first must be undone and the bar must get no labels.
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
        // The result is kept and checked only after the table has its name back: a failing QVERIFY
        // returns at once and would leave TempParts renamed for the tests that follow.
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
        // 6400 mm is 251.9685 inches, shown to the nearest 1/32 as 251 31/32.
        QTest::newRow("imperial") << false << "Part: P-1\n Optimizing 251 31/32\" .... 1 Lengths";
    }

    // Each 6400 bar holds two pieces of 3000. Aborting at the second bar keeps that bar, so four
    // pieces are cut and six remain.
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
        // The slot runs inside optimizePart, the only time the progress dialog exists. A failed
        // check in here leaves just the lambda, not the test, so the label and visibility are
        // stored and checked after the run.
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
            // Goes through the real button, so the path from the dialog to the optimiser's aborted
            // state is tested as well.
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
};

FRAMOR_TEST_MAIN(OptimiserTest)
#include "tst_optimiser.moc"
