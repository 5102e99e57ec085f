/*
 * Pins the cutting optimiser's results over whole runs by comparing a hash of them with a stored
 * one. For each data row a catalogue is loaded, a method is set and one of four scenarios fills
 * the parts table through SQL and runs the optimiser. Each scenario passes the bars made and the
 * TempParts rows left over, as text, into one shared SHA-1 digest. Order matters throughout: the
 * calls within a run draw on the same pieces, and the hash depends on the sequence in which the
 * texts are added.
 */
#include "tests/support/Catalogue.h"
#include "tests/support/CuttingRuns.h"
#include "tests/support/TestMain.h"

#include "estimating/CutListOptimiser.h"
#include "scene/Material.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using Method = CutListOptimiser::Method;

namespace {

enum class Runs { Bench, Sources, Quirks, Hard };

// Runs one statement on the material database and, if it fails, reports the statement together
// with the error against the running test.
void exec(const QString &sql)
{
    QString error;
    if (!FramorTest::execMaterial(sql, &error))
        QFAIL(qPrintable(sql + ": " + error));
}

// Seventeen significant digits tell any two different doubles apart, so even a change in the last
// bit of a leftover reaches the digest.
QString number(double value)
{
    return QString::number(value, 'g', 17);
}

// Writes a bar with all the fields that are compared. The order of the fields and their separators
// are part of the stored digests, so changing either makes every digest out of date.
QString barText(const StockBar &bar)
{
    QStringList lengths;
    for (double length : bar.cutLengths)
        lengths << number(length);
    return QStringList{bar.partnum,
                       bar.supplier,
                       bar.description,
                       number(bar.stockLength),
                       bar.fromInventory ? QStringLiteral("inventory") : QStringLiteral("stock"),
                       number(bar.yield),
                       number(bar.leftover),
                       bar.cuts.join(QLatin1Char(',')),
                       lengths.join(QLatin1Char(',')),
                       bar.labels.join(QLatin1Char(';'))}
        .join(QLatin1Char('|'));
}

// Every column of every row left, in the order of t, with the value's type.
QString tempPartsText()
{
    QSqlQuery q(materialDatabase());
    // The error text goes into the digest in place of the rows, so a failed query makes the
    // comparison fail.
    if (!q.exec(QStringLiteral("select * from TempParts order by t")))
        return q.lastError().text();
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant value = q.value(i);
            // NULL gets a word of its own, because toString() would turn it into the same empty
            // text as an empty string.
            values << (value.isNull()                        ? QStringLiteral("NULL")
                       : value.typeId() == QMetaType::Double ? number(value.toDouble())
                                                             : value.toString());
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

} // namespace

// The bars and the pieces left of whole runs, as a digest taken once: a change that only
// makes the optimiser faster must give the same runs to the last label and leftover.
class CuttingRunsTest : public QObject
{
    Q_OBJECT

private:
    // Shared by all the helpers and reset at the start of each data row. Without the reset a row's
    // hash would depend on the rows that ran before it.
    QCryptographicHash m_digest{QCryptographicHash::Sha1};

    void add(const QString &text)
    {
        m_digest.addData(text.toUtf8());
        // The line break marks where a text ends, so "ab" followed by "c" hashes differently from
        // "a" followed by "bc".
        m_digest.addData("\n");
    }

    void addBars(const QList<StockBar> &bars)
    {
        // The count goes in first, so a call that yields no bars still leaves its trace as "bars
        // 0".
        add(QStringLiteral("bars %1").arg(bars.size()));
        for (const StockBar &bar : bars)
            add(barText(bar));
    }

    // Offers the optimiser one inventory piece of the given length. The cuts and the leftover are
    // read from the same bar object after the call. A refusal is recorded too, so a piece that
    // changes from filled to not filled alters the digest.
    void fill(CutListOptimiser &optimiser, const QString &supplier, const QString &partnum,
              double length)
    {
        StockBar bar;
        bar.partnum = partnum;
        bar.supplier = supplier;
        bar.description = QStringLiteral("EXISTING INVENTORY:") + partnum;
        bar.stockLength = length;
        bar.fromInventory = true;
        add(optimiser.fillStockBar(bar) ? barText(bar) : QStringLiteral("not filled"));
    }

    void insert(const QList<FramorTest::CutPiece> &pieces)
    {
        QString error;
        QVERIFY2(FramorTest::insertCuttingPieces(pieces, &error), qPrintable(error));
    }

    // The cutting benchmark's runs: standard stock for every part.
    void benchRuns(CutListOptimiser &optimiser)
    {
        for (quint32 run = 0; run < 20; ++run) {
            insert(FramorTest::cuttingRun(1000 + run, 100));
            QVERIFY(optimiser.resetTempParts());
            addBars(optimiser.optimizePart(QString(), 0));
            // The pieces left are recorded as well as the bars, so a piece that vanished from both
            // would be noticed.
            add(tempPartsText());
        }
    }

    // A wizard's run: inventory pieces, then custom lengths, then standard stock, with a
    // second supplier for two of the parts and a few pieces longer than any bar.
    void sourceRuns(CutListOptimiser &optimiser)
    {
        // These products are added once, before the loop, as the three runs share one catalogue
        // and differ in their pieces.
        exec("insert into products values ('ALT', 'JAMB', 'Aluminum', 'JAMB', 0, 5000, '0', 1)");
        exec("insert into products values ('ALT', 'HEAD', 'Aluminum', 'HEAD', 0, 7315.2, '0', "
             "1)");
        for (quint32 run = 0; run < 3; ++run) {
            insert(FramorTest::cuttingRun(2000 + run, 100));
            // The rowid picks a scattered but fixed selection of pieces, which keeps the digest
            // repeatable. The updates have to come before resetTempParts, which readies the pieces
            // the optimiser works on.
            exec("update parts set supplier = 'ALT' where rowid % 4 = 0 and partnum in "
                 "('JAMB', 'HEAD')");
            exec("update parts set length = 6398 where rowid % 97 = 0");
            exec("update parts set length = 1234.5678 where rowid % 31 = 0");
            QVERIFY(optimiser.resetTempParts());
            for (const QString &profile : FramorTest::cuttingProfiles()) {
                for (double length : {2400.0, 3650.5, 6000.0})
                    fill(optimiser, QStringLiteral("SUP"), profile, length);
            }
            // The same part number as one filled above, but from the second supplier, so a part
            // with two suppliers is covered for inventory pieces too.
            fill(optimiser, QStringLiteral("ALT"), QStringLiteral("JAMB"), 4000);
            addBars(optimiser.optimizePart(QStringLiteral("MULL"), 4877.3));
            addBars(optimiser.optimizePart(QStringLiteral("JAMB"), 7315.2));
            // The reload comes in the middle of the run, after other parts have been cut, and
            // affects what the TRAN call and the final pass find. Moving it changes the digest.
            QVERIFY(optimiser.reloadTempParts(QStringLiteral("TRAN")));
            addBars(optimiser.optimizePart(QStringLiteral("TRAN"), 3000));
            addBars(optimiser.optimizePart(QString(), 0));
            add(tempPartsText());
        }
    }

    // A catalogue that lists products twice, with the same stock length and with two, and
    // one without a stock length; pieces with a width, of 1 mm and less.
    void quirkRuns(CutListOptimiser &optimiser)
    {
        exec("insert into products values ('SUP', 'HEAD', 'Aluminum', 'HEAD', 0, 6400, '0', 1)");
        exec("insert into products values ('SUP', 'SILL', 'Aluminum', 'SILL', 0, 5000, '0', 1)");
        // With no stock length in the catalogue, TRAN is first optimised with the 3000 passed in
        // below, before the general pass meets it.
        exec("update products set stocksize = null where partnum = 'TRAN'");
        for (quint32 run = 0; run < 3; ++run) {
            insert(FramorTest::cuttingRun(3000 + run, 100));
            exec("update parts set width = 3 where rowid % 13 = 0");
            exec("update parts set length = 1 where rowid % 17 = 0");
            exec("update parts set length = 0.5 where rowid % 19 = 0");
            // 5600 fits the 5800 inventory pieces and a 6400 bar, but neither the additional 5000
            // bar for SILL nor the 3000 given for TRAN.
            exec("update parts set length = 5600 where rowid % 23 = 0");
            QVERIFY(optimiser.resetTempParts());
            for (const QString &profile : FramorTest::cuttingProfiles())
                fill(optimiser, QStringLiteral("SUP"), profile, 5800);
            addBars(optimiser.optimizePart(QStringLiteral("TRAN"), 3000));
            addBars(optimiser.optimizePart(QString(), 0));
            add(tempPartsText());
        }
    }

    // The Best Fit benchmark's part: 30 lengths of 700-760 mm, three each.
    void hardRuns(CutListOptimiser &optimiser)
    {
        // The fixed seed gives the same numbers in each run. bounded(601) returns 0 to 600, so the
        // values are 7000 to 7600 tenths of a millimetre, and the set drops repeats until 30
        // different ones are found.
        QRandomGenerator random(42);
        QSet<int> tenths;
        while (tenths.size() < 30)
            tenths.insert(7000 + random.bounded(601));
        exec("delete from parts");
        QSqlQuery q(materialDatabase());
        q.prepare("insert into parts (partnum, windowID, length, count, width, supplier, "
                  "category, description, extension) values ('P-1', 'W1', ?, 3, 0, 'SUP', "
                  "'Aluminum', 'Jamb profile', '')");
        for (int tenth : std::as_const(tenths)) {
            // Dividing by 10.0 keeps the tenth: 7305 becomes 730.5, where integer division would
            // give 730.
            q.addBindValue(tenth / 10.0);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        QVERIFY(optimiser.resetTempParts());
        addBars(optimiser.optimizePart(QString(), 0));
        add(tempPartsText());
    }

private Q_SLOTS:
    // Each scenario runs under both methods with a digest for each. A digest cannot be corrected
    // in part: if the results are changed on purpose, it has to be taken again from a whole run.
    void runsKeepTheirBars_data()
    {
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("method");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("bench, biggest first")
            << int(Runs::Bench) << int(Method::BiggestFirst)
            << QByteArray("72e55d3055fa92a8d9c6a59ab1b75c310b6a97ec");
        QTest::newRow("bench, best fit") << int(Runs::Bench) << int(Method::BestFit)
                                         << QByteArray("829e3da5f6b5788b927cfc5f731a6782cd17a9f2");
        QTest::newRow("sources, biggest first")
            << int(Runs::Sources) << int(Method::BiggestFirst)
            << QByteArray("64a3db142660839def8ce9ad345d6473f5893fc4");
        QTest::newRow("sources, best fit")
            << int(Runs::Sources) << int(Method::BestFit)
            << QByteArray("83b1673e1209f4e289bcb9303e789d953f9a7035");
        QTest::newRow("quirks, biggest first")
            << int(Runs::Quirks) << int(Method::BiggestFirst)
            << QByteArray("c696663dfbb87d751cb3ab5cabe44f21ff5bb243");
        QTest::newRow("quirks, best fit")
            << int(Runs::Quirks) << int(Method::BestFit)
            << QByteArray("28a4520fa3f76f7afdc7b262a52507d9df3d240e");
        QTest::newRow("hard, biggest first")
            << int(Runs::Hard) << int(Method::BiggestFirst)
            << QByteArray("a30adc9916e9bf3e5b84be43e250116fc26b0ee2");
        QTest::newRow("hard, best fit") << int(Runs::Hard) << int(Method::BestFit)
                                        << QByteArray("8e9120b713b9e1dd0bc6fd8185a4579e93da25b1");
    }

    void runsKeepTheirBars()
    {
        QFETCH(int, runs);
        QFETCH(int, method);
        QFETCH(QByteArray, digest);
        QString error;
        // The catalogue is loaded for each row, ahead of the cutting products and the changes that
        // the scenarios make to it.
        QVERIFY2(FramorTest::loadFixtureCatalogue(QStringLiteral("estimating.sql"), &error),
                 qPrintable(error));
        QVERIFY2(FramorTest::addCuttingProducts(6400, &error), qPrintable(error));
        m_digest.reset();
        CutListOptimiser optimiser;
        optimiser.setMethod(Method(method));
        switch (Runs(runs)) {
        case Runs::Bench:
            benchRuns(optimiser);
            break;
        case Runs::Sources:
            sourceRuns(optimiser);
            break;
        case Runs::Quirks:
            quirkRuns(optimiser);
            break;
        case Runs::Hard:
            hardRuns(optimiser);
            break;
        }
        // Checked before the digest, so that an aborted run is reported as such and not as an
        // unexplained difference in the hash.
        QVERIFY(!optimiser.aborted());
        QCOMPARE(m_digest.result().toHex(), digest);
    }
};

FRAMOR_TEST_MAIN(CuttingRunsTest)
#include "tst_cuttingruns.moc"
