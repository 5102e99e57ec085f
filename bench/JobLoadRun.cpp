#include "bench/JobLoadRun.h"

#include "bench/BenchSupport.h"

#include "app/Framor.h"
#include "app/WindowSet.h"
#include "core/Messages.h"
#include "server/JobServer.h"
#include "service/Gzip.h"
#include "tests/support/LargeJob.h"
#include "tests/support/SampleData.h"

#include <QFile>

#include <malloc.h>

#include <algorithm>
#include <cstdio>

namespace Bench {

namespace {

const QString reference = QStringLiteral("1001");
const QString session = QStringLiteral("bench-session");

// A line of /proc/self/status ("VmRSS", "VmHWM"), in kilobytes; -1 when there is none.
qint64 statusKilobytes(const char *name)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The peak resident size starts again from the present one.
bool resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

} // namespace

int runJobLoad(int argc, char **argv, JobLoad load)
{
    // Settings, caches and the recovery file go to a directory of the run, not the user's.
    ServerRun run(argc, argv, session);
    if (!run.started())
        return 1;
    JobServer &server = run.server;
    server.storeCatalogueList(FramorTest::readSample(QStringLiteral("catalogs/list.txt")));
    server.storeCatalogue(
        QStringLiteral("NorthlineSF200"),
        gzipCompress(FramorTest::readSample(QStringLiteral("catalogs/NorthlineSF200.sql"))));
    const QByteArray sample = FramorTest::readSample(QStringLiteral("jobs/1001.xml"));
    int sizes[2] = {load.small, load.large};
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 0; i < 2 && i + 1 < arguments.size(); ++i)
        sizes[i] = std::max(1, arguments.at(i + 1).toInt());
    QByteArray jobs[2];
    for (int i = 0; i < 2; ++i) {
        jobs[i] = gzipCompress(FramorTest::repeatedWindowsJob(sample, sizes[i]));
        if (jobs[i].isEmpty()) {
            std::fprintf(stderr, "the sample job has no windows\n");
            return 1;
        }
    }
    server.storeJob(reference, jobs[0]);

    // The program's own start-up, from a bootstrap file through the catalogues to the job.
    const QString bootstrap = run.writeBootstrap(reference);
    if (bootstrap.isEmpty())
        return 1;
    Framor framor;
    framor.loadFile(bootstrap);
    framor.show();
    if (!waitFor([&] { return framor.loadCounts(); }, 300000) ||
        framor.windowSet()->count() != sizes[0]) {
        std::fprintf(stderr, "the job did not load at start-up\n");
        return 1;
    }

    // Each load runs as start-up runs it once the catalogues are in; the job it replaces is
    // cleared beforehand, untimed. The smaller job is loaded several times a run, so that both
    // sides run about as long and meet the machine's load alike.
    bool loaded = true;
    const auto loadOnce = [&](int i) {
        framor.loadWindows();
        QFile::remove(framor.crashFilePath());
        server.storeJob(reference, jobs[i]);
        const double ms = bestOf(1, [&] { framor.loadJob(true); });
        loaded = loaded && framor.loadCounts() && framor.windowSet()->count() == sizes[i] &&
                 QFile::exists(framor.crashFilePath());
        return ms;
    };
    const int loads[2] = {std::max(1, sizes[1] / sizes[0]), 1};
    const auto side = [&](int i) {
        return Side::selfTimed([&, i] {
            double ms = 0;
            for (int k = 0; k < loads[i]; ++k)
                ms += loadOnce(i);
            return ms / loads[i];
        });
    };
    const std::vector<double> best = interleavedBest(5, {side(0), side(1)});

    // The memory of the larger job: from what the program holds with no job (the heap given
    // back), the peak of its load and what stays once it is in, per window.
    qint64 before = -1;
    qint64 peak = -1;
    qint64 held = -1;
    if (load.memory) {
        framor.loadWindows();
        QFile::remove(framor.crashFilePath());
        server.storeJob(reference, jobs[1]);
        malloc_trim(0);
        before = statusKilobytes("VmRSS");
        if (resetPeak()) {
            framor.loadJob(true);
            loaded = loaded && framor.loadCounts() && framor.windowSet()->count() == sizes[1];
            peak = statusKilobytes("VmHWM");
            held = statusKilobytes("VmRSS");
        }
    }
    if (!loaded || run.boxes > 0) {
        std::fprintf(stderr, "a load failed\n");
        return 1;
    }
    double perWindow[2];
    for (int i = 0; i < 2; ++i) {
        perWindow[i] = best[size_t(i)] / sizes[i];
        std::printf("%4d windows, %7lld gzip bytes: %9.1f ms, %.3f ms per window\n", sizes[i],
                    qlonglong(jobs[i].size()), best[size_t(i)], perWindow[i]);
    }
    if (load.memory) {
        if (peak < 0) {
            std::fprintf(stderr, "the peak memory cannot be read here\n");
            return 1;
        }
        std::printf("%4d windows: peak memory %.1f KB per window (%lld MB over %lld MB before "
                    "the load), %.1f KB per window held after it\n",
                    sizes[1], double(peak - before) / sizes[1], (peak - before) / 1024,
                    before / 1024, double(held - before) / sizes[1]);
    }
    printRatio(perWindow[1] / perWindow[0], load.figure);
    // Closing releases the lock; no one is asked.
    Messages::setHandler([](const Messages::Box &) { return QMessageBox::No; });
    framor.close();
    return 0;
}

} // namespace Bench
