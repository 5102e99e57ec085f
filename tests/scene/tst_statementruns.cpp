#include "tests/support/Catalogue.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include "core/Failures.h"
#include "scene/Material.h"
#include "scene/StatementRun.h"

#include <QSqlError>
#include <QSqlQuery>

using FramorTest::MessageRecorder;
using FramorTest::waitFor;

namespace {

// Counts to its bound value: a moment for a small one, without end for a huge one.
const QString countTo =
    QStringLiteral("with recursive c(n) as (select 1 union all select n + 1 from c where n < ?) "
                   "select count(*) from c");
constexpr qlonglong endless = 1000000000000000LL;

// What the statement box pair says of `countTo` stopped at a limit of 0.3 s (the driver names
// the value it binds).
const QStringList stopBoxes{
    QStringLiteral("warning: ERROR / The statement was stopped: it ran for more than 0.3 s."),
    QStringLiteral("warning: SQL / ") + QString(countTo).replace(u'?', QStringLiteral(":0"))};

// Runs `countTo` with `bound`, by the catalogue select or by a prepared query of its own; the
// count, or -1 when the statement failed.
qlonglong count(bool throughSelect, qlonglong bound)
{
    if (throughSelect) {
        QList<QVariantList> rows;
        if (!Material::select(countTo, {bound}, &rows) || rows.size() != 1)
            return -1;
        return rows.first().value(0).toLongLong();
    }
    QSqlQuery q(materialDatabase());
    if (!q.prepare(countTo))
        return -1;
    q.addBindValue(bound);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// The failure a parts calculation is told of when `countTo` was stopped in its run.
const Failure partsStop{
    QStringLiteral("Database Error:"),
    QStringLiteral("The statement was stopped: it ran for more than 0.3 s.\nThe parts "
                   "calculation was stopped with it: the parts list is incomplete.\n") +
        QString(countTo).replace(u'?', QStringLiteral(":0"))};

// Counts the calls of the statement check: a statement that runs a moment makes none.
void countChecks(int *checks)
{
    Material::setStatementCheck([checks] {
        ++*checks;
        return true;
    });
}

} // namespace

// The limit on statements of the catalogue database: what a stopped statement keeps from
// running again.
class StatementRunsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
        Material::setStatementLimitForTests(300);
    }
    void cleanup()
    {
        Material::setStatementCheck({});
        Material::setStatementLimitForTests(0);
    }

    void otherValuesRun_data()
    {
        QTest::addColumn<bool>("throughSelect");
        QTest::newRow("catalogue select") << true;
        QTest::newRow("prepared query") << false;
    }

    // A statement stopped at the limit is one stop, told once; the same text with other values
    // is another statement and runs; with the same values on the same tables it would only
    // run past the limit again, and is refused before it has run a moment.
    void otherValuesRun()
    {
        QFETCH(bool, throughSelect);
        MessageRecorder boxes;
        int checks = 0;
        countChecks(&checks);
        QCOMPARE(count(throughSelect, endless), -1);
        QVERIFY(checks > 0);
        QVERIFY(waitFor([&boxes] { return boxes.count() >= 2; }));
        QCOMPARE(boxes.summary(), stopBoxes);

        QCOMPARE(count(throughSelect, 1000), 1000);
        QCOMPARE(count(throughSelect, 250000), 250000);

        checks = 0;
        QCOMPARE(count(throughSelect, endless), -1);
        QCOMPARE(checks, 0);
        QVERIFY(FramorTest::waitForPosted());
        QCOMPARE(boxes.summary(), stopBoxes);
    }

    // Within a run the first stop stops the rest: a statement that would end is refused
    // before it has run a moment, until the run ends. The stop is one failure of the run's, the
    // last it takes, and no box of its own.
    void runStopsAtItsFirstStop()
    {
        MessageRecorder boxes;
        int checks = 0;
        countChecks(&checks);
        Failures failures;
        {
            StatementRun run(failures);
            QVERIFY(!run.stopped());
            QCOMPARE(count(true, 1000), 1000);
            QCOMPARE(count(true, endless), -1);
            QVERIFY(run.stopped());
            failures.add(QStringLiteral("Database Error:"), QStringLiteral("interrupted"));
            checks = 0;
            QCOMPARE(count(false, 250000), -1);
            QCOMPARE(count(true, 250001), -1);
            QCOMPARE(checks, 0);
        }
        QCOMPARE(failures.list(), QList<Failure>{partsStop});
        QCOMPARE(count(false, 250000), 250000);
        QVERIFY(FramorTest::waitForPosted());
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.summary().join(u'\n')));
    }

    // A run without failures of its own tells its stop by the statement's boxes, once; a run
    // begun within it joins it.
    void runsWithBoxesAndJoined()
    {
        MessageRecorder boxes;
        Failures outerFailures;
        Failures innerFailures;
        {
            StatementRun outer;
            {
                StatementRun inner(innerFailures);
                QCOMPARE(count(false, endless), -1);
                QVERIFY(inner.stopped());
                QCOMPARE(count(false, 250000), -1);
            }
            QVERIFY(outer.stopped());
            QCOMPARE(count(false, 250000), -1);
            StatementRun joined(outerFailures);
            QVERIFY(joined.stopped());
        }
        QVERIFY(innerFailures.isEmpty());
        QVERIFY(outerFailures.isEmpty());
        QCOMPARE(count(false, 250000), 250000);
        QVERIFY(waitFor([&boxes] { return boxes.count() >= 2; }));
        QVERIFY(FramorTest::waitForPosted());
        QCOMPARE(boxes.summary(), stopBoxes);
    }

    // A statement stopped before, run again with the same values, is refused at once and stops
    // the run it is in: told there, as a stop.
    void refusedStatementStopsTheRun()
    {
        MessageRecorder boxes;
        QCOMPARE(count(false, endless), -1);
        QVERIFY(waitFor([&boxes] { return boxes.count() >= 2; }));
        boxes.clear();
        int checks = 0;
        countChecks(&checks);
        Failures failures;
        {
            StatementRun run(failures);
            QCOMPARE(count(true, endless), -1);
            QVERIFY(run.stopped());
            QCOMPARE(count(true, 250000), -1);
        }
        QCOMPARE(checks, 0);
        QCOMPARE(failures.list(), QList<Failure>{partsStop});
        QCOMPARE(count(true, 250000), 250000);
        QVERIFY(FramorTest::waitForPosted());
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.summary().join(u'\n')));
    }
};

FRAMOR_TEST_MAIN(StatementRunsTest)
#include "tst_statementruns.moc"
