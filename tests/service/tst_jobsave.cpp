/*
 * Compares the request that JobSave::uploadRequest builds with literal bytes, the body first and
 * then the whole request head. The session is set before a row runs and cleared after it, because
 * the expected Cookie and Host lines carry its two strings. The data rows give a job reference and
 * a payload. The expected body is made before the expected header, as its size goes into the
 * content-length line.
 */
#include "service/JobSave.h"
#include "service/PostHeader.h"
#include "service/Session.h"
#include "tests/support/TestMain.h"

#include <QTest>

// The job upload as the server reads it, byte for byte: the request written out here from the
// rule (the fixed lines, the session's cookie and host, the multipart form), not built again the
// way the program builds it.
class JobSaveTest : public QObject
{
    Q_OBJECT

    static QByteArray expectedHeader(const QByteArray &path, int bodySize)
    {
        // Line order and letter case count here, as the comparison is on bytes. The empty line
        // after content-length ends the header.
        return "POST " + path +
               " HTTP/1.1\r\n"
               "User-Agent: KVB Plugin\r\n"
               "Accept: */*;q=0.5\r\n"
               "Connection: keep-alive\r\n"
               "Keep-Alive: 300\r\n"
               "Cache-Control: no-cache\r\n"
               "Cookie: PHPSESSID=c0ffee\r\n"
               "Host: jobs.example.com:8443\r\n"
               "content-type: multipart/form-data; boundary=75053795710\r\n"
               "content-length: " +
               QByteArray::number(bodySize) + "\r\n\r\n";
    }

    // The reference is used twice: 1234 is the jid value and also gives the file name 1234.xml.
    static QByteArray expectedBody(const QByteArray &reference, const QByteArray &gzip)
    {
        return "--75053795710\r\n"
               "Content-Disposition: form-data; name=\"jid\"\r\n"
               "\r\n" +
               reference +
               "\r\n"
               "--75053795710\r\n"
               "Content-Disposition: form-data; name=\"submit\"\r\n"
               "\r\n"
               "submit\r\n"
               "--75053795710\r\n"
               "Content-Disposition: form-data; name=\"upload_file\"; filename=\"" +
               reference +
               ".xml\"\r\n"
               "Content-Type: application/octet-stream\r\n"
               "\r\n" +
               gzip +
               "\r\n"
               "--75053795710--\r\n";
    }

private Q_SLOTS:
    void init()
    {
        QCOMPARE(setSession(QStringLiteral("PHPSESSID=c0ffee"),
                            QStringLiteral("jobs.example.com:8443")),
                 SessionProblem::None);
    }
    void cleanup() { clearSession(); }

    void uploadRequest_data()
    {
        QTest::addColumn<QByteArray>("reference");
        QTest::addColumn<QByteArray>("gzip");
        // The explicit length matters in the next row: 2 + 15 + 2 + 1 + 1 = 21 bytes, which would
        // otherwise end at the NUL.
        QTest::newRow("three bytes") << QByteArray("1234") << QByteArray("\x1f\x8b\x08", 3);
        // The file's bytes go as they are: line ends, NUL bytes, the boundary itself.
        QTest::newRow("bytes that look like text")
            << QByteArray("J-77") << QByteArray("\r\n--75053795710--\r\n\0\xff", 21);
        // An empty payload still gets its part, with headers, the empty line and the closing line
        // break.
        QTest::newRow("no bytes") << QByteArray("9") << QByteArray();
    }

    void uploadRequest()
    {
        QFETCH(QByteArray, reference);
        QFETCH(QByteArray, gzip);
        const PostHeader request = JobSave::uploadRequest(QString::fromLatin1(reference), gzip);
        QVERIFY2(request.isValid(), qPrintable(request.errorString()));
        const QByteArray body = expectedBody(reference, gzip);
        QCOMPARE(request.body(), body);
        QCOMPARE(request.toBytes(), expectedHeader("/putgzJob.php", int(body.size())));
    }
};

FRAMOR_TEST_MAIN(JobSaveTest)
#include "tst_jobsave.moc"
