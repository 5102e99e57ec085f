/*
 * Checks PostHeader, which gathers header lines and multipart parts and gives them out as request
 * bytes. The form tests set the boundary, add fields or files, and in two cases close the body
 * with finish(), comparing against literal text. Other tests cover devices that cannot be read, a
 * change of method, and repeated keys. refusedText() runs a table of texts through the different
 * setters and expects the header to turn invalid for those that would break its framing. The last
 * test covers the encoding of query values.
 */
#include "tests/support/TestMain.h"

#include "service/PostHeader.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

namespace {

// These lines stand between the request line and the lines a caller adds, for POST and GET alike.
const QByteArray fixedLines = "User-Agent: KVB Plugin\r\n"
                              "Accept: */*;q=0.5\r\n"
                              "Connection: keep-alive\r\n"
                              "Keep-Alive: 300\r\n"
                              "Cache-Control: no-cache\r\n";

// A file whose reading fails part way: `good` bytes, then an error.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(qint64 good)
        : m_good(good)
    {
    }

protected:
    // pos() tells how much has been handed out. With 300000 good bytes and 200000 asked for each
    // time, the reads give 200000, then 100000, then -1.
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, m_good - pos());
        if (n <= 0)
            return -1;
        std::fill_n(data, n, 'x');
        return n;
    }
    // QIODevice declares this pure virtual, so it must exist even though the device is only read.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // The number of bytes that can be read before the error.
    qint64 m_good;
};

} // namespace

class TestPostHeader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveForm();
    void finishWithoutLength();
    void fileFromDevice();
    void unreadableDeviceAddsNothing();
    void getKeepsLines();
    void setAndAppendValues();
    // Qt Test pairs this with refusedText() by its _data suffix and runs that test once per row.
    void refusedText_data();
    void refusedText();
    void queryValues();
};

// A whole form as a job save sends it: two fields, one file, the closing boundary, then the header
// that fits that body.
void TestPostHeader::saveForm()
{
    PostHeader header(QStringLiteral("/putgzJob.php"));
    header.addValue(QStringLiteral("Cookie"), QStringLiteral("PHPSESSID=abc"));
    header.addValue(QStringLiteral("Host"), QStringLiteral("example.com"));
    header.setBoundary(PostHeader::standardBoundary());
    header.addField(QStringLiteral("jid"), QStringLiteral("1234"));
    header.addField(QStringLiteral("submit"), QStringLiteral("submit"));
    // The length is given because the last byte is a NUL, which would cut the array to two bytes.
    QVERIFY(header.addFile(QStringLiteral("upload_file"), QByteArray("\x1f\x8b\x00", 3),
                           QStringLiteral("1234.xml")));
    const QByteArray body = header.finish(true);

    const QByteArray expectedBody =
        QByteArray("--75053795710\r\n"
                   "Content-Disposition: form-data; name=\"jid\"\r\n"
                   "\r\n"
                   "1234\r\n"
                   "--75053795710\r\n"
                   "Content-Disposition: form-data; name=\"submit\"\r\n"
                   "\r\n"
                   "submit\r\n"
                   "--75053795710\r\n"
                   "Content-Disposition: form-data; name=\"upload_file\"; "
                   "filename=\"1234.xml\"\r\n"
                   "Content-Type: application/octet-stream\r\n"
                   "\r\n") +
        QByteArray("\x1f\x8b\x00", 3) + "\r\n--75053795710--\r\n";
    QCOMPARE(body, expectedBody);
    // finish() returns the same bytes that body() holds afterwards, closing boundary included.
    QCOMPARE(header.body(), expectedBody);

    // Added lines keep their order, and content-type and content-length follow them. The length
    // counts the closing boundary too, so it is right only once the body is finished.
    const QByteArray expectedHeader = "POST /putgzJob.php HTTP/1.1\r\n" + fixedLines +
                                      "Cookie: PHPSESSID=abc\r\n"
                                      "Host: example.com\r\n"
                                      "content-type: multipart/form-data; "
                                      "boundary=75053795710\r\n"
                                      "content-length: " +
                                      QByteArray::number(expectedBody.size()) + "\r\n\r\n";
    QCOMPARE(header.toBytes(), expectedHeader);
    QVERIFY(header.isValid());
}

void TestPostHeader::finishWithoutLength()
{
    PostHeader header(QStringLiteral("/uploader.php"));
    header.setBoundary(QStringLiteral("B"));
    header.addField(QStringLiteral("rid"), QStringLiteral("7"));
    // With false the body is still closed by --B--, but no length line is added.
    QCOMPARE(
        header.finish(false),
        QByteArray("--B\r\nContent-Disposition: form-data; name=\"rid\"\r\n\r\n7\r\n--B--\r\n"));
    QVERIFY(!header.hasKey(QStringLiteral("Content-Length")));
    // content-type is then the last line before the empty one.
    QVERIFY(header.toString().endsWith(
        QStringLiteral("content-type: multipart/form-data; boundary=B\r\n\r\n")));
}

void TestPostHeader::fileFromDevice()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("GlassList.pdf"));
    // More than one 1024-byte block, so the block loop joins several reads.
    QByteArray content(2500, 'p');
    // The marks at both ends show up a lost first or last byte, which a run of equal bytes would
    // hide. The 2500 bytes make two full blocks and a rest of 452.
    content[0] = '%';
    content[2499] = '\n';
    {
        // The inner scope closes the file, so its content is on disk before it is read back.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }

    PostHeader header(QStringLiteral("/uploader.php"));
    header.setBoundary(QStringLiteral("B"));
    QFile file(path);
    // The file is handed over unopened, and addFile() opens and closes it. With an empty name the
    // part takes the file's own name, which here is the full path, not just GlassList.pdf.
    QVERIFY(header.addFile(QStringLiteral("upload_file"), &file, QString()));
    QVERIFY(!file.isOpen());
    QCOMPARE(header.body(), "--B\r\nContent-Disposition: form-data; name=\"upload_file\"; "
                            "filename=\"" +
                                path.toUtf8() +
                                "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content +
                                "\r\n");

    const QByteArray before = header.body();
    QFile missing(dir.filePath(QStringLiteral("missing.pdf")));
    // A file that cannot be opened gives false and leaves the body as it was, with the earlier
    // part intact.
    QVERIFY(!header.addFile(QStringLiteral("upload_file"), &missing, QStringLiteral("x")));
    QCOMPARE(header.body(), before);
}

void TestPostHeader::unreadableDeviceAddsNothing()
{
    // Half a file is no file: a read that fails part way adds no part at all.
    PostHeader header(QStringLiteral("/uploader.php"));
    header.setBoundary(QStringLiteral("B"));
    header.addField(QStringLiteral("rid"), QStringLiteral("7"));
    const QByteArray before = header.body();
    // The error comes only after 300000 good bytes, far beyond the first block, so a part written
    // while reading would already be in the body.
    FailingDevice device(300000);
    QVERIFY(!header.addFile(QStringLiteral("upload_file"), &device, QStringLiteral("x.pdf")));
    // The device is closed after a failed read as well.
    QVERIFY(!device.isOpen());
    QCOMPARE(header.body().size(), before.size());
    QCOMPARE(header.body(), before);
}

void TestPostHeader::getKeepsLines()
{
    PostHeader header(QStringLiteral("/anything"));
    header.addValue(QStringLiteral("Host"), QStringLiteral("h"));
    header.addValue(QStringLiteral("Cookie"), QStringLiteral("c"));
    // Changes the method and path of the first line only. Host and Cookie stay in the order they
    // were added, and with no body there is no content-type or content-length line.
    header.setRequest(QStringLiteral("GET"), QStringLiteral("/getInventory.php"));
    QCOMPARE(header.toBytes(),
             "GET /getInventory.php HTTP/1.1\r\n" + fixedLines + "Host: h\r\nCookie: c\r\n\r\n");
    QVERIFY(header.body().isEmpty());
}

void TestPostHeader::setAndAppendValues()
{
    PostHeader header(QStringLiteral("/p"));
    // addValue() appends even when the key is there, so this gives two lines, 1 and 2. setValue()
    // ignores case, changes the first match to 3 and keeps the spelling X-Twice; the second line
    // stays 2.
    header.addValue(QStringLiteral("X-Twice"), QStringLiteral("1"));
    header.addValue(QStringLiteral("X-Twice"), QStringLiteral("2"));
    header.setValue(QStringLiteral("x-twice"), QStringLiteral("3"));
    // No such line exists yet, so it is added in the caller's spelling. setContentLength() then
    // finds it whatever its case and turns 9 into 12 without adding a second one.
    header.setValue(QStringLiteral("CONTENT-LENGTH"), QStringLiteral("9"));
    header.setContentLength(12);
    QVERIFY(header.toString().endsWith(
        QStringLiteral("X-Twice: 3\r\nX-Twice: 2\r\nCONTENT-LENGTH: 12\r\n\r\n")));
}

void TestPostHeader::refusedText_data()
{
    // The word in "where" picks the setter that gets the text. A new word needs its own branch in
    // refusedText(), or the text goes nowhere and the header stays valid.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain value") << "value"
                                 << "PHPSESSID=abc" << true;
    QTest::newRow("CR LF in value") << "value"
                                    << "abc\r\nX-Evil: 1" << false;
    QTest::newRow("LF in value") << "value"
                                 << "abc\ndef" << false;
    // Built from a QChar, since a C string would end at the NUL and leave an empty text.
    QTest::newRow("NUL in value") << "value" << QString(QChar(0)) << false;
    QTest::newRow("escape in value") << "value"
                                     << "a\x1b[2J" << false;
    QTest::newRow("DEL in value") << "value"
                                  << "a\x7f" << false;
    // Control characters above DEL are refused too. As a lone byte in a literal, 0x85 would not be
    // valid UTF-8.
    QTest::newRow("C1 control in value") << "value" << QString(QChar(0x85)) << false;
    // The limit is on control characters, not on everything beyond ASCII.
    QTest::newRow("non-ASCII value") << "value" << QString::fromUtf8("caf\xc3\xa9") << true;
    QTest::newRow("CR in key") << "key"
                               << "X-A\rB" << false;
    // The first colon ends the key, so a key holding one would be read as a shorter key with
    // another value.
    QTest::newRow("colon in key") << "key"
                                  << "X-A: B" << false;
    QTest::newRow("empty key") << "key"
                               << "" << false;
    QTest::newRow("LF in path") << "path"
                                << "/a\nb" << false;
    // Blanks separate the method, path and version in the request line, so a raw one would split
    // the path.
    QTest::newRow("blank in path") << "path"
                                   << "/a b" << false;
    QTest::newRow("tab in path") << "path"
                                 << "/a\tb" << false;
    // The same kind of characters pass once they are encoded: %2B, %20 and %26 stand for plus,
    // blank and ampersand.
    QTest::newRow("encoded path") << "path"
                                  << "/getJob.php?jid=A%2BB%20%26" << true;
    QTest::newRow("CR in method") << "method"
                                  << "GET\r" << false;
    // The name is written between quotes, and a quote inside would end it early.
    QTest::newRow("quote in field name") << "field"
                                         << "a\"b" << false;
    QTest::newRow("LF in field name") << "field"
                                      << "a\nb" << false;
    QTest::newRow("quote in file name") << "file"
                                        << "x\".xml" << false;
    QTest::newRow("CR LF in file name") << "file"
                                        << "x\r\n.xml" << false;
    // A blank does no harm between the quotes, unlike in the path.
    QTest::newRow("blank in file name") << "file"
                                        << "Job 12.xml" << true;
    QTest::newRow("LF in boundary") << "boundary"
                                    << "B\nB" << false;
    // A field value is body content, not framing: a report id may end in a line break.
    QTest::newRow("line break in field value") << "fieldvalue"
                                               << "42\r\n"
                                               << true;
}

void TestPostHeader::refusedText()
{
    QFETCH(QString, where);
    QFETCH(QString, text);
    QFETCH(bool, valid);

    // The path goes in through the constructor and the boundary is needed on every row, so these
    // two are chosen here and the other cases by the branches below.
    PostHeader header(where == QLatin1String("path") ? text : QStringLiteral("/p"));
    header.setBoundary(where == QLatin1String("boundary") ? text : QStringLiteral("B"));
    if (where == QLatin1String("value"))
        header.addValue(QStringLiteral("Cookie"), text);
    else if (where == QLatin1String("key"))
        header.addValue(text, QStringLiteral("v"));
    else if (where == QLatin1String("method"))
        header.setRequest(text, QStringLiteral("/p"));
    else if (where == QLatin1String("field"))
        header.addField(text, QStringLiteral("v"));
    else if (where == QLatin1String("file"))
        header.addFile(QStringLiteral("upload_file"), QByteArray("x"), text);
    else if (where == QLatin1String("fieldvalue"))
        header.addField(QStringLiteral("rid"), text);
    QCOMPARE(header.isValid(), valid);
    // An error text is there exactly when the header is invalid. The check below leaves out the
    // empty key, because every string contains the empty string.
    QCOMPARE(header.errorString().isEmpty(), valid);
    // The reason never echoes the refused text, which may be a session code.
    if (!valid && !text.isEmpty())
        QVERIFY(!header.errorString().contains(text));

    // Setting a refused value over a good line refuses as well.
    PostHeader later(QStringLiteral("/p"));
    later.addValue(QStringLiteral("Host"), QStringLiteral("h"));
    if (where == QLatin1String("value")) {
        // The key differs from Host only in case, so this replaces the line instead of adding one.
        later.setValue(QStringLiteral("host"), text);
        QCOMPARE(later.isValid(), valid);
    }
}

void TestPostHeader::queryValues()
{
    QCOMPARE(PostHeader::encodeQueryValue(QString::fromUtf8("A+B & C/\xc3\xa9?=#")),
             QStringLiteral("A%2BB%20%26%20C%2F%C3%A9%3F%3D%23"));
    // Letters, digits and the four marks - _ . ~ need no encoding in a URL and stay as they are.
    QCOMPARE(PostHeader::encodeQueryValue(QStringLiteral("Doors-2010_v.1~")),
             QStringLiteral("Doors-2010_v.1~"));
}

FRAMOR_TEST_MAIN(TestPostHeader)
#include "tst_postheader.moc"
