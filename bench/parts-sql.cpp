// One part calculation of an elevation of 800 panes and its members, against a replay of the
// very statements it ran, with the values it bound, through statements prepared once and
// reading every column of every row (ratio = calculation over replay, best of five in turns).
// What the calculation spends beyond the replay is its own work and the statements it prepares.
#include "bench/BenchSupport.h"

#include "core/Failures.h"
#include "core/PreparedQuery.h"
#include "infills/Glass.h"
#include "scene/Material.h"
#include "scene/Window.h"

#include <QApplication>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Statement
{
    QString sql;
    QVariantList values;
};

void clearParts()
{
    QSqlQuery(materialDatabase()).exec(QStringLiteral("delete from parts"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Bench::Details details;
    if (!Bench::loadGlassCatalogue(&details))
        return 1;

    constexpr int bays = 400;
    Window window;
    const Bench::GlassElevation built = Bench::buildGlassElevation(window, bays, details);
    const QList<FrameItem *> &members = built.members;
    const QList<Glass *> &panes = built.panes;
    Failures failures;
    const auto calculate = [&] {
        for (FrameItem *member : std::as_const(members))
            member->calcParts(failures);
        for (Glass *pane : std::as_const(panes))
            pane->calcParts(failures);
    };

    // The statements of one calculation, recorded as they run.
    std::vector<Statement> statements;
    clearParts();
    PreparedQuery::setRecorder([&statements](const QString &sql, const QVariantList &values) {
        statements.push_back({sql, values});
    });
    calculate();
    PreparedQuery::setRecorder({});
    QSqlQuery count(materialDatabase());
    count.exec(QStringLiteral("select count(*) from parts"));
    const qlonglong rows = count.next() ? count.value(0).toLongLong() : 0;
    count.finish();
    if (statements.empty() || rows == 0 || !failures.isEmpty()) {
        std::fprintf(stderr, "the calculation ran no statement or wrote no row\n");
        return 1;
    }

    QHash<QString, std::shared_ptr<QSqlQuery>> prepared;
    for (const Statement &statement : statements) {
        if (prepared.contains(statement.sql))
            continue;
        auto query = std::make_shared<QSqlQuery>(materialDatabase());
        if (!query->prepare(statement.sql)) {
            std::fprintf(stderr, "cannot prepare %s: %s\n", qPrintable(statement.sql),
                         qPrintable(query->lastError().text()));
            return 1;
        }
        prepared.insert(statement.sql, query);
    }
    bool replayed = true;
    const auto replay = [&] {
        for (const Statement &statement : statements) {
            QSqlQuery &q = *prepared.value(statement.sql);
            for (int i = 0; i < statement.values.size(); ++i)
                q.bindValue(i, statement.values.at(i));
            if (!q.exec()) {
                replayed = false;
                continue;
            }
            const int columns = q.record().count();
            while (q.next()) {
                for (int c = 0; c < columns; ++c)
                    q.value(c);
            }
            q.finish();
        }
    };

    const std::vector<double> best = Bench::interleavedBest(
        5, {Bench::Side(clearParts, calculate), Bench::Side(clearParts, replay)});
    if (!replayed || !failures.isEmpty()) {
        std::fprintf(stderr, "a statement failed\n");
        return 1;
    }
    std::printf("%lld panes, %lld rows, %zu statements of %lld texts: calculation %.1f ms, "
                "replay %.1f ms\n",
                qlonglong(panes.size()), rows, statements.size(), qlonglong(prepared.size()),
                best[0], best[1]);
    Bench::printRatio(best[0] / best[1], 1.5);
    return 0;
}
