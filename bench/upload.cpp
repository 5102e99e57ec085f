// The sending phase of a report set (report id request and 27 uploads: seven reports and the
// drawings of a 20-window job of members and glass, the files made beforehand) to the in-process
// job server, against the same 28 requests built beforehand and sent through the same sender
// (ratio = sending phase over prebuilt requests, best of 15 runs in turns). One TLS connection
// per request: the server closes after each reply.
#include "bench/BenchSupport.h"

#include "estimating/ReportView.h"
#include "infills/Glass.h"
#include "scene/Material.h"
#include "scene/Window.h"
#include "server/JobServer.h"
#include "service/HttpsSender.h"
#include "service/Job.h"
#include "service/PostHeader.h"
#include "service/ReportRequests.h"
#include "service/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Windows = 20;
constexpr int Runs = 15;
const QString session = QStringLiteral("bench-session");

// A report as the builders make them: a few header lines and a table of parts.
QTextDocument *reportDocument(const QString &title, int rows)
{
    auto *document = new QTextDocument;
    QTextCursor cursor(document);
    cursor.insertText(title + "\nJob: Harbour Street Offices\nWindows included: W1 - W20\n");
    QTextTable *table = cursor.insertTable(rows + 1, 4);
    const char *headers[] = {"Part", "Description", "Length", "Count"};
    for (int c = 0; c < 4; ++c)
        table->cellAt(0, c).firstCursorPosition().insertText(QLatin1String(headers[c]));
    for (int r = 1; r <= rows; ++r) {
        table->cellAt(r, 0).firstCursorPosition().insertText(QStringLiteral("AL-%1").arg(r));
        table->cellAt(r, 1).firstCursorPosition().insertText(QStringLiteral("Profile %1").arg(r));
        table->cellAt(r, 2).firstCursorPosition().insertText(QString::number(700 + 13.5 * r));
        table->cellAt(r, 3).firstCursorPosition().insertText(QString::number(r % 9 + 1));
    }
    return document;
}

PostHeader upload(const QString &rid, const QString &type, const QByteArray &data,
                  const QString &name)
{
    PostHeader request = reportUploadRequest(rid, type);
    request.addFile(QStringLiteral("upload_file"), data, name);
    request.finish(true);
    return request;
}

} // namespace

int main(int argc, char **argv)
{
    // Settings and the private files go to a directory of the run, not the user's.
    Bench::ServerRun run(argc, argv, session, true);
    if (!run.started())
        return 1;
    JobServer &server = run.server;
    setSession(QStringLiteral("PHPSESSID=") + session, server.hostText());
    replaceCurrentJob()->jobId = 1001;

    if (!Bench::loadCatalogue(QStringLiteral("glass.sql")))
        return 1;
    // Windows of one to five bays of framing, each bay glazed above and below its transom.
    Bench::Details details;
    details.series = QStringLiteral("G100");
    details.jamb = QStringLiteral("J-400");
    details.head = QStringLiteral("H-200");
    details.sill = QStringLiteral("S-300");
    details.mullion = QStringLiteral("V-100");
    details.transom = QStringLiteral("T-100");
    details.staggered = false;
    std::vector<std::unique_ptr<Window>> windows;
    QList<Window *> windowList;
    int panes = 0;
    for (int i = 1; i <= Windows; ++i) {
        auto window = std::make_unique<Window>();
        const int bays = 1 + i % 5;
        window->setSeriesName(details.series);
        window->pushUndo(Bench::elevationXml(bays, nullptr, details));
        window->pullState();
        for (int bay = 0; bay < bays; ++bay) {
            for (qreal y : {750.0, 2237.5}) {
                if (Glass::createInOpening(window.get(), QStringLiteral("Glass"),
                                           QStringLiteral("GL1"), QPointF(bay * 1000.0 + 525, y)))
                    ++panes;
            }
        }
        window->setWindowID(QStringLiteral("W%1").arg(i));
        window->setJobName(QStringLiteral("Harbour Street Offices"));
        windowList.append(window.get());
        windows.push_back(std::move(window));
    }
    ReportView view;
    view.setCutList(reportDocument(QStringLiteral("Cut List"), 120));
    view.setGlass(reportDocument(QStringLiteral("Glass"), 60));
    view.setHardware(reportDocument(QStringLiteral("Hardware"), 80));
    view.setMaterial(reportDocument(QStringLiteral("Material"), 40));
    view.setDoor(reportDocument(QStringLiteral("Doors / Vents"), 20));
    view.setSummary(reportDocument(QStringLiteral("Summary"), 30));
    view.setOverSize(reportDocument(QStringLiteral("Oversized Stock"), 5));
    view.setWindowPtrList(windowList);

    // The same requests built beforehand from the files the last send made, under an id of
    // their own; the sides take turns at going first, so that neither gains from a warmer
    // machine.
    QList<PostHeader> ready;
    qint64 bytes = 0;
    int requests = 0;
    bool made = true;
    const auto makeSet = [&] {
        if (!view.beginSend()) {
            made = false;
            return;
        }
        ready.clear();
        ready.append(reportIdRequest(1001));
        bool ok = false;
        const QString rid = QString::fromLatin1(sendHttpsRequest(reportIdRequest(1001), &ok));
        for (QFile *file : view.pdfQueue()) {
            if (!file->open(QIODevice::ReadOnly)) {
                made = false;
                return;
            }
            const QString name = QFileInfo(file->fileName()).completeBaseName();
            const QString type = QFileInfo(file->fileName()).dir().dirName();
            ready.append(upload(rid, type, file->readAll(), name));
            file->close();
        }
        bytes = 0;
        for (const PostHeader &request : std::as_const(ready))
            bytes += request.toBytes().size() + request.body().size();
        requests = int(ready.size());
        server.clearRecords();
    };
    int wrongCounts = 0;
    const Bench::Side sending(
        makeSet, [&view] { view.finishSend(); },
        [&] {
            if (server.requestCount(QStringLiteral("/uploader.php")) != requests - 1)
                ++wrongCounts;
        });
    const auto sendPrebuilt = [&ready] {
        for (const PostHeader &request : std::as_const(ready)) {
            bool fine = false;
            sendHttpsRequest(request, &fine);
        }
    };
    const std::vector<double> best = Bench::interleavedBest(Runs, {sending, sendPrebuilt});
    if (!made) {
        std::fprintf(stderr, "the report set was not made\n");
        return 1;
    }
    if (wrongCounts > 0) {
        std::fprintf(stderr, "a send did not upload its %d files\n", requests - 1);
        return 1;
    }
    const double sendPhase = best[0];
    const double prebuilt = best[1];
    if (run.boxes > 0)
        return 1;
    std::printf("%d windows (%d panes), ", Windows, panes);
    std::printf("%d requests, %.1f kB: sending phase %.1f ms, prebuilt requests %.1f ms, "
                "%.2f ms per request\n",
                requests, bytes / 1024.0, sendPhase, prebuilt, sendPhase / requests);
    std::printf("one TLS connection per request (the server closes after each reply); TLS "
                "session resumption in the sender would cut the time per request\n");
    Bench::printRatio(sendPhase / prebuilt, 1.2);
    return 0;
}
