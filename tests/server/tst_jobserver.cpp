/*
 * Tests the job server over real TLS connections, using the client's own request and session code
 * as the other end. One server is started for the whole run and shared by the tests, which lock,
 * upload and fetch jobs, catalogues, inventory and reports, then look into the server object to
 * see what it recorded or stored. Two static parsers are also tested directly, and the last test
 * runs the server as a separate program. Between tests the failures, records and lock timeout are
 * reset, but stored data and locks are not, so tests that depend on a lock use job numbers of
 * their own.
 */
#include "tests/support/TestMain.h"

#include "server/Certificates.h"
#include "server/HttpRequest.h"
#include "server/JobServer.h"
#include "server/JobService.h"
#include "service/Gzip.h"
#include "service/HttpReply.h"
#include "service/HttpsSender.h"
#include "service/JobSave.h"
#include "service/PostHeader.h"
#include "service/ReportRequests.h"
#include "service/Session.h"
#include "service/TrustedCertificates.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QProcess>
#include <QSslCertificate>
#include <QSslSocket>

namespace {

const QString lockPath = QStringLiteral("/addon/setLockStatus.php");
const QString otherSession = QStringLiteral("other-session-2");

// Keeps two kinds of outcome apart: ok is what the sender reports about the exchange, while
// reply.status is the server's verdict. A refusal such as 403 or 409 still comes with ok true.
struct Answer
{
    bool ok = false;
    HttpReply reply;
    QByteArray body;
};

Answer send(const PostHeader &request)
{
    Answer answer;
    answer.body = sendHttpsRequest(request, &answer.ok, &answer.reply);
    return answer;
}

// A null cookie leaves the Cookie header out altogether, which is a different case from a header
// with a wrong or an empty code; sessions() tries all of these.
PostHeader getRequest(const QString &target, const QString &cookie)
{
    PostHeader header(target);
    header.setRequest(QStringLiteral("GET"), target);
    header.addValue(QStringLiteral("Host"), sessionHost());
    if (!cookie.isNull())
        header.addValue(QStringLiteral("Cookie"), cookie);
    return header;
}

PostHeader jobUpload(const QString &reference, const QByteArray &gzip, const QString &cookie)
{
    // The program's upload, from the session given.
    PostHeader header = JobSave::uploadRequest(reference, gzip);
    header.setValue(QStringLiteral("Cookie"), cookie);
    return header;
}

// A null pdf leaves out the file part but still finishes the body, which gives a well-formed
// upload with nothing to store.
PostHeader reportUpload(const QString &reportId, const QString &type, const QByteArray *pdf,
                        const QString &filename)
{
    PostHeader header = reportUploadRequest(reportId, type);
    if (pdf)
        header.addFile(QStringLiteral("upload_file"), *pdf, filename);
    header.finish(true);
    return header;
}

// For job 3001, taking the lock gives /addon/setLockStatus.php?lock=1&jid=3001. The reference has
// to be encoded, as an '&' in it would otherwise end the jid value early.
QString lockTarget(bool lock, const QString &reference)
{
    return lockPath + QStringLiteral("?lock=") + (lock ? QLatin1Char('1') : QLatin1Char('0')) +
           QStringLiteral("&jid=") + PostHeader::encodeQueryValue(reference);
}

// value and Message of a lock reply.
QPair<QString, QString> lockReply(const QByteArray &body)
{
    // The parse result is not looked at: a body that is not XML yields two empty texts, which
    // match neither "1" nor "0", so the comparison in the test fails.
    QDomDocument document;
    document.setContent(body);
    const QDomElement root = document.documentElement();
    return qMakePair(root.firstChildElement(QStringLiteral("value")).text(),
                     root.firstChildElement(QStringLiteral("Message")).text());
}

QString cookieOf(const QString &code)
{
    return QStringLiteral("PHPSESSID=") + code;
}

// Sends raw bytes over TLS and reads until the server closes.
QByteArray rawExchange(const QByteArray &bytes)
{
    // Goes around PostHeader so that badRequests() can send bytes no proper client would build. An
    // empty result means that the handshake failed.
    QString host;
    quint16 port = 0;
    splitHostPort(sessionHost(), &host, &port);
    QSslSocket socket;
    socket.connectToHostEncrypted(host, port);
    if (!socket.waitForEncrypted(10000))
        return QByteArray();
    socket.write(bytes);
    QByteArray received;
    // The wait returns false once the server has closed the connection or after 10 seconds without
    // data. What arrived just before the close is picked up by the last readAll().
    while (socket.waitForReadyRead(10000))
        received += socket.readAll();
    return received + socket.readAll();
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the one it is named after.
class TestJobServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before everything else, while init() and cleanup() run around each test and each
    // data row.
    void initTestCase();
    void init();
    void cleanup();

    void formDecoding_data();
    void formDecoding();
    void multipartParts_data();
    void multipartParts();

    void sessions_data();
    void sessions();
    void badRequests_data();
    void badRequests();
    void lockRules();
    void lockExpires();
    void uploadNeedsTheLock();
    void refusedLockMode();
    void referenceArrivesIntact();
    void jobsByteForByte();
    void jobFailureModes();
    void failuresCountDown();
    void catalogues();
    void inventoryRequest();
    void reportIdAndUpload();
    void certificates();
    // Stays last because it points the client's session at another server and changes
    // SSL_CERT_FILE for the whole process.
    void program();

private:
    std::unique_ptr<FramorTest::TestServer> m_server;
};

void TestJobServer::initTestCase()
{
    m_server = std::make_unique<FramorTest::TestServer>();
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    // The server now knows two sessions, which the lock tests need to play one holder against
    // another.
    m_server->server().addSession(otherSession);
}

void TestJobServer::init()
{
    // The client keeps its session outside this class, so it is set anew before each test.
    // Requests that name no cookie of their own, such as those in inventoryRequest(), rely on it.
    QCOMPARE(setSession(m_server->cookie(), m_server->server().hostText()), SessionProblem::None);
}

// Also runs after a failed test, so a failure mode that was not used up or a short lock timeout
// cannot spill over into the next one.
void TestJobServer::cleanup()
{
    m_server->server().clearFailures();
    m_server->server().clearRecords();
    m_server->server().setLockTimeout(300000);
}

void TestJobServer::formDecoding_data()
{
    // The decoded pairs are written as one flat list, key then value, so two strings in the list
    // stand for one pair.
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QStringList>("pairs");
    QTest::newRow("two keys") << QByteArray("lock=1&jid=1001")
                              << QStringList{"lock", "1", "jid", "1001"};
    QTest::newRow("plus is a blank") << QByteArray("jid=A+B") << QStringList{"jid", "A B"};
    // The %2B must come out as a plus although a bare plus means a blank. This only works if
    // pluses are turned into blanks before the percent codes are decoded.
    QTest::newRow("encoded plus, ampersand, blank")
        << QByteArray("jid=A%2BB%20%26%20C") << QStringList{"jid", "A+B & C"};
    QTest::newRow("UTF-8") << QByteArray("filename=Fen%C3%AAtre")
                           << QStringList{"filename", "Fen\u00eatre"};
    // A key without '=' gets an empty value, as does "b=", and the empty piece between the two
    // ampersands gives no pair. Hence two pairs, a and b.
    QTest::newRow("no value, empty pieces")
        << QByteArray("a&&b=") << QStringList{"a", "", "b", ""};
    // Only the first '=' separates key from value; the second belongs to the value.
    QTest::newRow("equals in value") << QByteArray("x=1=2") << QStringList{"x", "1=2"};
}

void TestJobServer::formDecoding()
{
    QFETCH(QByteArray, query);
    QFETCH(QStringList, pairs);
    QStringList decoded;
    for (const auto &pair : HttpRequest::decodeForm(query))
        decoded << pair.first << pair.second;
    QCOMPARE(decoded, pairs);
}

void TestJobServer::multipartParts_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("parts"); // name, filename, data per part

    // The line break before a boundary belongs to the boundary, not to the data. The file part
    // therefore ends with one CRLF of its own although two stand before the closing line. Its data
    // also holds a line starting with two dashes, which must not end the part, and the semicolon
    // in the quoted filename must not split the header.
    const QByteArray body = "--XyZ\r\n"
                            "Content-Disposition: form-data; name=\"jid\"\r\n\r\n"
                            "A;B\r\n"
                            "--XyZ\r\n"
                            "Content-Disposition: form-data; name=\"upload_file\"; "
                            "filename=\"A;B.xml\"\r\n"
                            "Content-Type: application/octet-stream\r\n\r\n"
                            "line\r\n--not the boundary\r\n"
                            "\r\n--XyZ--\r\n";
    const QStringList parts{"jid",         "",        "A;B",
                            "upload_file", "A;B.xml", "line\r\n--not the boundary\r\n"};
    QTest::newRow("plain boundary")
        << QByteArray("multipart/form-data; boundary=XyZ") << body << true << parts;
    QTest::newRow("quoted boundary")
        << QByteArray("multipart/form-data; boundary=\"XyZ\"") << body << true << parts;
    QTest::newRow("other boundary in header")
        << QByteArray("multipart/form-data; boundary=Other") << body << false << QStringList();
    QTest::newRow("no boundary") << QByteArray("multipart/form-data") << body << false
                                 << QStringList();
    // Cut off just before the closing boundary: both parts are there in full, but the parser must
    // still refuse the body, since it could be an upload that broke off.
    QTest::newRow("not closed") << QByteArray("multipart/form-data; boundary=XyZ")
                                << body.left(body.indexOf("--XyZ--")) << false << QStringList();
}

void TestJobServer::multipartParts()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QStringList, parts);
    QList<FormPart> found;
    QCOMPARE(HttpRequest::parseMultipart(body, contentType, &found), ok);
    // For a refused body only the return value counts; found is not looked at.
    if (!ok)
        return;
    QStringList flat;
    for (const FormPart &part : found)
        flat << part.name << part.filename << QString::fromUtf8(part.data);
    QCOMPARE(flat, parts);
    // These come after the comparison of the parts, which has already failed for an empty list, so
    // first() and last() have something to return.
    QVERIFY(!found.first().isFile);
    QVERIFY(found.last().isFile);
}

// One row for each endpoint, with post telling whether it is asked by GET or sent a multipart
// body.
void TestJobServer::sessions_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("post");
    QTest::newRow("lock") << lockTarget(true, QStringLiteral("2001")) << false;
    QTest::newRow("catalogue list") << "/getCatalogs.php" << false;
    QTest::newRow("catalogue") << "/getCatalog.php?filename=Storefront" << false;
    QTest::newRow("job") << "/getJob.php?jid=2001" << false;
    QTest::newRow("job upload") << "/putgzJob.php" << true;
    QTest::newRow("inventory") << "/getInventory.php" << false;
    QTest::newRow("report id") << "/getReportID.php?jid=2001" << false;
    QTest::newRow("report upload") << "/uploader.php" << true;
}

void TestJobServer::sessions()
{
    QFETCH(QString, target);
    QFETCH(bool, post);
    // No cookie, a wrong code, an empty code, a code under another cookie's name, and last the
    // server's own cookie, the only one that may pass.
    const QStringList cookies{QString(), QStringLiteral("PHPSESSID=wrong"),
                              QStringLiteral("PHPSESSID="), QStringLiteral("other=test-session-1"),
                              m_server->cookie()};
    for (const QString &cookie : cookies) {
        PostHeader request = getRequest(target, cookie);
        if (post) {
            request.setRequest(QStringLiteral("POST"), target);
            request.setBoundary(PostHeader::standardBoundary());
            request.addField(QStringLiteral("jid"), QStringLiteral("2001"));
            request.addFile(QStringLiteral("upload_file"), gzipCompress("<job/>"),
                            QStringLiteral("2001.xml"));
            request.finish(true);
        }
        const Answer answer = send(request);
        QVERIFY(answer.ok);
        const bool good = cookie == m_server->cookie();
        // Compares two truths: the status is 403 exactly when the cookie is not the good one. With
        // the good cookie any other status will do, for instance a 404 for a job nobody stored.
        QCOMPARE(answer.reply.status == 403, !good);
        // Every reply is framed by its length and ends the connection.
        QVERIFY(!answer.reply.header("Content-Length").isEmpty());
        QCOMPARE(answer.reply.header("Connection"), QByteArray("close"));
    }
    // A good cookie among others counts.
    const Answer answer = send(getRequest(
        target.contains(QLatin1String("uploader")) ? "/getInventory.php" : "/getCatalogs.php",
        QStringLiteral("lang=en; ") + m_server->cookie()));
    QVERIFY(answer.reply.status != 403);
    // The client can have its reply before the server has noted who closed the connection, so this
    // polls instead of checking once.
    QTRY_VERIFY(m_server->server().records().last().closedBy == JobServer::ClosedBy::Server);
}

void TestJobServer::badRequests_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("status");
    // Must be a session the test server accepts; otherwise the rows that carry it would get 403
    // instead of the status they are about.
    const QByteArray cookie = "Cookie: PHPSESSID=test-session-1\r\n";
    QTest::newRow("unknown path") << "GET /index.php HTTP/1.1\r\n" + cookie + "\r\n" << 404;
    QTest::newRow("POST to a GET endpoint")
        << "POST /getCatalogs.php HTTP/1.1\r\n" + cookie + "Content-Length: 0\r\n\r\n"
        << 405;
    QTest::newRow("GET to an upload endpoint")
        << "GET /putgzJob.php HTTP/1.1\r\n" + cookie + "\r\n"
        << 405;
    // This row and the next send no cookie and still expect 400, not 403: a request that cannot be
    // read is refused before its session is looked at.
    QTest::newRow("garbage") << QByteArray("hello\r\n\r\n") << 400;
    QTest::newRow("bare LF") << QByteArray("GET /getCatalogs.php HTTP/1.1\n\r\n\r\n") << 400;
    QTest::newRow("bad length") << "POST /putgzJob.php HTTP/1.1\r\n" + cookie +
                                       "Content-Length: lots\r\n\r\n"
                                << 400;
    QTest::newRow("upload without file")
        << "POST /putgzJob.php HTTP/1.1\r\n" + cookie +
               "Content-Type: multipart/form-data; boundary=B\r\nContent-Length: 52\r\n\r\n"
               "--B\r\nContent-Disposition: form-data; name=\"jid\"\r\n\r\n7\r\n--B--\r\n"
        << 400;
    QTest::newRow("lock without jid")
        << "GET /addon/setLockStatus.php?lock=1 HTTP/1.1\r\n" + cookie + "\r\n"
        << 400;
    // Only 0 and 1 are lock flags. Another number is an error and is not taken as true.
    QTest::newRow("lock flag 2") << "GET /addon/setLockStatus.php?lock=2&jid=1 HTTP/1.1\r\n" +
                                        cookie + "\r\n"
                                 << 400;
}

void TestJobServer::badRequests()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, status);
    const HttpReply reply = splitReply(rawExchange(raw));
    // Checked before the status, so that a broken or cut-off reply is reported as such and not as
    // a wrong number.
    QVERIFY(reply.valid);
    QVERIFY(reply.complete);
    QCOMPARE(reply.status, status);
}

void TestJobServer::lockRules()
{
    const QString job = QStringLiteral("3001");
    const QString mine = m_server->cookie();
    const QString theirs = cookieOf(otherSession);
    // Asks over the network as the session given and returns value and Message, so each line below
    // is one full request.
    const auto lock = [&](bool take, const QString &cookie) {
        return lockReply(send(getRequest(lockTarget(take, job), cookie)).body);
    };
    using Pair = QPair<QString, QString>;

    QCOMPARE(lock(true, mine).first, QStringLiteral("1"));
    QCOMPARE(m_server->server().lockHolder(job), m_server->sessionCode());
    QCOMPARE(lock(true, mine).first, QStringLiteral("1")); // extended
    // The value 0 means refused. The digit that starts the message repeats the flag asked for: 1
    // for taking the lock, 0 for releasing it.
    QCOMPARE(lock(true, theirs), Pair("0", "1 Locked by another session"));
    QCOMPARE(lock(false, theirs), Pair("0", "0 Locked by another session"));
    QCOMPARE(m_server->server().lockHolder(job), m_server->sessionCode());

    // Their upload while we hold the lock is refused and not stored; ours is stored.
    const QByteArray before = gzipCompress("<job>before</job>");
    // storeJob() puts the text in place directly, without a session or a lock. The refused upload
    // can then be seen to have left it as it was.
    QVERIFY(m_server->server().storeJob(job, before));
    Answer answer = send(jobUpload(job, gzipCompress("<job>theirs</job>"), theirs));
    QVERIFY(answer.ok);
    QCOMPARE(answer.reply.status, 409);
    QCOMPARE(m_server->server().storedJob(job), before);
    const QByteArray ours = gzipCompress("<job>ours</job>");
    answer = send(jobUpload(job, ours, mine));
    QCOMPARE(answer.reply.status, 200);
    QCOMPARE(m_server->server().storedJob(job), ours);

    QCOMPARE(lock(false, mine).first, QStringLiteral("1"));
    QVERIFY(m_server->server().lockHolder(job).isEmpty());
    QCOMPARE(lock(false, mine).first, QStringLiteral("1")); // releasing a free lock
    QCOMPARE(lock(true, theirs).first, QStringLiteral("1"));
    // The roles are now swapped, which shows that the rule depends on who holds the lock and not
    // on which session asks.
    QCOMPARE(lock(true, mine), Pair("0", "1 Locked by another session"));
    QCOMPARE(lock(false, theirs).first, QStringLiteral("1"));
}

void TestJobServer::lockExpires()
{
    const QString job = QStringLiteral("3002");
    // Short enough to wait for in real time. The other session's first request has to arrive
    // before the 300 runs out, or it would be given the lock instead of being refused.
    m_server->server().setLockTimeout(300);
    const auto lock = [&](const QString &cookie) {
        return lockReply(send(getRequest(lockTarget(true, job), cookie)).body).first;
    };
    QCOMPARE(lock(m_server->cookie()), QStringLiteral("1"));
    QCOMPARE(lock(cookieOf(otherSession)), QStringLiteral("0"));
    // Nobody releases the lock here; the test polls until the holder is gone by itself, and only
    // then can the other session take it.
    QTRY_VERIFY(m_server->server().lockHolder(job).isEmpty());
    QCOMPARE(lock(cookieOf(otherSession)), QStringLiteral("1"));
    QCOMPARE(m_server->server().lockHolder(job), otherSession);
}

// A job upload is stored only from the session that holds the job's lock when the upload has
// arrived whole: not from one whose lock lapsed or that never took it.
void TestJobServer::uploadNeedsTheLock()
{
    const QString job = QStringLiteral("3004");
    JobServer &server = m_server->server();
    // Long enough that the lock cannot lapse while the requests run. The lapse is brought about
    // below by moving the server's clock.
    server.setLockTimeout(60000);
    const QByteArray before = gzipCompress("<job>before</job>");
    QVERIFY(server.storeJob(job, before));
    const auto upload = [&](const QByteArray &text) {
        return send(jobUpload(job, gzipCompress(text), m_server->cookie()));
    };
    const auto lock = [&](bool take) {
        return lockReply(send(getRequest(lockTarget(take, job), m_server->cookie())).body).first;
    };

    Answer answer = upload("<job>never locked</job>");
    QCOMPARE(answer.reply.status, 409);
    QCOMPARE(answer.body, QByteArray("the job is not locked by this session\n"));
    QCOMPARE(server.storedJob(job), before);

    QCOMPARE(lock(true), QStringLiteral("1"));
    QCOMPARE(upload("<job>locked</job>").reply.status, 200);
    // What the accepted upload left behind is the reference for the refused ones that follow:
    // after each of them the stored bytes must still be these.
    const QByteArray locked = server.storedJob(job);

    // One more than the timeout of 60000, so the lock has just lapsed and no real time was spent
    // waiting.
    server.advanceClock(60001);
    QVERIFY(server.lockHolder(job).isEmpty());
    answer = upload("<job>lapsed</job>");
    QCOMPARE(answer.reply.status, 409);
    QCOMPARE(server.storedJob(job), locked);

    // After the lapse the lock is free and can be taken again. Giving it back at once shows that
    // having held it earlier is not enough for an upload.
    QCOMPARE(lock(true), QStringLiteral("1"));
    QCOMPARE(lock(false), QStringLiteral("1"));
    QCOMPARE(upload("<job>released</job>").reply.status, 409);
    QCOMPARE(server.storedJob(job), locked);
    server.setLockTimeout(300000);
}

void TestJobServer::refusedLockMode()
{
    const QString job = QStringLiteral("3003");
    // The count of 2 covers the next two lock requests, one to take and one to release. The third
    // is handled normally and gets the lock.
    m_server->server().setFailure(lockPath, JobServer::Failure::RefuseLock, 2);
    const auto lock = [&](bool take) {
        return lockReply(send(getRequest(lockTarget(take, job), m_server->cookie())).body);
    };
    using Pair = QPair<QString, QString>;
    QCOMPARE(lock(true), Pair("0", "1 Locked by another session"));
    // The refusal is only played: the reply blames another session, yet nobody holds the lock.
    QVERIFY(m_server->server().lockHolder(job).isEmpty());
    QCOMPARE(lock(false), Pair("0", "0 Locked by another session"));
    QCOMPARE(lock(true).first, QStringLiteral("1"));
}

void TestJobServer::referenceArrivesIntact()
{
    // Each odd character could go wrong somewhere: the plus turns into a blank, the ampersand ends
    // the value, the accented letter needs UTF-8, and the slash with two dots would lead out of
    // the directory if used as a path.
    const QString job = QString::fromUtf8("A+B & C \xc3\xa9/..");
    const Answer answer = send(getRequest(lockTarget(true, job), m_server->cookie()));
    QCOMPARE(lockReply(answer.body).first, QStringLiteral("1"));
    QCOMPARE(m_server->server().lockHolder(job), m_server->sessionCode());
    QCOMPARE(m_server->server().records(lockPath).last().request.queryValue(QStringLiteral("jid")),
             job);

    // Stored and served under that name, inside the job directory.
    const QByteArray gzip = gzipCompress("<job/>");
    // Accepted only because this session took the lock on the same reference above, so lock and
    // upload must have decoded the name alike.
    QCOMPARE(send(jobUpload(job, gzip, m_server->cookie())).reply.status, 200);
    const Answer back =
        send(getRequest(QStringLiteral("/getJob.php?jid=") + PostHeader::encodeQueryValue(job),
                        m_server->cookie()));
    QCOMPARE(back.body, gzip);
    const QDir jobs(QDir(m_server->dataDir()).filePath(QStringLiteral("jobs")));
    QVERIFY(QFileInfo(jobs.filePath(JobService::storageName(job) + ".gz")).exists());
    // Without a slash the name cannot point into another directory, whatever the reference holds.
    QVERIFY(!JobService::storageName(job).contains(QLatin1Char('/')));

    // Unencoded, the '+' is read as a blank: another job.
    send(getRequest(lockPath + QStringLiteral("?lock=1&jid=X+Y"), m_server->cookie()));
    QCOMPARE(m_server->server().lockHolder(QStringLiteral("X Y")), m_server->sessionCode());
    QVERIFY(m_server->server().lockHolder(QStringLiteral("X+Y")).isEmpty());
}

void TestJobServer::jobsByteForByte()
{
    // A job that was never stored is a 404, not an empty reply with status 200.
    Answer answer = send(getRequest(QStringLiteral("/getJob.php?jid=4040"), m_server->cookie()));
    QCOMPARE(answer.reply.status, 404);

    // Not even gzip: whatever was uploaded comes back unchanged.
    QCOMPARE(
        lockReply(
            send(getRequest(lockTarget(true, QStringLiteral("4001")), m_server->cookie())).body)
            .first,
        QStringLiteral("1"));
    QByteArray bytes;
    // As 7 and 256 have no common factor, the pattern runs through all 256 byte values before it
    // repeats: 0, 7, 14 and so on, with i = 37 giving 259 % 256 = 3. Zero bytes and line ends are
    // thus included.
    for (int i = 0; i < 70000; ++i)
        bytes += char(i * 7 % 256);
    QCOMPARE(send(jobUpload(QStringLiteral("4001"), bytes, m_server->cookie())).body,
             QByteArray("1"));
    // The last record is the upload just answered. It is copied, so the requests sent later do not
    // change it.
    const JobServer::Record upload = m_server->server().records().last();
    QCOMPARE(upload.request.part(QStringLiteral("upload_file"))->filename,
             QStringLiteral("4001.xml"));
    QCOMPARE(upload.request.part(QStringLiteral("submit"))->data, QByteArray("submit"));

    answer = send(getRequest(QStringLiteral("/getJob.php?jid=4001"), m_server->cookie()));
    QCOMPARE(answer.reply.status, 200);
    QCOMPARE(answer.body, bytes);
    QCOMPARE(answer.reply.header("Content-Type"), QByteArray("application/octet-stream"));
    // A null value means that the header is absent. With a Content-Encoding, a client could unpack
    // the gzip on its own and no longer see the stored bytes.
    QVERIFY(answer.reply.header("Content-Encoding").isNull());
}

void TestJobServer::jobFailureModes()
{
    const QByteArray content = "<?xml version=\"1.0\"?>\n<job name=\"Lobby\">0123456789</job>\n";
    QVERIFY(m_server->server().storeJob(QStringLiteral("4002"), gzipCompress(content)));
    const QString target = QStringLiteral("/getJob.php?jid=4002");

    // The reply looks successful, with status 200; the damage shows only when the client unpacks
    // the body.
    m_server->server().setFailure(QStringLiteral("/getJob.php"), JobServer::Failure::CorruptGzip);
    Answer answer = send(getRequest(target, m_server->cookie()));
    QCOMPARE(answer.reply.status, 200);
    QByteArray out;
    QString error;
    QVERIFY(!gzipDecompress(answer.body, &out, &error));

    // The nastier case: the gzip unpacks without error and the length is right, but one byte
    // differs. Only comparing the content with what was sent can reveal it.
    m_server->server().setFailure(QStringLiteral("/getJob.php"),
                                  JobServer::Failure::WrongVerifyBytes);
    answer = send(getRequest(target, m_server->cookie()));
    QVERIFY(gzipDecompress(answer.body, &out, &error));
    // Must come before the loop, which reads both arrays up to the length of content.
    QCOMPARE(out.size(), content.size());
    int differing = 0;
    for (int i = 0; i < content.size(); ++i)
        differing += out[i] != content[i];
    QCOMPARE(differing, 1);

    // The stored job itself is untouched.
    answer = send(getRequest(target, m_server->cookie()));
    QVERIFY(gzipDecompress(answer.body, &out, &error));
    QCOMPARE(out, content);
}

void TestJobServer::failuresCountDown()
{
    const QString target = QStringLiteral("/getInventory.php");
    // The two failures are spent on the first and third requests. The 403 between them costs none,
    // so the replies run 500, 403, 500, 200.
    m_server->server().setFailure(target, JobServer::Failure::ServerError, 2);
    QCOMPARE(send(getRequest(target, m_server->cookie())).reply.status, 500);
    // A refused request does not use up a failure.
    QCOMPARE(send(getRequest(target, QStringLiteral("PHPSESSID=x"))).reply.status, 403);
    QCOMPARE(send(getRequest(target, m_server->cookie())).reply.status, 500);
    QCOMPARE(send(getRequest(target, m_server->cookie())).reply.status, 200);
    // Other endpoints were never affected.
    QCOMPARE(m_server->server().records(QStringLiteral("/getCatalogs.php")).size(), 0);
}

void TestJobServer::catalogues()
{
    // The line ends are mixed on purpose: the first and last lines end in LF, the middle one in
    // CRLF. The reply must have exactly one CRLF after each line, without doubling the one already
    // there.
    QVERIFY(m_server->server().storeCatalogueList(
        "Version 4.12 build 7\nStorefront\t2010-11-05\r\n../escape\t1\n"));
    const QByteArray sql = gzipCompress("CREATE TABLE t (a INT);\n");
    QVERIFY(m_server->server().storeCatalogue(QStringLiteral("Storefront"), sql));
    // The extra "x" makes this content differ from Storefront's, so a mix-up of the two files
    // would be seen.
    QVERIFY(m_server->server().storeCatalogue(QStringLiteral("../escape"), sql + "x"));

    Answer answer = send(getRequest(QStringLiteral("/getCatalogs.php"), m_server->cookie()));
    QCOMPARE(answer.body,
             QByteArray("Version 4.12 build 7\r\nStorefront\t2010-11-05\r\n../escape\t1\r\n"));

    answer = send(
        getRequest(QStringLiteral("/getCatalog.php?filename=Storefront"), m_server->cookie()));
    QCOMPARE(answer.body, sql);
    QVERIFY(QFileInfo::exists(
        QDir(m_server->dataDir()).filePath(QStringLiteral("catalogs/Storefront.sql.gz"))));
    answer = send(getRequest(QStringLiteral("/getCatalog.php?filename=") +
                                 PostHeader::encodeQueryValue(QStringLiteral("../escape")),
                             m_server->cookie()));
    QCOMPARE(answer.body, sql + "x");
    const QStringList inside = QDir(QDir(m_server->dataDir()).filePath(QStringLiteral("catalogs")))
                                   .entryList(QDir::Files);
    // Dots and slash are percent-encoded in the file name, so the catalogue lies in the directory
    // like any other, and the check after this one finds nothing a level higher.
    QVERIFY(inside.contains(QStringLiteral("%2E%2E%2Fescape.sql.gz")));
    QVERIFY(
        !QFileInfo::exists(QDir(m_server->dataDir()).filePath(QStringLiteral("escape.sql.gz"))));

    answer =
        send(getRequest(QStringLiteral("/getCatalog.php?filename=Missing"), m_server->cookie()));
    QCOMPARE(answer.reply.status, 404);

    // The failure is set on the path alone, without the query, so it applies whichever catalogue
    // is asked for.
    m_server->server().setFailure(QStringLiteral("/getCatalog.php"),
                                  JobServer::Failure::CorruptGzip);
    answer = send(
        getRequest(QStringLiteral("/getCatalog.php?filename=Storefront"), m_server->cookie()));
    QByteArray out;
    QString error;
    QVERIFY(!gzipDecompress(answer.body, &out, &error));
}

void TestJobServer::inventoryRequest()
{
    const QByteArray inventory = "<?xml version=\"1.0\"?><inventory><stock>"
                                 "<piece supplier=\"Alumco\" partnum=\"SF-450\" count=\"3\" "
                                 "color=\"Clear\" length=\"6096\"/></stock></inventory>";
    QVERIFY(m_server->server().storeInventory(inventory));

    // The request as the estimating wizard builds it.
    PostHeader request(QStringLiteral("/getInventory.php"));
    request.setRequest(QStringLiteral("GET"), QStringLiteral("/getInventory.php"));
    request.addValue(QStringLiteral("Host"), sessionHost());
    request.addValue(QStringLiteral("Cookie"), sessionCookie());
    const Answer answer = send(request);
    QVERIFY(answer.ok);
    QCOMPARE(answer.body, inventory);
    // The whole head is compared as bytes, so the order and spelling of the headers count. Host
    // and Cookie come last because they were added after the values PostHeader starts with.
    QCOMPARE(m_server->server().records().last().request.head,
             "GET /getInventory.php HTTP/1.1\r\n"
             "User-Agent: KVB Plugin\r\nAccept: */*;q=0.5\r\nConnection: keep-alive\r\n"
             "Keep-Alive: 300\r\nCache-Control: no-cache\r\nHost: " +
                 sessionHost().toUtf8() + "\r\nCookie: " + sessionCookie().toUtf8() + "\r\n\r\n");
}

void TestJobServer::reportIdAndUpload()
{
    const auto idRequest = [] { return reportIdRequest(1001); };
    Answer answer = send(idRequest());
    QVERIFY(answer.ok);
    const QByteArray id = answer.body;
    QVERIFY(!id.isEmpty());
    // The body is used as the id just as it comes, so a line end would become part of the id in
    // the upload.
    QVERIFY(!id.endsWith('\n'));
    QCOMPARE(m_server->server().records().last().request.head,
             "GET /getReportID.php?jid=1001 HTTP/1.1\r\n"
             "User-Agent: KVB Plugin\r\nAccept: */*;q=0.5\r\nConnection: keep-alive\r\n"
             "Keep-Alive: 300\r\nCache-Control: no-cache\r\nHost: " +
                 sessionHost().toUtf8() + "\r\nCookie: " + sessionCookie().toUtf8() + "\r\n\r\n");
    const QByteArray second = send(idRequest()).body;
    // The same job asked twice gets two ids: an id stands for one report, not for the job.
    QVERIFY(second != id);

    const QByteArray pdf = "%PDF-1.4\n" + QByteArray(3000, 'q') + "\n%%EOF\n";
    const PostHeader upload = reportUpload(QString::fromLatin1(id), QStringLiteral("Reports"),
                                           &pdf, QStringLiteral("GlassList"));
    answer = send(upload);
    QVERIFY(answer.ok);
    QCOMPARE(answer.body, QByteArray("1"));
    const JobServer::Record record = m_server->server().records().last();
    QCOMPARE(record.request.head, upload.toBytes());
    QVERIFY(record.request.head.startsWith("POST /uploader.php HTTP/1.1\r\n"));
    // The two headers that describe the body close the head, in lower case, and the length given
    // must be that of the finished body, boundaries included, not that of the PDF alone.
    QVERIFY(record.request.head.endsWith(
        "\r\ncontent-type: multipart/form-data; boundary=75053795710\r\ncontent-length: " +
        QByteArray::number(upload.body().size()) + "\r\n\r\n"));
    bool found = false;
    // A report is found by id, type and filename together; found tells a missing report from an
    // empty one.
    QCOMPARE(m_server->server().storedReport(QString::fromLatin1(id), QStringLiteral("Reports"),
                                             QStringLiteral("GlassList"), &found),
             pdf);
    QVERIFY(found);

    // Not stored: an id never given out, no file part. Each answer is "0", never "1".
    answer = send(reportUpload(QStringLiteral("999999"), QStringLiteral("Drawings"), &pdf,
                               QStringLiteral("A.1")));
    QCOMPARE(answer.body, QByteArray("0"));
    // Uses the second id, which is a good one, so the missing file is the only reason left for the
    // refusal.
    answer = send(
        reportUpload(QString::fromLatin1(second), QStringLiteral("Drawings"), nullptr, QString()));
    QCOMPARE(answer.body, QByteArray("0"));

    // In this mode the server answers with "-1" where an id would stand, so a caller has to check
    // the text before using it as one.
    m_server->server().setFailure(QStringLiteral("/getReportID.php"),
                                  JobServer::Failure::NoReportId);
    QCOMPARE(send(idRequest()).body, QByteArray("-1"));
}

void TestJobServer::certificates()
{
    QSslCertificate certificate;
    QSslKey key;
    QString error;
    // The base path has no extension; the key and certificate files add .key and .pem to it.
    const QString base = Certificates::serverBasePath(m_server->dataDir());
    QVERIFY2(Certificates::load(base, &certificate, &key, &error), qPrintable(error));
    const auto names = certificate.subjectAlternativeNames();
    // A client checks the name it connected to against these entries, so both the host name and
    // the address must be there for either to work.
    QVERIFY(names.values(QSsl::DnsEntry).contains(QStringLiteral("localhost")));
    QVERIFY(names.values(QSsl::IpAddressEntry).contains(QStringLiteral("127.0.0.1")));
    // The mask 0x0777 keeps Qt's user, group and other bits and drops the separate owner bits.
    // Read and write for the user make 0x0600, so any right for group or others would show as a
    // difference.
    for (const QString &path :
         {base + ".key", Certificates::caBasePath(m_server->dataDir()) + ".key"})
        QCOMPARE(QFileInfo(path).permissions() & 0x0777,
                 QFileDevice::ReadUser | QFileDevice::WriteUser);
    QCOMPARE(QFileInfo(QFileInfo(base).absolutePath()).permissions() & 0x0777,
             QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);

    // A second server on the same directory keeps the CA the client already trusts.
    QFile ca(m_server->server().caCertificatePath());
    QVERIFY(ca.open(QIODevice::ReadOnly));
    const QByteArray caBytes = ca.readAll();
    // Set up while the first server is still there. If it made a new CA, clients that trust the
    // old one would refuse its certificate.
    JobServer again(m_server->dataDir());
    QFile caAgain(again.caCertificatePath());
    QVERIFY(caAgain.open(QIODevice::ReadOnly));
    QCOMPARE(caAgain.readAll(), caBytes);
}

void TestJobServer::program()
{
    const QString program = QStringLiteral(FRAMOR_TEST_BINARY_DIR "/../server/jobserver");
    // A fresh directory, so the program has to make its CA and certificates itself at this start.
    const QString dataDir = QDir(FramorTest::freshTempDir()).filePath(QStringLiteral("program"));
    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Two sessions, as the demo's second one needs.
    environment.insert(QStringLiteral("JOBSERVER_SESSION"),
                       QStringLiteral("program-session second-session"));
    server.setProcessEnvironment(environment);
    server.start(program, {QStringLiteral("--data"), dataDir});
    QVERIFY2(server.waitForStarted(), qPrintable(server.errorString()));
    // Waits for the first line of output or for the program's end, so a failed start is noticed at
    // once and not after the full 20 seconds. In that case the line is empty and the number check
    // below fails.
    QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine() || server.state() != QProcess::Running, 20000);
    const QByteArray line = server.readLine().trimmed();
    bool isNumber = false;
    // The program picks its port and prints it as its first line, which is how the test learns
    // where to connect.
    const uint port = line.toUInt(&isNumber);
    QVERIFY2(isNumber && port > 0, line.constData());

    // Its own CA, made at first start, trusted like any other named by SSL_CERT_FILE.
    qputenv("SSL_CERT_FILE", QFile::encodeName(Certificates::caBasePath(dataDir) + ".pem"));
    QVERIFY(addEnvironmentCaCertificates());
    // Only the host changes; the session's cookie stays, and the requests below name their own.
    // The host is given as localhost because the certificate has to carry the name connected to.
    QCOMPARE(setSession(sessionCookie(), QStringLiteral("localhost:%1").arg(port)),
             SessionProblem::None);
    const Answer answer = send(getRequest(lockTarget(true, QStringLiteral("5001")),
                                          cookieOf(QStringLiteral("program-session"))));
    QVERIFY(answer.ok);
    QCOMPARE(lockReply(answer.body).first, QStringLiteral("1"));
    // The second code is a session of its own: the job is the first one's.
    const Answer second = send(getRequest(lockTarget(true, QStringLiteral("5001")),
                                          cookieOf(QStringLiteral("second-session"))));
    QVERIFY(second.ok);
    QCOMPARE(second.reply.status, 200);
    QCOMPARE(lockReply(second.body).first, QStringLiteral("0"));
    // A job nobody holds is granted to the second session, so the refusal above came from the lock
    // and not from an unknown code.
    const Answer free = send(getRequest(lockTarget(true, QStringLiteral("5002")),
                                        cookieOf(QStringLiteral("second-session"))));
    QCOMPARE(lockReply(free.body).first, QStringLiteral("1"));

    // Asks the program to end by itself and waits for it. Should an earlier check have returned
    // already, the QProcess destructor kills the program, so it does not outlive the test.
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
}

FRAMOR_TEST_MAIN(TestJobServer)
#include "tst_jobserver.moc"
