// A 100,000-line catalogue from its gzip cache file into Material, under the authorizer,
// against the sqlite3 tool running the same SQL into :memory: (ratio = ours over the tool's,
// best of five runs in turns).
#include "bench/BenchSupport.h"

#include "service/CatalogueCache.h"
#include "service/Gzip.h"
#include "scene/Material.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <vector>

namespace {

// Counts every line of the script, the create table statements included.
constexpr int Lines = 100000;
constexpr int Runs = 5;

// A supplier's catalogue as the server sends it: the tables, then rows of every kind.
QByteArray catalogueSql()
{
    // The fixed seed gives the same sequence of numbers on every run, so results of repeated runs
    // compare the same catalogue.
    std::mt19937 random(4711);
    // Both bounds are inclusive, so between(0, 4) reaches all five entries of a five-element
    // array; the bounds passed below must follow the array sizes.
    const auto between = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    QByteArray sql;
    // Room for 12,000,000 bytes up front, so that appending seldom has to move the text; it is an
    // estimate, not a limit.
    sql.reserve(Lines * 120);
    // Each statement must stay on one line: the literals join without a newline, and both the
    // line-by-line load and the semicolons added in main take a newline as the end of a statement.
    const char *const tables[] = {
        "create table products (supplier TEXT, partnum TEXT, catagory TEXT, description TEXT, "
        "width REAL, invisible TEXT, stocksize REAL, cutlist INTEGER)",
        "create table assembly (series_name TEXT, component TEXT, joining_component TEXT, "
        "joining_detail TEXT, detail TEXT, direction TEXT, type TEXT, partnum TEXT, supplier "
        "TEXT, countperft REAL, absolutelength REAL, offset REAL, count REAL)",
        "create table assemblyset (refid TEXT, partnum TEXT, supplier TEXT, value REAL, "
        "calctype TEXT)",
        "create table assemblyconnections (series TEXT, partType TEXT, detail TEXT, joinPartType "
        "TEXT, direction TEXT, assemblySet TEXT, supplier TEXT)",
        "create table parts (section_name TEXT, partnum TEXT, jobID INTEGER, windowID TEXT, "
        "length REAL, count INTEGER, width REAL, supplier TEXT, category TEXT, description "
        "TEXT, extension TEXT)",
    };
    int lines = 0;
    for (const char *table : tables) {
        sql += table;
        sql += '\n';
        ++lines;
    }
    const char *const categories[] = {"Aluminum", "Glass", "Seals", "Screws", "Hardware"};
    const char *const components[] = {"Jamb", "Head", "Sill", "VMullion", "HMullion", "Glass"};
    const char *const directions[] = {"Any Direction", "Left", "Right", "Up", "Down"};
    const char *const types[] = {"Count", "Count / ft", "Absolute", "Length"};
    // The five create table lines are already counted, so 99,995 rows follow.
    while (lines < Lines) {
        // Ten equally likely values set the mix: 0-2 products, 3-5 assembly, 6-8 assemblyset, and
        // 9 alone assemblyconnections, so about 30, 30, 30 and 10 percent of the rows.
        const int kind = between(0, 9);
        const QByteArray part = "NL-" + QByteArray::number(between(1000, 9999));
        if (kind < 3) {
            // The stock size gets its fraction as text: 3000 followed by ".2" reads as 3000.2. The
            // width is drawn in halves, so 25 becomes 12.5.
            sql += "insert into products values ('NORTHLINE', '" + part + "', '" +
                   categories[between(0, 4)] + "', 'Profile " + part + ", clear anodized, " +
                   QByteArray::number(between(1, 8)) + " in', " +
                   QByteArray::number(between(0, 100) / 2.0) + ", '0', " +
                   QByteArray::number(between(3000, 7400)) + ".2, 1)";
        } else if (kind < 6) {
            sql += "insert into assembly values ('SF-" + QByteArray::number(between(100, 140)) +
                   "', '" + components[between(0, 5)] + "', '" + components[between(0, 5)] +
                   "', 'D-" + QByteArray::number(between(1, 60)) + "', 'D-" +
                   QByteArray::number(between(1, 60)) + "', '" + directions[between(0, 4)] +
                   "', '" + types[between(0, 3)] + "', '" + part + "', 'NORTHLINE', " +
                   QByteArray::number(between(0, 900)) + ", " +
                   QByteArray::number(between(0, 2000) / 8.0) + ", " +
                   QByteArray::number(between(-50, 50) / 4.0) + ", " +
                   QByteArray::number(between(0, 6)) + ")";
        } else if (kind < 9) {
            sql += "insert into assemblyset values ('NORTHLINE|SET-" +
                   QByteArray::number(between(1, 3000)) + "', '" + part + "', 'NORTHLINE', " +
                   QByteArray::number(between(-200, 400) / 16.0) + ", 'Offset from DLO')";
        } else {
            sql += "insert into assemblyconnections values ('SF-" +
                   QByteArray::number(between(100, 140)) + "', '" + components[between(0, 5)] +
                   "', 'D-" + QByteArray::number(between(1, 60)) +
                   "', 'Main Part', 'Any Direction', 'SET-" +
                   QByteArray::number(between(1, 3000)) + "', 'NORTHLINE')";
        }
        sql += '\n';
        ++lines;
    }
    return sql;
}

// What the program does with a cached catalogue: read, decompress, decode, run line by line.
int loadFromCache(const QString &path)
{
    // The script creates its tables without "if not exists", so each run needs Material opened
    // anew. This reopening is part of the measured time.
    Material::close();
    QString error;
    if (!Material::open(&error)) {
        std::fprintf(stderr, "Material: %s\n", qPrintable(error));
        return -1;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QByteArray sql;
    if (!gzipDecompress(file.readAll(), &sql, &error))
        return -1;
    // The size of what runScript returns is taken as the number of failed statements, so 0 means
    // success; -1 above stands for a failure before any statement ran.
    return int(Material::runScript(CatalogueCache::sqlText(sql)).size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Looked up before the catalogue is built, so a missing tool ends the run at once.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (tool.isEmpty()) {
        std::fprintf(stderr, "the sqlite3 tool is missing (scripts/setup installs it)\n");
        return 1;
    }
    QTemporaryDir dir;
    const QByteArray sql = catalogueSql();
    const QString cache = dir.filePath(QStringLiteral("frm-NorthlineSF"));
    const QString script = dir.filePath(QStringLiteral("catalogue.sql"));
    {
        // The enclosing block closes both files at its end, which writes out what QFile still
        // buffers; the timed runs then read complete files.
        QFile file(cache);
        const QByteArray gzip = gzipCompress(sql);
        if (!file.open(QIODevice::WriteOnly) || file.write(gzip) != gzip.size())
            return 1;
        // The tool wants each statement ended by a semicolon.
        QFile text(script);
        // The replacement works on a copy, leaving the text itself unchanged. The last row ends
        // with a newline too, so it also gets its semicolon.
        if (!text.open(QIODevice::WriteOnly) ||
            text.write(QByteArray(sql).replace("\n", ";\n")) < 0)
            return 1;
    }

    // Taken in turns, so that both meet the same load on the machine.
    int failed = 0;
    // Set by any failing run and never cleared, so one bad run among the five is enough to reject
    // the result.
    bool toolFailed = false;
    const auto ourLoad = [&] {
        if (const int errors = loadFromCache(cache))
            failed = errors;
    };
    const auto toolLoad = [&] {
        QProcess process;
        process.setStandardInputFile(script);
        // With -bail the tool stops at the first SQL error and exits with a nonzero code, which
        // the check below relies on.
        process.start(tool, {QStringLiteral("-bail"), QStringLiteral(":memory:")});
        // The wait also returns false when the tool could not start or is still running after two
        // minutes.
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            toolFailed = true;
    };
    // Plain callables have no untimed steps, so the tool's time includes starting its process, and
    // ours the reading and decompressing.
    const std::vector<double> best = Bench::interleavedBest(Runs, {ourLoad, toolLoad});
    if (failed != 0) {
        std::fprintf(stderr, "%d statements failed\n", failed);
        return 1;
    }
    if (toolFailed) {
        std::fprintf(stderr, "the sqlite3 tool failed\n");
        return 1;
    }
    const double ours = best[0];
    const double baseline = best[1];
    std::printf("%d lines: from the cache into Material %.1f ms, sqlite3 tool %.1f ms\n", Lines,
                ours, baseline);
    // For example, 300 ms against the tool's 200 ms prints a ratio of 1.500 beside the figure 2.
    Bench::printRatio(ours / baseline, 2);
    return 0;
}
