#include "tests/support/TestMain.h"

#include "core/NamedConnection.h"
#include "core/PreparedQuery.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString name = QStringLiteral("PreparedQueryTest");
const QString selectSql = QStringLiteral("select b from t where a >= ? order by a");

bool openWith(const QList<int> &values)
{
    QStringList statements{QStringLiteral("create table t (a INTEGER, b INTEGER)")};
    for (int value : values)
        statements << QStringLiteral("insert into t values (%1, %2)").arg(value).arg(value * 10);
    return NamedConnection(name).open(QStringLiteral(":memory:"), statements);
}

QList<int> run(PreparedQuery &q, int from)
{
    q.addBindValue(from);
    QList<int> found;
    if (!q.exec())
        return {-1};
    while (q.next())
        found << q.value(0).toInt();
    return found;
}

} // namespace

class PreparedQueryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(openWith({1, 2, 3})); }
    void cleanup()
    {
        PreparedQuery::setRecorder({});
        NamedConnection(name).close();
    }

    // The statement of a text is prepared once and used again, with the new values only.
    void reusedWithNewValues()
    {
        {
            PreparedQuery q(NamedConnection(name).database());
            QVERIFY(q.prepare(selectSql));
            QCOMPARE(run(q, 2), QList<int>({20, 30}));
            QCOMPARE(PreparedQuery::keptStatements(name), 0);
        }
        QCOMPARE(PreparedQuery::keptStatements(name), 1);
        PreparedQuery q(NamedConnection(name).database());
        QVERIFY(q.prepare(selectSql));
        QCOMPARE(PreparedQuery::keptStatements(name), 0);
        QCOMPARE(run(q, 3), QList<int>({30}));
        QCOMPARE(run(q, 1), QList<int>({10, 20, 30}));
    }

    // A lookup inside the loop over the rows of the same text gets a statement of its own:
    // the outer loop goes on where it was.
    void nestedUseOfOneText()
    {
        PreparedQuery outer(NamedConnection(name).database());
        QVERIFY(outer.prepare(selectSql));
        outer.addBindValue(1);
        QVERIFY(outer.exec());
        QList<int> rows;
        QList<int> inner;
        while (outer.next()) {
            rows << outer.value(0).toInt();
            PreparedQuery q(NamedConnection(name).database());
            QVERIFY(q.prepare(selectSql));
            QVERIFY(&q.query() != &outer.query());
            inner << run(q, outer.value(0).toInt() / 10).size();
        }
        QCOMPARE(rows, QList<int>({10, 20, 30}));
        QCOMPARE(inner, QList<int>({3, 2, 1}));
    }

    // A statement kept for a connection that closed must not serve the next one of its name.
    void closedConnectionKeepsNothing()
    {
        {
            PreparedQuery q(NamedConnection(name).database());
            QVERIFY(q.prepare(selectSql));
            QCOMPARE(run(q, 1), QList<int>({10, 20, 30}));
        }
        NamedConnection(name).close();
        QVERIFY(openWith({5}));
        PreparedQuery q(NamedConnection(name).database());
        QVERIFY(q.prepare(selectSql));
        QCOMPARE(run(q, 1), QList<int>({50}));
    }

    // A statement still leased when its connection's statements are dropped is not kept.
    void leasedWhileDropped()
    {
        {
            PreparedQuery q(NamedConnection(name).database());
            QVERIFY(q.prepare(selectSql));
            PreparedQuery::dropConnection(name);
        }
        QCOMPARE(PreparedQuery::keptStatements(name), 0);
        PreparedQuery q(NamedConnection(name).database());
        QVERIFY(q.prepare(selectSql));
        QCOMPARE(run(q, 2), QList<int>({20, 30}));
    }

    // A text that does not prepare reports why, every time.
    void failedPrepare()
    {
        for (int i = 0; i < 2; ++i) {
            PreparedQuery q(NamedConnection(name).database());
            QVERIFY(!q.prepare(QStringLiteral("select b from nowhere")));
            QVERIFY2(q.lastError().text().contains(QLatin1String("nowhere")),
                     qPrintable(q.lastError().text()));
            QVERIFY(!q.exec());
        }
    }

    // The recorder sees every statement run, with its values.
    void recordsWhatRuns()
    {
        QList<QPair<QString, QVariantList>> seen;
        PreparedQuery::setRecorder([&seen](const QString &sql, const QVariantList &values) {
            seen.append({sql, values});
        });
        PreparedQuery q(NamedConnection(name).database());
        QVERIFY(q.prepare(selectSql));
        run(q, 2);
        run(q, 3);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0).first, selectSql);
        QCOMPARE(seen.at(0).second, QVariantList({2}));
        QCOMPARE(seen.at(1).second, QVariantList({3}));
    }
};

FRAMOR_TEST_MAIN(PreparedQueryTest)
#include "tst_preparedquery.moc"
