// Loading a job of 50 and of 1,000 windows (the sample job's windows over and over under new
// names) from the in-process job server into tabs, as start-up does: download, gzip, read, tabs,
// the palettes and the crash-recovery file. The time per window must not grow with the job
// (ratio = time per window at 1,000 windows over that at 50, best of five runs in turns).
#include "bench/BenchSupport.h"

#include "app/Framor.h"
#include "app/WindowSet.h"
#include "service/Gzip.h"
#include "core/Messages.h"
#include "server/JobServer.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace {

const QString reference = QStringLiteral("1001");
const QString session = QStringLiteral("bench-session");

QByteArray readSample(const QString &name)
{
    QFile file(QStringLiteral(FRAMOR_SOURCE_DIR "/server/sample/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The sample job with its windows repeated until there are `count`, each under a name of its
// own ("Entrance Bay 2", ...).
QByteArray jobText(const QByteArray &sample, int count)
{
    const QString text = QString::fromLatin1(sample);
    static const QRegularExpression window(QStringLiteral("<Window\\s.*?</Window>\\s*"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression id(QStringLiteral("WindowID=\"([^\"]*)\""));
    QStringList windows;
    for (auto it = window.globalMatch(text); it.hasNext();)
        windows.append(it.next().captured(0));
    if (windows.isEmpty())
        return QByteArray();
    const qsizetype start = text.indexOf(windows.first());
    const qsizetype end = text.indexOf(windows.last()) + windows.last().size();
    QString body;
    for (int i = 0; i < count; ++i) {
        QString copy = windows.at(i % windows.size());
        copy.replace(id, QStringLiteral("WindowID=\"\\1 %1\"").arg(i / windows.size() + 1));
        body += copy;
    }
    return (text.left(start) + body + text.mid(end)).toLatin1();
}

} // namespace

int main(int argc, char **argv)
{
    // Settings, caches and the recovery file go to a directory of the run, not the user's.
    Bench::ServerRun run(argc, argv, session);
    if (!run.started())
        return 1;
    JobServer &server = run.server;
    server.storeCatalogueList(readSample(QStringLiteral("catalogs/list.txt")));
    server.storeCatalogue(QStringLiteral("NorthlineSF200"),
                          gzipCompress(readSample(QStringLiteral("catalogs/NorthlineSF200.sql"))));
    const QByteArray sample = readSample(QStringLiteral("jobs/1001.xml"));
    // Other sizes may be given, for profiling: bench-job-load [SMALL LARGE].
    int sizes[2] = {50, 1000};
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 0; i < 2 && i + 1 < arguments.size(); ++i)
        sizes[i] = std::max(1, arguments.at(i + 1).toInt());
    QByteArray jobs[2];
    for (int i = 0; i < 2; ++i) {
        jobs[i] = gzipCompress(jobText(sample, sizes[i]));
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
    if (!Bench::waitFor([&] { return framor.loadCounts(); }, 300000) ||
        framor.windowSet()->count() != sizes[0]) {
        std::fprintf(stderr, "the job did not load at start-up\n");
        return 1;
    }

    // Each load runs as start-up runs it once the catalogues are in; the job it replaces is
    // cleared beforehand, untimed. The smaller job is loaded several times a run, so that both
    // sides run about as long and meet the machine's load alike.
    bool loaded = true;
    const int loads[2] = {std::max(1, sizes[1] / sizes[0]), 1};
    const auto side = [&](int i) {
        return Bench::Side::selfTimed([&, i] {
            double ms = 0;
            for (int load = 0; load < loads[i]; ++load) {
                framor.loadWindows();
                QFile::remove(framor.crashFilePath());
                server.storeJob(reference, jobs[i]);
                ms += Bench::bestOf(1, [&] { framor.loadJob(true); });
                loaded = loaded && framor.loadCounts() &&
                         framor.windowSet()->count() == sizes[i] &&
                         QFile::exists(framor.crashFilePath());
            }
            return ms / loads[i];
        });
    };
    const std::vector<double> best = Bench::interleavedBest(5, {side(0), side(1)});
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
    Bench::printRatio(perWindow[1] / perWindow[0]);
    // Closing releases the lock; no one is asked.
    Messages::setHandler([](const Messages::Box &) { return QMessageBox::No; });
    framor.close();
    return 0;
}
