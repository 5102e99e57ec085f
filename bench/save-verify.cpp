// Saving a 200-window job to the in-process job server and verifying it (the program's save),
// against the work any save of that job must do: gzip of the same job text at level 6, a plain
// upload of it through the sender, one download, gunzip and a compare with the text (ratio =
// save over that, best of 15 runs in turns).
#include "bench/BenchSupport.h"

#include "app/Framor.h"
#include "app/WindowSet.h"
#include "service/Gzip.h"
#include "service/HttpsSender.h"
#include "service/JobSave.h"
#include "service/JobWriter.h"
#include "service/PostHeader.h"
#include "service/RequestWait.h"
#include "service/Session.h"
#include "core/Messages.h"
#include "server/JobServer.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int Windows = 200;
constexpr int Runs = 15;
const QString reference = QStringLiteral("1001");
const QString session = QStringLiteral("bench-session");

// A job as estimators draw them: windows of one to six bays, items named as the program
// names them (class name and a random number), so that no two windows read alike.
QByteArray jobText()
{
    std::mt19937 random(2024);
    QString text = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE Framor>\n"
                                  "<Framor version=\"3.0\"><Job><Properties>"
                                  "<jobname>Harbour Street Offices</jobname>"
                                  "<jobid>1001</jobid></Properties><Windows>\n");
    for (int i = 1; i <= Windows; ++i) {
        QString window = Bench::elevationXml(1 + int(random() % 6));
        for (const char *name : {"JambL", "JambR", "Head", "Sill", "VM", "TR"}) {
            const QString kind = QLatin1String(name).startsWith(QLatin1String("TR")) ||
                                         QLatin1String(name) == QLatin1String("Head") ||
                                         QLatin1String(name) == QLatin1String("Sill")
                                     ? QStringLiteral("HMullion")
                                     : QStringLiteral("VMullion");
            window.replace(QRegularExpression(QStringLiteral(">%1(\\d*)<").arg(name)),
                           QStringLiteral(">%1%2\\1<").arg(kind).arg(random() % 900000));
        }
        window.replace(
            QStringLiteral("<Window "),
            QStringLiteral("<Window WindowID=\"W%1\" count=\"%2\" ").arg(i).arg(i % 4 + 1));
        text += window;
    }
    text += QStringLiteral("</Windows></Job></Framor>\n");
    return text.toLatin1();
}

} // namespace

int main(int argc, char **argv)
{
    // Settings, caches and the recovery file go to a directory of the run, not the user's.
    Bench::ServerRun run(argc, argv, session);
    if (!run.started())
        return 1;
    JobServer &server = run.server;
    QFile catalogue(QStringLiteral(FRAMOR_SOURCE_DIR "/tests/fixtures/members.sql"));
    if (!catalogue.open(QIODevice::ReadOnly))
        return 1;
    server.storeCatalogueList("Version 4.12\r\nS100\t1\r\n");
    server.storeCatalogue(QStringLiteral("S100"), gzipCompress(catalogue.readAll()));
    server.storeJob(reference, gzipCompress(jobText()));

    // The program's own start-up, from a bootstrap file to the job in tabs.
    const QString bootstrap = run.writeBootstrap(reference);
    if (bootstrap.isEmpty())
        return 1;
    Framor framor;
    framor.loadFile(bootstrap);
    if (!Bench::waitFor([&] { return framor.loadCounts(); }, 120000) ||
        framor.windowSet()->count() != Windows) {
        std::fprintf(stderr, "the job did not load\n");
        return 1;
    }

    QNetworkAccessManager manager;
    RequestWait wait(&manager);
    // The text the save writes, as it sends it.
    const QByteArray text = JobWriter::toBytes(framor.jobToXml());
    QByteArray gzip;
    const auto plainExchange = [&] {
        gzip = gzipCompress(text);
        const PostHeader upload = JobSave::uploadRequest(reference, gzip);
        bool ok = false;
        sendHttpsRequest(upload, &ok);
        QNetworkReply *reply = nullptr;
        wait.get(RequestWait::sessionRequest(QStringLiteral("/getJob.php"),
                                             {{QStringLiteral("jid"), reference}},
                                             {{"Accept-Encoding", "gzip,deflate"}}),
                 &reply);
        QByteArray stored;
        const bool read = ok && reply && gzipDecompress(reply->readAll(), &stored, nullptr);
        if (reply)
            reply->deleteLater();
        return read && stored == text;
    };

    // Taken in turns, so that both see the same load on the machine.
    bool saved = true;
    bool plain = true;
    const Bench::Side saving = [&] { saved = framor.saveJob() && saved; };
    const Bench::Side exchanging = [&] { plain = plainExchange() && plain; };
    const std::vector<double> best = Bench::interleavedBest(Runs, {saving, exchanging});
    const double save = best[0];
    const double baseline = best[1];
    if (!saved || !plain || run.boxes > 0) {
        std::fprintf(stderr, "a save or the plain exchange failed\n");
        return 1;
    }
    std::printf("%d windows, %lld text bytes, %lld gzip bytes: save and verify %.1f ms, gzip, "
                "upload, download, gunzip and compare %.1f ms\n",
                Windows, qlonglong(text.size()), qlonglong(gzip.size()), save, baseline);
    Bench::printRatio(save / baseline, 1.5);
    // Closing releases the lock; no one is asked.
    Messages::setHandler([](const Messages::Box &) { return QMessageBox::No; });
    framor.close();
    return 0;
}
