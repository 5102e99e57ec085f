/*
 * Passes complete raw HTTP replies to splitReply and compares the parts it returns. The rows
 * separate three questions: whether the reply is well formed (valid), whether its whole body is
 * known to have arrived (complete), and whether only the closing of the connection can end it
 * (endsAtClose). A reply cut short stays valid and keeps the bytes it has, while a malformed one
 * loses its body. The status is 0 if no final status line was accepted, but survives a fault found
 * later.
 */
#include "tests/support/TestMain.h"

#include "service/HttpReply.h"

class TestSplitReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void split_data();
    void split();
    void headerLines();
};

void TestSplitReply::split_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("endsAtClose");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    // Ends with its own line break, so rows can append header lines directly.
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    QTest::newRow("length") << ok + "Content-Length: 5\r\n\r\nhello" << true << true << false
                            << 200 << QByteArray("hello");
    // Both the reason and the blank before it may be missing.
    QTest::newRow("HTTP/1.0, no reason") << QByteArray("HTTP/1.0 200\r\nContent-Length: 0\r\n\r\n")
                                         << true << true << false << 200 << QByteArray();
    QTest::newRow("empty reason") << QByteArray("HTTP/1.1 404 \r\nContent-Length: 1\r\n\r\nx")
                                  << true << true << false << 404 << QByteArray("x");
    // Validity is about form, not success: a 500 is split like any other reply.
    QTest::newRow("error status is still valid")
        << QByteArray("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\nfail")
        << true << true << false << 500 << QByteArray("fail");
    // Five of ten bytes came: well formed, not complete, and the five are kept.
    QTest::newRow("short of length") << ok + "Content-Length: 10\r\n\r\nhello" << true << false
                                     << false << 200 << QByteArray("hello");
    // The body is cut at the stated length; the surplus "lo" is dropped and does no harm to
    // validity.
    QTest::newRow("beyond length") << ok + "Content-Length: 3\r\n\r\nhello" << true << true
                                   << false << 200 << QByteArray("hel");
    // Only the first empty line ends the header. The body's own one counts towards its length: 1 +
    // 4 + 3 = 8.
    QTest::newRow("body holds CR LF CR LF") << ok + "Content-Length: 8\r\n\r\na\r\n\r\nbcd" << true
                                            << true << false << 200 << QByteArray("a\r\n\r\nbcd");
    // Header names ignore case, so these are duplicates, accepted because they agree. The next
    // row's differ, which leaves no reliable length.
    QTest::newRow("same length twice") << ok + "Content-Length: 1\r\ncontent-length: 1\r\n\r\n1"
                                       << true << true << false << 200 << QByteArray("1");
    QTest::newRow("two lengths") << ok + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n12"
                                 << false << false << false << 200 << QByteArray();
    QTest::newRow("length not a number")
        << ok + "Content-Length: 1x\r\n\r\n1" << false << false << false << 200 << QByteArray();
    QTest::newRow("negative length")
        << ok + "Content-Length: -1\r\n\r\n1" << false << false << false << 200 << QByteArray();
    // With neither a length nor chunks the bytes cannot show where the body ends, so complete
    // stays false and endsAtClose leaves that decision to the caller.
    QTest::newRow("until close") << ok + "Server: x\r\n\r\nsome body" << true << false << true
                                 << 200 << QByteArray("some body");
    // A 204 never has a body, so it is complete without a length and does not wait for the close.
    QTest::newRow("no body status") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << true
                                    << true << false << 204 << QByteArray();
    // A 1xx reply is skipped and the one after it supplies status and body. On its own, as in the
    // next row, it leaves the status at 0.
    QTest::newRow("interim reply first")
        << "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\nhi" << true << true
        << false << 200 << QByteArray("hi");
    QTest::newRow("interim reply only") << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") << false
                                        << false << false << 0 << QByteArray();
    // Sizes are hexadecimal and anything after the semicolon is ignored: 5 + 6 bytes, then the 0
    // that ends the body.
    QTest::newRow("chunked")
        << ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;piece=2\r\n world\r\n0\r\n\r\n"
        << true << true << false << 200 << QByteArray("hello world");
    // A stands for ten bytes. The trailer line after the last chunk is not part of the body.
    QTest::newRow("chunked, upper-case size, trailer")
        << ok + "Transfer-Encoding: chunked\r\n\r\nA\r\n0123456789\r\n0\r\nX-Sum: 1\r\n\r\n"
        << true << true << false << 200 << QByteArray("0123456789");
    // The length of 3 is disregarded, otherwise the body would be cut inside the chunk framing.
    QTest::newRow("chunked wins over length")
        << ok + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"
        << true << true << false << 200 << QByteArray("hello");
    // All the data is there, but without the 0 chunk more could follow, so the reply is not
    // complete.
    QTest::newRow("chunked, last chunk missing")
        << ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"
        << true << false << false << 200 << QByteArray("hello");
    QTest::newRow("chunked, cut inside a chunk")
        << ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhel" << true << false << false << 200
        << QByteArray("hel");
    // The 0 chunk alone is not the end; the empty line that closes the trailer is needed as well.
    QTest::newRow("chunked, trailer not ended")
        << ok + "Transfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n"
        << true << false << false << 200 << QByteArray("x");
    QTest::newRow("chunked, bad size") << ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\nx\r\n"
                                       << false << false << false << 200 << QByteArray();
    // After one byte a line break has to follow, but y does. That is malformed rather than short,
    // so even the x already read is not returned.
    QTest::newRow("chunked, data longer than size")
        << ok + "Transfer-Encoding: chunked\r\n\r\n1\r\nxy\r\n0\r\n\r\n"
        << false << false << false << 200 << QByteArray();
    QTest::newRow("unknown transfer coding") << ok + "Transfer-Encoding: gzip\r\n\r\nxx" << false
                                             << false << false << 200 << QByteArray();
    QTest::newRow("empty reply") << QByteArray() << false << false << false << 0 << QByteArray();
    // Without the empty line the header is not taken as found, and the status stays 0 although its
    // line is readable.
    QTest::newRow("no empty line") << ok + "Content-Length: 1\r\n"
                                   << false << false << false << 0 << QByteArray();
    QTest::newRow("not HTTP") << QByteArray("<html>\r\n\r\n</html>") << false << false << false
                              << 0 << QByteArray();
    // This row and the next five vary the status line, which needs "HTTP/" in capitals, a dotted
    // version, one blank and exactly three digits, followed by a blank or the line's end.
    QTest::newRow("two-digit status")
        << QByteArray("HTTP/1.1 20 OK\r\n\r\n") << false << false << false << 0 << QByteArray();
    QTest::newRow("four-digit status")
        << QByteArray("HTTP/1.1 2000 OK\r\n\r\n") << false << false << false << 0 << QByteArray();
    QTest::newRow("version without dot")
        << QByteArray("HTTP/11 200 OK\r\n\r\n") << false << false << false << 0 << QByteArray();
    QTest::newRow("lower-case protocol")
        << QByteArray("http/1.1 200 OK\r\n\r\n") << false << false << false << 0 << QByteArray();
    QTest::newRow("two blanks") << QByteArray("HTTP/1.1  200 OK\r\n\r\n") << false << false
                                << false << 0 << QByteArray();
    QTest::newRow("reason glued on")
        << QByteArray("HTTP/1.1 200OK\r\n\r\n") << false << false << false << 0 << QByteArray();
    // From here the status line is good and a header line is at fault, so 200 is still reported.
    QTest::newRow("line without colon")
        << ok + "Content-Length 1\r\n\r\n1" << false << false << false << 200 << QByteArray();
    QTest::newRow("empty key") << ok + ": 1\r\n\r\n"
                               << false << false << false << 200 << QByteArray();
    QTest::newRow("blank in key") << ok + "Content Length: 1\r\n\r\n1" << false << false << false
                                  << 200 << QByteArray();
    // A line that starts with a blank is refused, not joined to the one before.
    QTest::newRow("folded line") << ok + "X-A: 1\r\n 2\r\nContent-Length: 0\r\n\r\n"
                                 << false << false << false << 200 << QByteArray();
    // Unlike the other header faults this one leaves the status at 0, whereas the bare CR in the
    // next row keeps 200.
    QTest::newRow("bare LF ends a line") << ok + "X-A: 1\nContent-Length: 0\r\n\r\n"
                                         << false << false << false << 0 << QByteArray();
    QTest::newRow("bare CR in a value") << ok + "X-A: 1\r2\r\nContent-Length: 0\r\n\r\n"
                                        << false << false << false << 200 << QByteArray();
    QTest::newRow("no blank after colon")
        << ok + "Content-Length:2\r\n\r\nab" << true << true << false << 200 << QByteArray("ab");
}

void TestSplitReply::split()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, valid);
    QFETCH(bool, complete);
    QFETCH(bool, endsAtClose);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    const HttpReply parts = splitReply(reply);
    // Two implications written as "or": a valid reply has its header found, and a found header
    // means the input contains an empty line. They hold for every row, so they need no column.
    QVERIFY(!valid || parts.headerFound);
    QVERIFY(reply.contains("\r\n\r\n") || !parts.headerFound);
    QCOMPARE(parts.valid, valid);
    QCOMPARE(parts.complete, complete);
    QCOMPARE(parts.endsAtClose, endsAtClose);
    QCOMPARE(parts.status, status);
    QCOMPARE(parts.body, body);
}

// Covers what the table has no columns for: the reason, which may contain blanks, and header
// lookup, which ignores case.
void TestSplitReply::headerLines()
{
    const HttpReply parts = splitReply("HTTP/1.1 200 Fine Thanks\r\nContent-Type: text/xml\r\n"
                                       "X-Empty:\r\nContent-Length: 2\r\n\r\nab");
    QVERIFY(parts.valid);
    QCOMPARE(parts.reason, QByteArray("Fine Thanks"));
    // The header without a value counts as well.
    QCOMPARE(parts.headers.size(), 3);
    QCOMPARE(parts.header("content-type"), QByteArray("text/xml"));
    QCOMPARE(parts.header("X-Empty"), QByteArray(""));
    // Tested with isNull because Qt compares null and empty arrays as equal, so a comparison could
    // not tell a missing header from an empty one.
    QVERIFY(parts.header("X-Missing").isNull());
}

FRAMOR_TEST_MAIN(TestSplitReply)
#include "tst_splitreply.moc"
