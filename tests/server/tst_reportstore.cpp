/*
 * Asks a running job server for report ids, uploads files under them through sendHttpsRequest(),
 * and compares both the answers and the files on disk. The one server lives for the whole class
 * and keeps what was stored, so a test that compares file lists takes one just before the step it
 * checks and another after it. One test leaves the network out and hands a request it built itself
 * to a JobService. Failure modes and request records are cleared after each test row.
 */
#include "tests/support/TestMain.h"
#include "tests/support/TestServer.h"

#include "service/HttpReply.h"
#include "service/HttpsSender.h"
#include "service/PostHeader.h"
#include "service/Session.h"
#include "server/HttpRequest.h"
#include "server/JobServer.h"
#include "server/JobService.h"

#include <QDir>
#include <QDirIterator>

namespace {

const QString idPath = QStringLiteral("/getReportID.php");
const QString uploadPath = QStringLiteral("/uploader.php");

// With ok false the status comes out as 0, which no HTTP reply has, so a caller can tell a lost
// exchange from an error reply. An HTTP 500 still counts as ok and is passed on as 500;
// failuresSpareAndAnswer() relies on both.
QByteArray send(const PostHeader &request, int *status = nullptr)
{
    bool ok = false;
    HttpReply reply;
    const QByteArray body = sendHttpsRequest(request, &ok, &reply);
    if (status)
        *status = ok ? reply.status : 0;
    return body;
}

// Host and cookie are read from the session at the moment of the call, so the session has to be
// set before a request is built. setRequest() turns the header into a GET; upload() goes without
// it.
PostHeader idRequest()
{
    const QString target = idPath + QStringLiteral("?jid=1001");
    PostHeader header(target);
    header.setRequest(QStringLiteral("GET"), target);
    header.addValue(QStringLiteral("Host"), sessionHost());
    header.addValue(QStringLiteral("Cookie"), sessionCookie());
    return header;
}

// The order matters: the boundary first, then the parts it separates, then finish() after the last
// one. rid goes through Latin-1, one character for each byte, so the line breaks some rows add to
// it reach the form unchanged.
PostHeader upload(const QByteArray &rid, const QString &type, const QString &filename,
                  const QByteArray &data)
{
    PostHeader header(uploadPath);
    header.addValue(QStringLiteral("Cookie"), sessionCookie());
    header.addValue(QStringLiteral("Host"), sessionHost());
    header.setBoundary(PostHeader::standardBoundary());
    header.addField(QStringLiteral("rid"), QString::fromLatin1(rid));
    header.addField(QStringLiteral("rtype"), type);
    header.addField(QStringLiteral("submit"), QStringLiteral("submit"));
    header.addFile(QStringLiteral("upload_file"), data, filename);
    header.finish(true);
    return header;
}

} // namespace

// The job server's report id and upload endpoints and the failure modes report tests use.
class TestReportStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<FramorTest::TestServer> m_server;

    JobServer &server() { return m_server->server(); }

    // Every file under reports/, relative to it, without the id counter.
    QStringList storedFiles() const
    {
        const QDir reports(QDir(m_server->dataDir()).filePath(QStringLiteral("reports")));
        QStringList files;
        QDirIterator it(reports.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = reports.relativeFilePath(it.next());
            // Compared with the whole relative path, so just the counter at the top is skipped; a
            // file such as 5/last-id would still be listed.
            if (path != QLatin1String("last-id"))
                files.append(path);
        }
        // QDirIterator promises no order, and the callers compare whole lists, so both sides must
        // be sorted.
        files.sort();
        return files;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<FramorTest::TestServer>();
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
    }

    // Qt Test calls this after each data row, a failed one too, so a failure mode left on cannot
    // reach the next row.
    void cleanup()
    {
        server().clearFailures();
        server().clearRecords();
    }

    void uploads_data()
    {
        QTest::addColumn<QByteArray>("rid"); // "new": an id just handed out
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("filename");
        QTest::addColumn<bool>("stored");
        QTest::newRow("report") << QByteArray("new") << "Reports"
                                << "GlassList" << true;
        // The dot must not be taken for the start of an extension: the file is expected as
        // A.1.pdf, not A.pdf.
        QTest::newRow("drawing with dots") << QByteArray("new") << "Drawings"
                                           << "A.1" << true;
        // One trailing line break, LF or CR LF, is tolerated after the id, and the report is still
        // filed under the bare id. Two breaks, further down, are refused.
        QTest::newRow("id with LF") << QByteArray("new\n") << "Reports"
                                    << "CutList" << true;
        QTest::newRow("id with CR LF") << QByteArray("new\r\n") << "Reports"
                                       << "Summary" << true;
        // Does not begin with "new", so uploads() sends it as it stands.
        QTest::newRow("id never handed out") << QByteArray("999999") << "Reports"
                                             << "X" << false;
        QTest::newRow("id with two breaks") << QByteArray("new\n\n") << "Reports"
                                            << "X" << false;
        QTest::newRow("other type") << QByteArray("new") << "Invoices"
                                    << "X" << false;
        QTest::newRow("empty name") << QByteArray("new") << "Reports"
                                    << "" << false;
        QTest::newRow("dot") << QByteArray("new") << "Reports"
                             << "." << false;
        QTest::newRow("dot dot") << QByteArray("new") << "Reports"
                                 << ".." << false;
        // Joined into a path unchecked, this name would give id/Reports/../x.pdf, which is
        // id/x.pdf, outside the directory of its type.
        QTest::newRow("slash") << QByteArray("new") << "Reports"
                               << "../x" << false;
        QTest::newRow("backslash") << QByteArray("new") << "Reports"
                                   << "a\\b" << false;
    }

    void uploads()
    {
        QFETCH(QByteArray, rid);
        QFETCH(QString, type);
        QFETCH(QString, filename);
        QFETCH(bool, stored);
        int status = 0;
        const QByteArray id = send(idRequest(), &status);
        QCOMPARE(status, 200);
        // Swaps the three letters for the real id and keeps what follows: with id 12, "new\r\n"
        // becomes "12\r\n".
        if (rid.startsWith("new"))
            rid.replace(0, 3, id);
        // Listed after the id request, so a difference found below can come from the upload alone.
        const QStringList before = storedFiles();
        // The 2000 zero bytes make sure the file is handled by its length: code that stopped at
        // the first NUL would store just the opening line.
        const QByteArray pdf = "%PDF-1.4\n" + QByteArray(2000, '\0') + "\n%%EOF\n";
        QCOMPARE(send(upload(rid, type, filename, pdf)), QByteArray(stored ? "1" : "0"));
        QStringList expected = before;
        if (stored) {
            expected.append(
                QStringLiteral("%1/%2/%3.pdf").arg(QString::fromLatin1(id), type, filename));
            expected.sort();
            bool found = false;
            QCOMPARE(server().storedReport(QString::fromLatin1(id), type, filename, &found), pdf);
            QVERIFY(found);
        }
        // For a refused row expected is still the list from before the upload, so an answer of "0"
        // that stored a listed file all the same would fail here.
        QCOMPARE(storedFiles(), expected);
    }

    // The program's builder refuses a control character in a file name; the server refuses
    // one all the same. Straight to the endpoint, with a body built by hand.
    void controlCharacterInName_data()
    {
        QTest::addColumn<QByteArray>("filename");
        QTest::addColumn<QByteArray>("answer");
        // Shows that the body built by hand is well formed, so the "0" of the other rows comes
        // from their file names.
        QTest::newRow("plain") << QByteArray("ok") << QByteArray("1");
        QTest::newRow("tab") << QByteArray("o\tk") << QByteArray("0");
        QTest::newRow("escape") << QByteArray("o\x1bk") << QByteArray("0");
    }

    void controlCharacterInName()
    {
        QFETCH(QByteArray, filename);
        QFETCH(QByteArray, answer);
        const QString dir = QDir(QDir::tempPath()).filePath(QStringLiteral("direct"));
        JobService service(dir);
        // An upload under an id the service does not know is refused, which would turn the "plain"
        // row into a "0" as well.
        service.registerReportId("7");
        const QByteArray body =
            "--B\r\nContent-Disposition: form-data; name=\"rid\"\r\n\r\n7\r\n"
            "--B\r\nContent-Disposition: form-data; name=\"rtype\"\r\n\r\nReports\r\n"
            "--B\r\nContent-Disposition: form-data; name=\"upload_file\"; filename=\"" +
            filename + "\"\r\nContent-Type: application/octet-stream\r\n\r\nx\r\n--B--\r\n";
        HttpRequest request;
        request.method = "POST";
        request.path = uploadPath;
        // Parsing has to succeed for the control characters too; the refusal being tested is that
        // of handle(), not of the parser.
        QVERIFY(
            HttpRequest::parseMultipart(body, "multipart/form-data; boundary=B", &request.parts));
        QCOMPARE(service.handle(request).body, answer);
        QCOMPARE(QFile::exists(service.reportPath(QStringLiteral("7"), QStringLiteral("Reports"),
                                                  QString::fromLatin1(filename))),
                 answer == "1");
    }

    void failuresSpareAndAnswer()
    {
        // One use each, after two spared requests: requests 1 and 2 are served, 3 meets both
        // modes, 4 is served again.
        server().setFailure(idPath, JobServer::Failure::ServerError, 1, 2);
        server().setAnswer(idPath, "42\n", 1, 2);
        QList<int> statuses;
        QByteArrayList bodies;
        for (int i = 0; i < 4; ++i) {
            int status = 0;
            bodies.append(send(idRequest(), &status));
            statuses.append(status);
        }
        // The two spared requests, then both modes on the third (the error wins), then none.
        QCOMPARE(statuses, (QList<int>{200, 200, 500, 200}));
        // The third request used up the set answer although the error was what it got; otherwise
        // "42\n" would turn up here.
        QVERIFY(bodies.at(3) != "42\n");

        server().setAnswer(idPath, "42\n");
        QCOMPARE(send(idRequest()), QByteArray("42\n"));
        // A given id counts as handed out.
        QCOMPARE(send(upload("42\n", QStringLiteral("Drawings"), QStringLiteral("W1"), "pdf")),
                 QByteArray("1"));
        QCOMPARE(server().storedReport(QStringLiteral("42"), QStringLiteral("Drawings"),
                                       QStringLiteral("W1")),
                 QByteArray("pdf"));

        // Answers and unserved drops do nothing.
        const QStringList before = storedFiles();
        // The line break tells this answer from the plain "1" of a real upload, so the comparison
        // shows which of the two replied.
        server().setAnswer(uploadPath, "1\n");
        QCOMPARE(send(upload("42", QStringLiteral("Reports"), QStringLiteral("A"), "a")),
                 QByteArray("1\n"));
        server().setFailure(uploadPath, JobServer::Failure::DropUnserved);
        // Starts at a value send() does not give for a lost exchange, so the 0 below must have
        // been written by the call. The answer set above is still on, and the drop wins over it.
        int status = -1;
        send(upload("42", QStringLiteral("Reports"), QStringLiteral("B"), "b"), &status);
        QCOMPARE(status, 0);
        QCOMPARE(storedFiles(), before);
    }
};

FRAMOR_TEST_MAIN(TestReportStore)
#include "tst_reportstore.moc"
