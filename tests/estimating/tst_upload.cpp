/*
 * Presses the send button of a ReportView against a local test server and checks what the user
 * sees, what the server receives and what stays on disk. A send makes PDFs of the seven reports
 * and the windows' drawings, asks the server for a report id, uploads the files one after another
 * under that id and removes the local copies. makeView() builds the view, Probe watches or cancels
 * the progress dialog from inside the send, and the verify functions compare the server's records
 * with its stored files. The server and the current job are shared by all tests, so init() clears
 * the records and armed failures before each one.
 */
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestServer.h"

#include "service/Job.h"
#include "service/PostHeader.h"
#include "service/Session.h"
#include "core/CheckedFile.h"
#include "core/PrivateFiles.h"
#include "estimating/ReportView.h"
#include "scene/Window.h"
#include "server/JobServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSslError>
#include <QTextDocument>
#include <QTimer>

#include <functional>
#include <memory>

using FramorTest::MessageRecorder;

namespace {

const QString idPath = QStringLiteral("/getReportID.php");
const QString uploadPath = QStringLiteral("/uploader.php");
// The order is the order of upload, and tests rely on it: index 2, "CutList", is the file
// uploadFails() and unreadableFileIsNotSent() expect to be missing on the server.
const QStringList reportNames = {"GlassList", "Summary",  "CutList", "OverSizeStock",
                                 "Hardware",  "Material", "DoorVent"};
// Boxes are compared as "kind: title / text". The title is empty here, which is why two spaces
// follow the colon.
const QString noSessionId = QStringLiteral("warning:  / Error No Report SessionID");
const QString noNewId = QStringLiteral("warning: Communication Error / No New Reportid Supplied");
const QString notSaved =
    QStringLiteral("warning: Communication Error / Error returned saving report");
// The reason lines the boxes end with.
const QString answered500 = QStringLiteral("\nThe server answered 500 Internal Server Error");
const QString cutOff =
    QStringLiteral("\nThe server closed the connection before its reply was whole");
const QString notAnId = QStringLiteral("\nThe server's answer is not a report id");

// Runs a program to its end and returns its standard output. `ok` turns false when the program
// does not start, takes over 60 seconds or exits with a code other than 0; a caller that leaves it
// out has to notice a failure from the text.
QString run(const QString &program, const QStringList &arguments, bool *ok = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    const bool done = process.waitForFinished(60000) && process.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What a send should upload: file name and type, in order.
struct Upload
{
    QString name;
    QString type;
};

// Builds the list a complete send should upload: the seven reports first, then the drawings in
// window order. Two drawings give nine entries, with the drawings at indexes 7 and 8.
QList<Upload> expectedSet(const QStringList &drawings)
{
    QList<Upload> set;
    for (const QString &name : reportNames)
        set.append({name, QStringLiteral("Reports")});
    for (const QString &name : drawings)
        set.append({name, QStringLiteral("Drawings")});
    return set;
}

// The files of a send left anywhere in the private directory.
QStringList leftoverFiles()
{
    QStringList files;
    const QString root = privateDirectory();
    // Both folders a send writes to are searched, so a drawing left behind counts as much as a
    // report.
    for (const QString &folder : {ReportView::sendFolder(), root + QStringLiteral("/drawings")}) {
        QDir dir(folder);
        const QStringList here = dir.entryList(QDir::Files | QDir::NoDotAndDotDot);
        for (const QString &name : here)
            files.append(folder + '/' + name);
        // Goes one level down, which reaches files such as those in reportset/Reports. Folders
        // themselves are not listed, so an empty one left after a send is accepted.
        for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const QString &name : QDir(dir.filePath(sub)).entryList(QDir::Files))
                files.append(dir.filePath(sub) + '/' + name);
        }
    }
    return files;
}

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The event is only counted. The base class returns false, so the watched widget still
        // gets it and paints as usual.
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Watches the progress dialog of a send from the event loop the send runs.
struct Probe
{
    QTimer timer;
    int samples = 0;
    int hiddenSamples = 0;
    // Stays -1 if no dialog was ever seen, so a test comparing the maximum fails instead of
    // passing unnoticed.
    int maximum = -1;
    int lateSamples = 0; // at or past value 7
    QStringList labels;
    // Called on each sample while the dialog exists. It may be set after construction, because the
    // timer cannot fire until an event loop runs.
    std::function<void(QProgressDialog *)> act;

    explicit Probe(ReportView *view)
    {
        // An interval of 0 fires each time the event loop has handled its waiting events, so the
        // dialog is sampled as often as the send lets events through.
        timer.setInterval(0);
        // The timer is also the context object, so the connection ends with the probe. The view is
        // used on every tick: stop the timer or destroy the probe before the view goes.
        QObject::connect(&timer, &QTimer::timeout, &timer, [this, view] {
            QProgressDialog *dialog = view->progressDialog();
            // There is no dialog before the send starts or after it ends, and those ticks must not
            // count as samples.
            if (!dialog)
                return;
            ++samples;
            if (!dialog->isVisible())
                ++hiddenSamples;
            if (dialog->value() >= 7)
                ++lateSamples;
            maximum = dialog->maximum();
            // Only changes are recorded, so a label that stays for many ticks appears once.
            if (labels.isEmpty() || labels.last() != dialog->labelText())
                labels.append(dialog->labelText());
            // Comes last, so that the sample is complete before `act` can cancel the dialog.
            if (act)
                act(dialog);
        });
        timer.start();
    }
};

} // namespace

// Qt Test runs each private slot as a test, once for each row of the slot with the same name and
// "_data", if there is one. Q_OBJECT in a .cpp file is why the moc output is included at the end
// of the file.
class TestUpload : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FramorTest::TestServer> m_server;
    // Owned by the test, not by the list: whoever clears it must delete the windows first, as
    // makeView() and cleanup() do.
    QList<Window *> m_windows;
    std::unique_ptr<ReportView> m_view;

    JobServer &server() { return m_server->server(); }

    // A view holding the seven reports and the given windows.
    ReportView *makeView(const QStringList &windowIds)
    {
        // The assignment destroys the previous view before its windows are deleted below, so no
        // view is left pointing at deleted windows.
        m_view = std::make_unique<ReportView>();
        // The order differs from reportNames on purpose of the check: the upload order has to come
        // from the view, not from the order in which the reports were set.
        const QList<ReportView::Tab> tabs = {ReportView::GlassTab,    ReportView::DoorTab,
                                             ReportView::HardwareTab, ReportView::SummaryTab,
                                             ReportView::CutListTab,  ReportView::MaterialTab,
                                             ReportView::OverSizeTab};
        for (ReportView::Tab tab : tabs) {
            auto *document = new QTextDocument;
            document->setPlainText(QStringLiteral("Report of tab %1").arg(int(tab)));
            switch (tab) {
            case ReportView::GlassTab:
                m_view->setGlass(document);
                break;
            case ReportView::DoorTab:
                m_view->setDoor(document);
                break;
            case ReportView::HardwareTab:
                m_view->setHardware(document);
                break;
            case ReportView::SummaryTab:
                m_view->setSummary(document);
                break;
            case ReportView::CutListTab:
                m_view->setCutList(document);
                break;
            case ReportView::MaterialTab:
                m_view->setMaterial(document);
                break;
            case ReportView::OverSizeTab:
                m_view->setOverSize(document);
                break;
            }
        }
        qDeleteAll(m_windows);
        m_windows.clear();
        for (int i = 0; i < windowIds.size(); ++i) {
            auto *window = new Window;
            window->setWindowID(windowIds.at(i));
            // The number counts from 1 and is printed in the drawing, which lets sendsWholeSet()
            // tell whose drawing a stored file is, even when two windows share an id.
            window->setJobName(QStringLiteral("Job number %1").arg(i + 1));
            m_windows.append(window);
        }
        m_view->setWindowPtrList(m_windows);
        return m_view.get();
    }

    QString storedPath(const QString &rid, const Upload &upload) const
    {
        // Gives for example reports/42/Reports/GlassList.pdf under the server's data directory.
        // Passing the three values in one arg() call keeps a "%1" inside a name from being
        // replaced in its turn.
        return QDir(m_server->dataDir())
            .filePath(QStringLiteral("reports/%1/%2/%3.pdf").arg(rid, upload.type, upload.name));
    }

    // The upload requests carry the set in order, each exactly as built from the stored file;
    // with `readBack`, poppler also reads each stored file as a PDF (a tenth of a second a
    // file: done where the set's making is the point, not after every send).
    void verifyUploads(const QList<JobServer::Record> &records, const QByteArray &rid,
                       const QList<Upload> &set, bool readBack = false)
    {
        // A failed check returns from this function only, and the calling test carries on.
        // Comparing the sizes first keeps records.at(i) below within range.
        QCOMPARE(records.size(), set.size());
        // The server's folder is named by the trimmed id, while the "rid" field below must carry
        // the id exactly as it came: "42\n" is sent whole but stored under 42.
        QString storedRid = QString::fromLatin1(rid).trimmed();
        for (int i = 0; i < set.size(); ++i) {
            const Upload &upload = set.at(i);
            QFile stored(storedPath(storedRid, upload));
            QVERIFY2(stored.open(QIODevice::ReadOnly), qPrintable(stored.fileName()));
            // The expected request is rebuilt around the bytes the server stored, so a match shows
            // both that the request has the right form and that the file arrived unchanged.
            PostHeader expected(uploadPath);
            expected.addValue(QStringLiteral("Cookie"), sessionCookie());
            expected.addValue(QStringLiteral("Host"), sessionHost());
            // A fixed boundary is what makes a byte-for-byte comparison possible; head and body
            // would differ on each send with a random one.
            expected.setBoundary(QStringLiteral("75053795710"));
            expected.addField(QStringLiteral("rid"), QString::fromLatin1(rid));
            expected.addField(QStringLiteral("rtype"), upload.type);
            expected.addField(QStringLiteral("submit"), QStringLiteral("submit"));
            expected.addFile(QStringLiteral("upload_file"), stored.readAll(), upload.name);
            expected.finish(true);
            QCOMPARE(records.at(i).request.head, expected.toBytes());
            QCOMPARE(records.at(i).request.body, expected.body());
            QCOMPARE(records.at(i).status, 200);
            if (!readBack)
                continue;
            bool ok = false;
            const QString info = run(QStringLiteral("pdfinfo"), {stored.fileName()}, &ok);
            QVERIFY2(ok && info.contains(QLatin1String("Pages:")), qPrintable(stored.fileName()));
        }
    }

    // A healthy send of the current view: a new id and the whole set stored under it.
    void verifyHealthySend(const QStringList &drawings)
    {
        // Drops the records of an earlier send in the same test, so that the counts below belong
        // to this one. Armed failures are not cleared: a failure set for one request must be used
        // up by now.
        server().clearRecords();
        MessageRecorder boxes;
        m_view->sendButton()->click();
        QCOMPARE(boxes.summary(), QStringList());
        const QList<JobServer::Record> ids = server().records(idPath);
        QCOMPARE(ids.size(), 1);
        verifyUploads(server().records(uploadPath), lastIdAnswer(), expectedSet(drawings));
        QCOMPARE(leftoverFiles(), QStringList());
    }

    // The id the server handed out last.
    QByteArray lastIdAnswer() const
    {
        QFile counter(QDir(m_server->dataDir()).filePath(QStringLiteral("reports/last-id")));
        // An unreadable counter gives an empty id, and the comparison with the uploads then fails.
        if (!counter.open(QIODevice::ReadOnly))
            return QByteArray();
        return counter.readAll().trimmed();
    }

    // The state every send must leave behind, whether it succeeded, failed or was cancelled: no
    // progress dialog, the normal cursor and no local files.
    void verifyEnded()
    {
        QVERIFY(!m_view->progressDialog());
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(leftoverFiles(), QStringList());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<FramorTest::TestServer>();
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        // The number returns as jid=1001 in the id request that sendsWholeSet() compares.
        replaceCurrentJob()->jobId = 1001;
    }

    void init()
    {
        server().clearFailures();
        server().clearRecords();
    }

    void cleanup()
    {
        // Restores the server's own certificate even when unreachableServer() stops at a failed
        // check; otherwise the tests after it could not connect.
        QVERIFY(server().useDefaultIdentity());
        // The view goes before the windows it was given.
        m_view.reset();
        qDeleteAll(m_windows);
        m_windows.clear();
    }

    void cleanupTestCase()
    {
        m_server.reset();
        clearCurrentJob();
    }

    void sendsWholeSet_data()
    {
        QTest::addColumn<QStringList>("windowIds");
        QTest::addColumn<QStringList>("drawings");
        QTest::newRow("no windows") << QStringList() << QStringList();
        QTest::newRow("W1 and A.1") << QStringList{"W1", "A.1"} << QStringList{"W1", "A.1"};
        // Equal ids may not overwrite each other's file: the second gets "-2".
        QTest::newRow("one id twice") << QStringList{"W1", "W1"} << QStringList{"W1", "W1-2"};
        // An empty id still needs a file name, so it becomes "_", and the second one is numbered
        // like any other repeated name.
        QTest::newRow("empty ids") << QStringList{"", ""} << QStringList{"_", "_-2"};
        // The two dots and the slash each become "_", so the name cannot lead out of the folder.
        // The dot inside "A.1" above is kept.
        QTest::newRow("path in id") << QStringList{"../x"} << QStringList{"___x"};
        // A file name holds 255 bytes: the longest start of the id that leaves room for "-N"
        // and ".pdf".
        const QString l252(252, 'L');
        const QString l255(255, 'L');
        // 255 bytes less 4 for ".pdf" leaves 251, so one letter is cut.
        QTest::newRow("a 252-byte id") << QStringList{l252} << QStringList{QString(251, 'L')};
        // The second name gives up two more letters for "-2": 249 + 2 + 4 is 255 again.
        QTest::newRow("a 255-byte id twice")
            << QStringList{l255, l255} << QStringList{QString(251, 'L'), QString(249, 'L') + "-2"};
        const QString e(QChar(0xe9)); // two bytes in UTF-8
        // The limit counts bytes, not letters: 150 letters take 300 bytes, and 251 bytes hold 125
        // whole letters. The odd byte stays unused, since half a letter would not be valid UTF-8.
        QTest::newRow("150 two-byte letters")
            << QStringList{e.repeated(150)} << QStringList{e.repeated(125)};
    }

    void sendsWholeSet()
    {
        QFETCH(QStringList, windowIds);
        QFETCH(QStringList, drawings);
        ReportView *view = makeView(windowIds);
        MessageRecorder boxes;
        Probe probe(view);
        // click() returns only when the send is over; the probe sees the dialog through the events
        // handled during the send.
        view->sendButton()->click();
        probe.timer.stop();
        QCOMPARE(boxes.summary().join(u'\n'), QString());

        const QList<JobServer::Record> ids = server().records(idPath);
        QCOMPARE(ids.size(), 1);
        QCOMPARE(ids.first().request.head,
                 "GET /getReportID.php?jid=1001 HTTP/1.1\r\n"
                 "User-Agent: KVB Plugin\r\nAccept: */*;q=0.5\r\nConnection: keep-alive\r\n"
                 "Keep-Alive: 300\r\nCache-Control: no-cache\r\nHost: " +
                     sessionHost().toUtf8() + "\r\nCookie: " + sessionCookie().toUtf8() +
                     "\r\n\r\n");
        verifyUploads(server().records(uploadPath), lastIdAnswer(), expectedSet(drawings), true);
        verifyEnded();

        // The progress dialog counts the steps the run makes and stays up to the end.
        QCOMPARE(probe.maximum, 16 + 2 * int(windowIds.size()));
        // A sample at 7 or more shows that the dialog was still there after the first steps, so
        // the check for hidden samples covers the later part of the run too.
        QVERIFY(probe.lateSamples > 0);
        QCOMPARE(probe.hiddenSamples, 0);
        QVERIFY(probe.labels.contains(QStringLiteral("Creating Cutlist.pdf")));
        QVERIFY(probe.labels.contains(QStringLiteral("GlassList.pdf")));

        // Each drawing is its own window's, and none was written outside the private folder.
        const QString rid = QString::fromLatin1(lastIdAnswer());
        for (int i = 0; i < drawings.size(); ++i) {
            // The "-" makes pdftotext write to standard output. If it fails, the text is empty and
            // the check below reports the drawing.
            const QString text =
                run(QStringLiteral("pdftotext"),
                    {storedPath(rid, {drawings.at(i), QStringLiteral("Drawings")}), "-"});
            QVERIFY2(text.contains(QStringLiteral("Job number %1").arg(i + 1)),
                     qPrintable(drawings.at(i)));
        }
        QVERIFY(!QFile::exists(privateDirectory() + QStringLiteral("/../x.pdf")));
    }

    void idRefused_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("box");
        const int given = int(JobServer::Failure::GivenAnswer);
        QTest::newRow("500") << int(JobServer::Failure::ServerError) << QByteArray()
                             << noSessionId + answered500;
        // The status decides: an id in the body of a 500 answer must not be used.
        QTest::newRow("500 carrying an id") << int(JobServer::Failure::ServerError)
                                            << QByteArray("42") << noSessionId + answered500;
        QTest::newRow("dropped") << int(JobServer::Failure::DropUnserved) << QByteArray()
                                 << noSessionId + cutOff;
        // -1 is the server's way to say that it has no new id, so it gets its own message and no
        // reason line. One line break after it makes no difference.
        QTest::newRow("-1") << given << QByteArray("-1") << noNewId;
        QTest::newRow("-1 CR LF") << given << QByteArray("-1\r\n") << noNewId;
        QTest::newRow("page with 200")
            << given << QByteArray("<html><body>Please log in</body></html>")
            << noSessionId + notAnId;
        QTest::newRow("empty") << given << QByteArray() << noSessionId + notAnId;
        // This number would still fit a signed 64-bit integer, so a check for overflow alone would
        // let it through.
        QTest::newRow("19 digits")
            << given << QByteArray("1234567890123456789") << noSessionId + notAnId;
        // One line break after the id is accepted, as idWithLineBreakIsSentAsItCame() shows; two
        // are not.
        QTest::newRow("two line breaks") << given << QByteArray("42\n\n") << noSessionId + notAnId;
    }

    void idRefused()
    {
        QFETCH(int, failure);
        QFETCH(QByteArray, answer);
        QFETCH(QString, box);
        makeView({"W1", "A.1"});
        const bool given = JobServer::Failure(failure) == JobServer::Failure::GivenAnswer;
        // The "empty" row must set its answer too, or the server would hand out a real id. For
        // "500 carrying an id" both calls run, first the answer and then the failure.
        if (given || !answer.isEmpty())
            server().setAnswer(idPath, answer);
        if (!given)
            server().setFailure(idPath, JobServer::Failure(failure));
        {
            MessageRecorder boxes;
            m_view->sendButton()->click();
            QCOMPARE(boxes.summary(), QStringList{box});
        }
        // One request and no upload: a refused id is not asked for again, and no file goes out
        // without one.
        QCOMPARE(server().requestCount(idPath), 1);
        QCOMPARE(server().requestCount(uploadPath), 0);
        verifyEnded();
        // The same view is used again, which shows that the refusal left nothing behind that
        // blocks the next send.
        verifyHealthySend({"W1", "A.1"});
    }

    // No connection for the id: the connection's own warning, then the id's.
    void unreachableServer()
    {
        makeView({"W1"});
        QString basePath;
        // The certificate names another host, so the client gives up during the TLS handshake and
        // the server records no request.
        QVERIFY(m_server->makeWrongHostIdentity(&basePath));
        QVERIFY(server().setIdentity(basePath));
        const QString wrongHost = QSslError(QSslError::HostNameMismatch).errorString();
        {
            MessageRecorder boxes;
            m_view->sendButton()->click();
            // The extra parentheses are needed: the preprocessor would take the comma between the
            // braces as one between macro arguments.
            QCOMPARE(boxes.summary(),
                     (QStringList{"warning:  / " + wrongHost, noSessionId + '\n' + wrongHost}));
        }
        QVERIFY(server().useDefaultIdentity());
        QCOMPARE(server().records().size(), 0);
        verifyEnded();
    }

    void idWithLineBreakIsSentAsItCame()
    {
        makeView({"W1"});
        server().setAnswer(idPath, "42\n");
        MessageRecorder boxes;
        m_view->sendButton()->click();
        QCOMPARE(boxes.summary(), QStringList());
        verifyUploads(server().records(uploadPath), "42\n", expectedSet({"W1"}));
        verifyEnded();
    }

    void uploadFails_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("reason");
        const int given = int(JobServer::Failure::GivenAnswer);
        const QString notOne = QStringLiteral("\nThe server's answer is not \"1\"");
        QTest::newRow("500") << int(JobServer::Failure::ServerError) << QByteArray()
                             << answered500;
        // As with the id, the status outweighs the body: "1" means stored only in a successful
        // answer.
        QTest::newRow("500 carrying 1")
            << int(JobServer::Failure::ServerError) << QByteArray("1") << answered500;
        QTest::newRow("dropped") << int(JobServer::Failure::DropUnserved) << QByteArray()
                                 << cutOff;
        QTest::newRow("0") << given << QByteArray("0") << notOne;
        // The answer must be exactly "1"; the line break allowed after an id is not allowed here.
        QTest::newRow("1 and a line break") << given << QByteArray("1\n") << notOne;
    }

    // The third upload fails: one warning, the others stored, every local file removed.
    void uploadFails()
    {
        QFETCH(int, failure);
        QFETCH(QByteArray, answer);
        QFETCH(QString, reason);
        makeView({"W1", "A.1"});
        const bool given = JobServer::Failure(failure) == JobServer::Failure::GivenAnswer;
        // The last two arguments let two uploads pass and then spoil one, so the third fails and
        // the healthy send at the end is not affected.
        if (given || !answer.isEmpty())
            server().setAnswer(uploadPath, answer, 1, 2);
        if (!given)
            server().setFailure(uploadPath, JobServer::Failure(failure), 1, 2);
        {
            MessageRecorder boxes;
            m_view->sendButton()->click();
            QCOMPARE(boxes.summary(), QStringList{notSaved + reason});
            QCOMPARE(boxes.last().textFormat, Qt::PlainText);
        }
        // Seven reports and two drawings: the send goes on after the failed one and does not
        // repeat it.
        QCOMPARE(server().requestCount(uploadPath), 9);
        const QString rid = QString::fromLatin1(lastIdAnswer());
        const QList<Upload> set = expectedSet({"W1", "A.1"});
        for (int i = 0; i < set.size(); ++i)
            QCOMPARE(QFile::exists(storedPath(rid, set.at(i))), i != 2);
        verifyEnded();
        verifyHealthySend({"W1", "A.1"});
        // A new send gets a new id, so its files do not mix with the incomplete set.
        QVERIFY(QString::fromLatin1(lastIdAnswer()) != rid);
    }

    // A queued file gone at its turn is a failed upload, not an upload without its file.
    void unreadableFileIsNotSent()
    {
        makeView({"W1"});
        // Calls the two halves of a send separately, which gives the test a moment when the files
        // are made and queued but not yet uploaded.
        QVERIFY(m_view->beginSend());
        QCOMPARE(m_view->pdfQueue().size(), 8);
        QVERIFY(QFile::remove(m_view->pdfQueue().at(2)->fileName()));
        {
            MessageRecorder boxes;
            m_view->finishSend();
            QCOMPARE(boxes.summary(),
                     QStringList{notSaved + QStringLiteral("\nThe file could not be read")});
        }
        QList<Upload> sent = expectedSet({"W1"});
        // Seven of the eight files remain and must arrive in their old order, with no request at
        // all for the missing one.
        sent.removeAt(2);
        verifyUploads(server().records(uploadPath), lastIdAnswer(), sent);
        verifyEnded();
    }

    void cancelWhileMaking()
    {
        ReportView *view = makeView({"W1", "A.1"});
        {
            MessageRecorder boxes;
            // The probe lives only in this block. Were it still running, it would cancel the
            // healthy send below as well.
            Probe probe(view);
            probe.act = [](QProgressDialog *dialog) {
                if (dialog->labelText() == QLatin1String("Creating Cutlist.pdf"))
                    dialog->cancel();
            };
            view->sendButton()->click();
            QVERIFY(boxes.isEmpty());
        }
        // Not even an id was requested: the server is first contacted after all files are made.
        QCOMPARE(server().records().size(), 0);
        verifyEnded();
        verifyHealthySend({"W1", "A.1"});
    }

    // While the files go, the progress dialog shows the file and the count at most every
    // 100 ms: a repaint for each file would cost the upload more than the file.
    void sendingRepaintsSeldom()
    {
        QStringList ids;
        for (int i = 1; i <= 40; ++i)
            ids << QStringLiteral("W%1").arg(i);
        ReportView *view = makeView(ids);
        MessageRecorder boxes;
        PaintCounter label;
        PaintCounter bar;
        QElapsedTimer sending;
        Probe probe(view);
        probe.act = [&](QProgressDialog *dialog) {
            // Acts once, at the first bare file name. While files are made the label reads
            // "Creating ...", so the repaints of that phase are not counted.
            if (sending.isValid() || dialog->labelText() != QLatin1String("GlassList.pdf"))
                return;
            sending.start();
            dialog->findChild<QLabel *>()->installEventFilter(&label);
            dialog->findChild<QProgressBar *>()->installEventFilter(&bar);
        };
        view->sendButton()->click();
        const qint64 ms = sending.elapsed();
        probe.timer.stop();
        QCOMPARE(boxes.summary(), QStringList());
        // Seven reports and 40 drawings.
        QCOMPARE(server().requestCount(uploadPath), 47);
        QVERIFY(sending.isValid());
        // One repaint a 100 ms, and one more either end.
        const qint64 most = ms / 100 + 2;
        QVERIFY2(label.paints <= most && bar.paints <= most,
                 qPrintable(QStringLiteral("47 files sent in %1 ms: the label painted %2 times, "
                                           "the bar %3 times")
                                .arg(ms)
                                .arg(label.paints)
                                .arg(bar.paints)));
    }

    void cancelWhileSending()
    {
        ReportView *view = makeView({"W1", "A.1"});
        MessageRecorder boxes;
        Probe probe(view);
        // The first file shows at once (the later ones a tenth of a second apart).
        probe.act = [](QProgressDialog *dialog) {
            if (dialog->labelText() == QLatin1String("GlassList.pdf"))
                dialog->cancel();
        };
        view->sendButton()->click();
        probe.timer.stop();
        QVERIFY(boxes.isEmpty());
        QCOMPARE(server().requestCount(idPath), 1);
        // The upload under way when Cancel came is the last one.
        QCOMPARE(server().requestCount(uploadPath), 1);
        // The files that were never uploaded must be removed as well.
        verifyEnded();
    }

    void deletedWindowIsSkipped()
    {
        makeView({"W1", "gone", "A.1"});
        // takeAt() also removes the window from m_windows, so cleanup() does not delete it a
        // second time. The view is not told; it has to leave the drawing out by itself, without a
        // warning.
        delete m_windows.takeAt(1);
        verifyHealthySend({"W1", "A.1"});
    }

    void unwritableReport()
    {
        makeView({"W1"});
        const QString folder = ReportView::sendFolder();
        // Must come before the removal: QDir takes an empty path as the working directory, and
        // removeRecursively() would delete what is in it.
        QVERIFY(!folder.isEmpty());
        QDir(folder).removeRecursively();
        {
            // A plain file in the folder's place stops the folder from being made even for a user
            // whom file permissions do not hold back. The block closes it before the send.
            QFile plain(folder);
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write("not a folder");
        }
        {
            MessageRecorder boxes;
            m_view->sendButton()->click();
            QCOMPARE(boxes.summary(),
                     QStringList{"warning: Creating Pdf Files / Cannot write GlassList.pdf: the "
                                 "folder " +
                                 folder + " cannot be made"});
        }
        QCOMPARE(server().records().size(), 0);
        QVERIFY(!m_view->progressDialog());
        QVERIFY(!QGuiApplication::overrideCursor());
        // Clears the way for the healthy send below and for later tests, which need the folder
        // again.
        QVERIFY(QFile::remove(folder));
        verifyHealthySend({"W1"});
    }

    // The disk fills while a report or a drawing is written: nothing of the set is sent.
    void fullDiskWhileMaking_data()
    {
        QTest::addColumn<QString>("folder"); // under the private directory
        QTest::addColumn<QString>("box");
        QTest::newRow("report") << "reportset/Reports"
                                << "warning: Creating Pdf Files / Cannot write GlassList.pdf: No "
                                   "space left on device";
        QTest::newRow("drawing") << "drawings"
                                 << "warning: Creating Pdf Files / Cannot write W1.pdf: No space "
                                    "left on device";
    }

    void fullDiskWhileMaking()
    {
        QFETCH(QString, folder);
        QFETCH(QString, box);
        makeView({"W1"});
        // The data rows spell the folder out, so this makes sure that the limit set below applies
        // where the reports are really written.
        QCOMPARE(ReportView::sendFolder(), privateDirectory() + QStringLiteral("/reportset"));
        setFileWriteLimitForTests(200, privateDirectory() + '/' + folder);
        {
            MessageRecorder boxes;
            m_view->sendButton()->click();
            // Lifted before the comparison, because a failed QCOMPARE returns at once and would
            // leave the limit on for the following tests.
            setFileWriteLimitForTests(-1);
            QCOMPARE(boxes.summary(), QStringList{box});
        }
        QCOMPARE(server().records().size(), 0);
        // In the "drawing" row the reports were already written when the drawing failed, so this
        // also checks that they are removed.
        verifyEnded();
        verifyHealthySend({"W1"});
    }

    void unwritableDrawing()
    {
        // The reports are made before the drawings, so here a send fails with a finished set of
        // reports on disk, and those must go too.
        makeView({"W1"});
        const QString drawings = privateDirectory() + QStringLiteral("/drawings");
        QDir(drawings).removeRecursively();
        {
            QFile plain(drawings);
            QVERIFY(plain.open(QIODevice::WriteOnly));
        }
        {
            MessageRecorder boxes;
            m_view->sendButton()->click();
            QCOMPARE(boxes.summary(),
                     QStringList{"warning: Creating Pdf Files / Cannot write W1.pdf: the folder " +
                                 drawings + " cannot be made"});
        }
        QCOMPARE(server().records().size(), 0);
        // The private directory outlives this test, and a file left under this name would make
        // each later drawing fail.
        QVERIFY(QFile::remove(drawings));
        verifyEnded();
    }
};

FRAMOR_TEST_MAIN(TestUpload)
#include "tst_upload.moc"
