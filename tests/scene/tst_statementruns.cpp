#include "tests/support/Catalogue.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include "core/Failures.h"
#include "scene/Material.h"
#include "scene/StatementRun.h"

#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

using FramorTest::MessageRecorder;
using FramorTest::waitFor;

namespace {

// Counts to its bound value: a moment for a small one, without end for a huge one.
const QString countTo =
    QStringLiteral("with recursive c(n) as (select 1 union all select n + 1 from c where n < ?) "
                   "select count(*) from c");
constexpr qlonglong endless = 1000000000000000LL;

// What the statement box pair says of `countTo` stopped at a limit of `seconds`.
QStringList stopBoxesAt(const QString &seconds)
{
    return {QStringLiteral("warning: ERROR / The statement was stopped: it ran for more than ") +
                seconds + QStringLiteral(" s."),
            QStringLiteral("warning: SQL / ") + FramorTest::driverText(countTo)};
}
const QStringList stopBoxes = stopBoxesAt(QStringLiteral("0.3"));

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

// The failure a parts calculation is told of when `countTo` was stopped in its run at a limit
// of `seconds`.
Failure partsStopAt(const QString &seconds)
{
    return {QStringLiteral("Database Error:"),
            QStringLiteral("The statement was stopped: it ran for more than ") + seconds +
                QStringLiteral(" s.\nThe parts calculation was stopped with it: the parts list "
                               "is incomplete.\n") +
                FramorTest::driverText(countTo)};
}
const Failure partsStop = partsStopAt(QStringLiteral("0.3"));

// Counts the calls of the statement check: a statement that runs a moment makes none.
void countChecks(int *checks)
{
    Material::setStatementCheck([checks] {
        ++*checks;
        return true;
    });
}

// One step of a walk: a run of `countTo`, or a run of statements begun or ended.
struct Step
{
    enum Kind { Count, Begin, BeginParts, End };
    Kind kind = Count;
    qlonglong bound = 0;
    bool throughSelect = false;

    QString text() const
    {
        switch (kind) {
        case Begin:
            return QStringLiteral("begin a run");
        case BeginParts:
            return QStringLiteral("begin a parts run");
        case End:
            return QStringLiteral("end the run");
        case Count:
            break;
        }
        return QStringLiteral("count to %1%2")
            .arg(bound >= endless ? QStringLiteral("endless+%1").arg(bound - endless)
                                  : QString::number(bound),
                 throughSelect ? QStringLiteral(" by the catalogue select") : QString());
    }
};

QList<Step> randomSteps(QRandomGenerator &random)
{
    QList<Step> steps(random.bounded(1, 11));
    for (Step &step : steps) {
        const int kind = random.bounded(10);
        step.kind = kind < 6   ? Step::Count
                    : kind < 7 ? Step::Begin
                    : kind < 8 ? Step::BeginParts
                               : Step::End;
        // Three of each: the same values again, and other values.
        step.bound = random.bounded(2) ? endless + random.bounded(3) : 20000 + random.bounded(3);
        step.throughSelect = random.bounded(2);
    }
    return steps;
}

// The limit of a walk, shorter than the examples': a walk meets several stops. Still far above
// what the counts that end take, even on a loaded machine.
constexpr int walkLimitMs = 200;
const QString walkSeconds = QStringLiteral("0.2");

// Runs the steps on a fresh database and checks each against the rule: a statement stopped at
// the limit is refused at once when run again with the same values, and runs with others;
// within a run the first stop of any kind refuses the rest until the run ends; a stop is told
// once, by the statement's boxes or, in a parts run, as its failures' last; a select that was
// answered before is answered again unchanged. Empty when every step held, else what broke.
QString walk(const QList<Step> &steps)
{
    Material::close();
    if (!Material::open())
        return QStringLiteral("the database does not open");
    Material::setStatementLimitForTests(walkLimitMs);
    MessageRecorder boxes;
    int checks = 0;
    countChecks(&checks);
    QStringList toldBoxes;
    Failures failures;
    QList<Failure> toldFailures;
    std::optional<StatementRun> run;
    bool partsRun = false;
    bool runStopped = false;
    QSet<qlonglong> stopped;
    QSet<qlonglong> answered;
    const auto fault = [&steps](qsizetype at, const QString &what) {
        return QStringLiteral("step %1 (%2): %3").arg(at + 1).arg(steps.at(at).text(), what);
    };
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const Step &step = steps.at(i);
        if (step.kind == Step::Begin || step.kind == Step::BeginParts) {
            if (run)
                continue;
            partsRun = step.kind == Step::BeginParts;
            runStopped = false;
            failures.clear();
            toldFailures.clear();
            if (partsRun)
                run.emplace(failures);
            else
                run.emplace();
        } else if (step.kind == Step::End) {
            if (!run)
                continue;
            run.reset();
            runStopped = false;
            if (failures.list() != toldFailures)
                return fault(i, QStringLiteral("the run's failures are %1, not %2")
                                    .arg(failures.size())
                                    .arg(toldFailures.size()));
        } else {
            const bool cached = step.throughSelect && answered.contains(step.bound);
            const bool refused = !cached && (runStopped || stopped.contains(step.bound));
            const bool timesOut = !cached && !refused && step.bound >= endless;
            checks = 0;
            const qlonglong got = count(step.throughSelect, step.bound);
            const qlonglong expected = refused || timesOut ? -1 : step.bound;
            if (got != expected)
                return fault(i, QStringLiteral("gave %1, not %2").arg(got).arg(expected));
            if (refused && checks != 0)
                return fault(i, QStringLiteral("ran before it was refused"));
            if (timesOut)
                stopped.insert(step.bound);
            if (step.throughSelect && got >= 0)
                answered.insert(step.bound);
            bool news = timesOut;
            if (run && (refused || timesOut)) {
                news = !runStopped;
                runStopped = true;
            }
            if (news && run && partsRun)
                toldFailures.append(partsStopAt(walkSeconds));
            else if (news)
                toldBoxes += stopBoxesAt(walkSeconds);
        }
        if (!FramorTest::waitForPosted())
            return fault(i, QStringLiteral("the event loop hangs"));
        if (boxes.summary() != toldBoxes)
            return fault(
                i, QStringLiteral("%1 boxes, not %2").arg(boxes.count()).arg(toldBoxes.size()));
        if (run && run->stopped() != runStopped)
            return fault(i, QStringLiteral("the run is %1stopped")
                                .arg(runStopped ? QStringLiteral("not ") : QString()));
    }
    return QString();
}

// The fewest steps of `steps` that still break the rule, one step left out at a time.
QList<Step> shrink(QList<Step> steps)
{
    for (qsizetype i = 0; i < steps.size();) {
        QList<Step> fewer = steps;
        fewer.removeAt(i);
        if (!walk(fewer).isEmpty())
            steps = fewer;
        else
            ++i;
    }
    return steps;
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

    // The rule as a property: seeded random walks of statements and runs, each step checked
    // against it; a failing walk is shrunk to its fewest steps and printed with its seed.
    // FRAMOR_STATEMENT_WALKS sets how many walks run, FRAMOR_STATEMENT_SEED the first seed.
    void walks()
    {
        bool ok = false;
        int count = qEnvironmentVariableIntValue("FRAMOR_STATEMENT_WALKS", &ok);
        if (!ok)
            count = 16;
        quint32 first = qEnvironmentVariable("FRAMOR_STATEMENT_SEED").toUInt(&ok);
        if (!ok)
            first = QRandomGenerator::global()->generate();
        qInfo("%d walks from seed %u", count, first);
        for (int n = 0; n < count; ++n) {
            const quint32 seed = first + quint32(n);
            QRandomGenerator random(seed);
            const QList<Step> steps = randomSteps(random);
            if (walk(steps).isEmpty())
                continue;
            const QList<Step> fewest = shrink(steps);
            QStringList lines;
            for (const Step &step : fewest)
                lines << step.text();
            QFAIL(qPrintable(QStringLiteral("seed %1: %2\n  %3")
                                 .arg(seed)
                                 .arg(walk(fewest), lines.join(QStringLiteral("\n  ")))));
        }
    }
};

FRAMOR_TEST_MAIN(StatementRunsTest)
#include "tst_statementruns.moc"
