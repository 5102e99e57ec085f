/*
 * Checks gzip, zlib and raw deflate streams in both directions, through the QtIOCompressor device
 * and through the whole-buffer helpers gzipCompress, gzipDecompress and gunzip. The usual path is
 * to compress seeded data in memory, cut or change the stream where needed, and read it back
 * through a QBuffer that the compressor opens itself. Two tests exchange files with the installed
 * gzip tool instead and are skipped where it is absent. The unpack limit is shared state, so the
 * test that lowers it also puts it back.
 */
#include "tests/support/TestMain.h"

#include "service/Gzip.h"
#include "service/QtIOCompressor.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace {

QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// Line-structured text with varying numbers, so that it compresses like real files do.
QByteArray someText(int size, quint32 seed)
{
    QByteArray text;
    // The loop overshoots by less than one line, and a line is well under 100 characters, so the
    // text grows without a second allocation.
    text.reserve(size + 100);
    QRandomGenerator random(seed);
    while (text.size() < size) {
        text += "<ITEM name=\"Mullion" + QByteArray::number(random.bounded(100000)) + "\" x=\"" +
                QByteArray::number(random.bounded(5000.0), 'g', 9) + "\" width=\"" +
                QByteArray::number(random.bounded(40, 120)) + "\"/>\n";
    }
    text.truncate(size);
    return text;
}

// Compresses data through the device in writes of writeChunk bytes, or in a single write when it
// is 0. A failed open or write gives an empty array, which is also the result for empty data, so
// callers with non-empty data have to take empty as failure.
QByteArray compressWith(const QByteArray &data, QtIOCompressor::StreamFormat format,
                        int writeChunk = 0, int level = 6)
{
    QByteArray result;
    QBuffer buffer(&result);
    QtIOCompressor compressor(&buffer, level, 65500);
    compressor.setStreamFormat(format);
    if (!compressor.open(QIODevice::WriteOnly))
        return {};
    const qsizetype step = writeChunk > 0 ? writeChunk : qMax<qsizetype>(data.size(), 1);
    for (qsizetype at = 0; at < data.size(); at += step) {
        const QByteArray part = data.mid(at, step);
        if (compressor.write(part) != part.size())
            return {};
    }
    // Closing writes out the end of the stream, so it has to come before result is returned; the
    // destructor would do it only after the return statement.
    compressor.close();
    return result;
}

// Runs the program to its end and hands over its standard output. A program that can't be started
// or runs longer than 60 seconds gives false and leaves output untouched; a non-zero exit code
// gives false too, but with output filled.
bool runTool(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return false;
    *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// An underlying device that fails every read and write.
class BrokenDevice : public QIODevice
{
public:
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return fail(); }
    qint64 writeData(const char *, qint64) override { return fail(); }

private:
    qint64 fail()
    {
        setErrorString("disk gone");
        return -1;
    }
};

// QTest::ignoreMessage compares the whole warning, so these three texts must match the ones open()
// prints to the letter.
const char OnlyReadOrWrite[] = "QtIOCompressor::open: QtIOCompressor can only be opened in the "
                               "ReadOnly or WriteOnly modes";
const char AlreadyOpen[] = "QtIOCompressor::open: device already open";
const char WrongUnderlyingMode[] = "QtIOCompressor::open: underlying device must be open in one "
                                   "of the ReadOnly or WriteOnly modes";
const char Truncated[] = "Unexpected end of compressed data";
const char DecompressError[] = "Internal zlib error when decompressing: ";

} // namespace

// Lets QTest columns and QFETCH carry the enum. The macro specializes a Qt template, so it stands
// outside the unnamed namespace.
Q_DECLARE_METATYPE(QtIOCompressor::StreamFormat)

class QtIOCompressorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A writeChunk of 0 means one write, and for gzip it also selects gzipCompress instead of the
    // device. Read chunks range from 1 byte to 1 MB, both smaller and larger than the data.
    void roundTrip_data()
    {
        QTest::addColumn<QtIOCompressor::StreamFormat>("format");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("writeChunk");
        QTest::addColumn<int>("readChunk");
        QTest::addColumn<bool>("unbuffered");

        const auto gzip = QtIOCompressor::GzipFormat;
        const QByteArray random = randomBytes(200 * 1024, 1);
        const QByteArray text = someText(5 * 1024 * 1024, 2);
        QTest::newRow("gzip empty") << gzip << QByteArray() << 0 << 4096 << false;
        QTest::newRow("gzip short")
            << gzip << QByteArray("Storefront 4.5\n") << 0 << 4096 << false;
        QTest::newRow("gzip random") << gzip << random << 0 << 1024 * 1024 << false;
        QTest::newRow("gzip random written in pieces") << gzip << random << 17 << 1000 << true;
        QTest::newRow("gzip text by 17") << gzip << text << 0 << 17 << false;
        QTest::newRow("gzip text by 1 MB") << gzip << text << 0 << 1024 * 1024 << false;
        // Without QIODevice's own read buffer, the 17-byte requests reach the compressor directly,
        // more than 300000 of them for 5 MB.
        QTest::newRow("gzip text by 17 unbuffered") << gzip << text << 0 << 17 << true;
        QTest::newRow("zlib short")
            << QtIOCompressor::ZlibFormat << QByteArray("x") << 0 << 1 << false;
        QTest::newRow("zlib random")
            << QtIOCompressor::ZlibFormat << random << 0 << 70000 << false;
        QTest::newRow("raw short")
            << QtIOCompressor::RawZipFormat << QByteArray("abcabcabc") << 0 << 4 << false;
        QTest::newRow("raw random")
            << QtIOCompressor::RawZipFormat << random << 0 << 65500 << true;
    }
    void roundTrip()
    {
        QFETCH(QtIOCompressor::StreamFormat, format);
        QFETCH(QByteArray, data);
        QFETCH(int, writeChunk);
        QFETCH(int, readChunk);
        QFETCH(bool, unbuffered);

        QByteArray compressed = format == QtIOCompressor::GzipFormat && writeChunk == 0
                                    ? gzipCompress(data)
                                    : compressWith(data, format, writeChunk);
        // Empty input has to give no bytes at all, not even a header. For the other rows this also
        // catches the empty array compressWith returns on failure.
        QCOMPARE(compressed.isEmpty(), data.isEmpty());

        QBuffer buffer(&compressed);
        QtIOCompressor compressor(&buffer);
        compressor.setStreamFormat(format);
        QVERIFY(compressor.open(unbuffered ? QIODevice::ReadOnly | QIODevice::Unbuffered
                                           : QIODevice::ReadOnly));
        QByteArray back;
        // An empty part means either the end or an error. The loop doesn't tell them apart; the
        // size and error string compared below do.
        for (;;) {
            const QByteArray part = compressor.read(readChunk);
            QVERIFY(part.size() <= readChunk);
            if (part.isEmpty())
                break;
            back += part;
        }
        QCOMPARE(back.size(), data.size());
        QVERIFY(back == data);
        // A fresh QBuffer supplies the text Qt gives for a device without an error, so the test
        // doesn't depend on its wording.
        QCOMPARE(compressor.errorString(), QBuffer().errorString());

        // The whole-buffer helper must agree with the device on the same bytes, including the
        // empty input, which unpacks to nothing without failing.
        if (format == QtIOCompressor::GzipFormat) {
            QByteArray out;
            QString error;
            QVERIFY2(gzipDecompress(compressed, &out, &error), qPrintable(error));
            QVERIFY(out == data);
        }
    }

    void gzipToolReadsOurOutput()
    {
        if (QStandardPaths::findExecutable("gzip").isEmpty())
            QSKIP("gzip is not installed");
        const QByteArray data = someText(1024 * 1024, 3) + randomBytes(100000, 4);
        const QString path = QDir::temp().filePath("ours.gz");
        QVERIFY(writeFile(path, gzipCompress(data)));
        QByteArray output;
        // gzip -t only verifies the stream, including its checksum; zcat then replaces output with
        // the unpacked bytes to compare.
        QVERIFY(runTool("gzip", {"-t", path}, &output));
        QVERIFY(runTool("zcat", {path}, &output));
        QVERIFY(output == data);
    }

    void readsGzipToolOutput()
    {
        if (QStandardPaths::findExecutable("gzip").isEmpty())
            QSKIP("gzip is not installed");
        const QByteArray data = someText(1024 * 1024, 5);
        const QString path = QDir::temp().filePath("theirs.txt");
        QVERIFY(writeFile(path, data));
        QByteArray compressed;
        // -c sends the result to standard output and keeps the input file. Given a path, gzip
        // stores the file name in its header, so the deflate data starts later than in our own
        // streams and the reader has to skip the name.
        QVERIFY(runTool("gzip", {"-9", "-c", path}, &compressed));
        QByteArray out;
        QString error;
        QVERIFY2(gzipDecompress(compressed, &out, &error), qPrintable(error));
        QVERIFY(out == data);
    }

    void damagedStream_data()
    {
        QTest::addColumn<QByteArray>("compressed");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("exact");

        const QByteArray data = someText(300000, 6);
        const QByteArray good = gzipCompress(data);
        QVERIFY(good.size() > 1000);
        // No file name in our header: the deflate data starts at byte 10.
        QCOMPARE(good.at(3), '\0');

        // The fixed gzip header takes 10 bytes: 5 stop inside it, 10 leave it complete with no
        // deflate data behind it.
        QTest::newRow("cut in header") << good.left(5) << Truncated << true;
        QTest::newRow("cut after header") << good.left(10) << Truncated << true;
        QTest::newRow("cut in data") << good.left(good.size() / 2) << Truncated << true;
        // The trailer takes 8 bytes, four of checksum and four of length. Dropping 8 keeps the
        // deflate data complete, dropping 3 leaves five trailer bytes; both must still count as
        // cut.
        QTest::newRow("cut before trailer") << good.chopped(8) << Truncated << true;
        QTest::newRow("cut in trailer") << good.chopped(3) << Truncated << true;

        // Setting both block type bits of the first block gives the reserved type 3.
        QByteArray badBlock = good;
        // In a deflate block the lowest bit marks the last block and the next two hold the type.
        // For low bits 101, a last block of type 2, the result is 111.
        badBlock[10] = char(badBlock.at(10) | 0x06);
        QTest::newRow("bad block type") << badBlock << DecompressError << false;

        // Stored blocks at level 0: the byte flipped is plain data, only the check sees it.
        QByteArray stored = compressWith(data, QtIOCompressor::GzipFormat, 0, 0);
        // 10 header bytes and 5 bytes of stored block header come first, so index 1015 is byte
        // 1000 of the data.
        stored[10 + 5 + 1000] = char(stored.at(10 + 5 + 1000) ^ 0x20);
        QTest::newRow("flipped data byte") << stored << DecompressError << false;

        QByteArray badCrc = good;
        badCrc[good.size() - 8] = char(badCrc.at(good.size() - 8) ^ 0x01);
        QTest::newRow("flipped checksum") << badCrc << DecompressError << false;

        QTest::newRow("not gzip") << QByteArray("<Job jobid=\"J-1004\">plain text</Job>\n")
                                  << DecompressError << false;
    }
    void damagedStream()
    {
        QFETCH(QByteArray, compressed);
        QFETCH(QString, error);
        QFETCH(bool, exact);

        // Starting from a non-empty value shows that a failed call clears out, rather than leaving
        // old content or the part already unpacked.
        QByteArray out = "stale";
        QString message;
        QVERIFY(!gzipDecompress(compressed, &out, &message));
        QVERIFY(out.isEmpty());
        if (exact)
            QCOMPARE(message, error);
        else
            QVERIFY2(message.startsWith(error) && message.size() > error.size(),
                     qPrintable(message));
    }

    // Unpacking stops one byte past its limit, whatever the stream says of its size and
    // however it goes on: the bombs here are cut short or damaged after the limit, which an
    // unpacking to the end would report instead.
    void unpackLimit_data()
    {
        QTest::addColumn<QByteArray>("compressed");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("unpacked");

        constexpr int limit = 1024 * 1024;
        const QByteArray atLimit = someText(limit, 9);
        // The limit is inclusive: 1048576 bytes are still Whole, 1048577 are PastLimit.
        QTest::newRow("at the limit") << gzipCompress(atLimit) << int(Gunzip::Whole) << atLimit;
        QTest::newRow("one byte past")
            << gzipCompress(atLimit + 'x') << int(Gunzip::PastLimit) << QByteArray();
        // 64 MB of zeros pack into a very short stream. Half of it still unpacks to about 32 MB,
        // so the 1 MB limit is reached long before the cut.
        const QByteArray bomb = gzipCompress(QByteArray(64 * limit, '\0'));
        QTest::newRow("bomb cut short")
            << bomb.left(bomb.size() / 2) << int(Gunzip::PastLimit) << QByteArray();
        QByteArray badCrc = bomb;
        badCrc[bomb.size() - 8] = char(badCrc.at(bomb.size() - 8) ^ 0x01);
        QTest::newRow("bomb with a bad checksum")
            << badCrc << int(Gunzip::PastLimit) << QByteArray();
        // Its trailer says 100 bytes: a guess for the buffer, never a promise.
        QByteArray smallClaim = bomb;
        // The last four bytes hold the unpacked length, lowest byte first; 100, 0, 0, 0 reads as
        // 100 while the stream unpacks to 67108864 bytes.
        for (int i = 0; i < 4; ++i)
            smallClaim[smallClaim.size() - 4 + i] = char(i == 0 ? 100 : 0);
        QTest::newRow("bomb claiming to be small")
            << smallClaim << int(Gunzip::PastLimit) << QByteArray();
        // At most 524288 bytes can come out of this one, so the limit is never met and the cut has
        // to be reported as damage.
        const QByteArray cut = gzipCompress(someText(limit / 2, 10));
        QTest::newRow("cut short before the limit")
            << cut.left(cut.size() / 2) << int(Gunzip::Damaged) << QByteArray();
    }
    void unpackLimit()
    {
        QFETCH(QByteArray, compressed);
        QFETCH(int, result);
        QFETCH(QByteArray, unpacked);
        setGzipUnpackLimitForTests(1024 * 1024);
        QByteArray out = "stale";
        QString error;
        const Gunzip got = gunzip(compressed, &out, &error);
        QByteArray again;
        QString againError;
        const bool decompressed = gzipDecompress(compressed, &again, &againError);
        // 0 restores the default of 256 MB. This has to come before the first comparison: a
        // failing QCOMPARE returns at once and would leave the 1 MB limit to the tests that
        // follow.
        setGzipUnpackLimitForTests(0);
        QCOMPARE(gzipUnpackLimit(), qsizetype(256) * 1024 * 1024);
        QCOMPARE(int(got), result);
        QVERIFY(out == unpacked);
        if (got == Gunzip::PastLimit)
            QCOMPARE(error, QStringLiteral("unpacks to more than 1 MB"));
        else if (got == Gunzip::Damaged)
            QCOMPARE(error, QString(Truncated));
        QCOMPARE(decompressed, got == Gunzip::Whole);
        QCOMPARE(againError, error);
    }

    // Bytes decoded before the cut are handed out; the read after them reports the cut.
    void cutStreamFailsAfterItsBytes()
    {
        const QByteArray data = someText(400000, 7);
        // Takes off the length field only, so the deflate data is complete and can be decoded in
        // full before the missing bytes are noticed.
        QByteArray compressed = gzipCompress(data).chopped(4);
        QBuffer buffer(&compressed);
        QtIOCompressor compressor(&buffer);
        compressor.setStreamFormat(QtIOCompressor::GzipFormat);
        // Unbuffered, so that the results of read() come straight from the compressor and not from
        // QIODevice's read-ahead.
        QVERIFY(compressor.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        // The 100 extra bytes make the first read ask beyond the end of the data, so it meets the
        // cut and still has to return 400000 rather than -1.
        QByteArray back(data.size() + 100, Qt::Uninitialized);
        QCOMPARE(compressor.read(back.data(), back.size()), qint64(data.size()));
        QVERIFY(back.left(data.size()) == data);
        QCOMPARE(compressor.read(back.data(), back.size()), qint64(-1));
        QCOMPARE(compressor.errorString(), QString(Truncated));
        // The error lasts: a further read must not turn into an ordinary end of data.
        QCOMPARE(compressor.read(back.data(), back.size()), qint64(-1));
    }

    void trailingBytesIgnored_data()
    {
        QTest::addColumn<QByteArray>("trailer");
        QTest::newRow("text") << QByteArray("trailing garbage\n");
        // The gzip format allows several members in a row, and the gzip tool unpacks them all.
        // Here reading stops after the first.
        QTest::newRow("second member") << gzipCompress("second member");
        QTest::newRow("zeros") << QByteArray(70000, '\0');
    }
    void trailingBytesIgnored()
    {
        QFETCH(QByteArray, trailer);
        const QByteArray data = someText(100000, 8);
        QByteArray compressed = gzipCompress(data) + trailer;

        QByteArray out;
        QString error;
        QVERIFY2(gzipDecompress(compressed, &out, &error), qPrintable(error));
        QVERIFY(out == data);

        QBuffer buffer(&compressed);
        QtIOCompressor compressor(&buffer);
        compressor.setStreamFormat(QtIOCompressor::GzipFormat);
        QVERIFY(compressor.open(QIODevice::ReadOnly));
        QVERIFY(compressor.readAll() == data);
        char c;
        QCOMPARE(compressor.read(&c, 1), qint64(0));
    }

    void openRefused_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("underlyingMode");
        QTest::addColumn<bool>("openFirst");
        QTest::addColumn<QString>("warning");

        QTest::newRow("read-write")
            << int(QIODevice::ReadWrite) << int(QIODevice::NotOpen) << false << OnlyReadOrWrite;
        QTest::newRow("append") << int(QIODevice::WriteOnly | QIODevice::Append)
                                << int(QIODevice::NotOpen) << false << OnlyReadOrWrite;
        QTest::newRow("second open")
            << int(QIODevice::ReadOnly) << int(QIODevice::NotOpen) << true << AlreadyOpen;
        QTest::newRow("read over write-only")
            << int(QIODevice::ReadOnly) << int(QIODevice::WriteOnly) << false
            << WrongUnderlyingMode;
        QTest::newRow("write over read-only")
            << int(QIODevice::WriteOnly) << int(QIODevice::ReadOnly) << false
            << WrongUnderlyingMode;
    }
    void openRefused()
    {
        QFETCH(int, mode);
        QFETCH(int, underlyingMode);
        QFETCH(bool, openFirst);
        QFETCH(QString, warning);

        QByteArray bytes = gzipCompress("abc");
        QBuffer buffer(&bytes);
        if (underlyingMode != QIODevice::NotOpen)
            QVERIFY(buffer.open(QIODevice::OpenMode(underlyingMode)));
        QtIOCompressor compressor(&buffer);
        compressor.setStreamFormat(QtIOCompressor::GzipFormat);
        if (openFirst)
            QVERIFY(compressor.open(QIODevice::ReadOnly));

        // Has to precede the call. It also makes the test fail if the warning is not printed.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        QVERIFY(!compressor.open(QIODevice::OpenMode(mode)));
        QCOMPARE(compressor.errorString(), QBuffer().errorString());
        QCOMPARE(compressor.isOpen(), openFirst);
        // QBuffer adds Unbuffered itself.
        const QIODevice::OpenMode expected =
            openFirst ? QIODevice::ReadOnly : QIODevice::OpenMode(underlyingMode);
        // A refused open leaves the buffer as it found it: closed, open in the mode given by the
        // row, or open for reading by the earlier successful call, which can then still deliver
        // "abc".
        QCOMPARE(buffer.openMode() & ~QIODevice::Unbuffered, expected);
        if (openFirst)
            QCOMPARE(compressor.readAll(), QByteArray("abc"));
    }

    void deviceFailures()
    {
        BrokenDevice broken;
        QVERIFY(broken.open(QIODevice::ReadWrite));

        QtIOCompressor reader(&broken);
        QVERIFY(reader.open(QIODevice::ReadOnly));
        char c;
        QCOMPARE(reader.read(&c, 1), qint64(-1));
        QCOMPARE(reader.errorString(),
                 QString("Error reading data from underlying device: disk gone"));

        // Enough incompressible data to fill the buffer, so that a write is attempted.
        QtIOCompressor writer(&broken);
        QVERIFY(writer.open(QIODevice::WriteOnly));
        QCOMPARE(writer.write(randomBytes(200000, 9)), qint64(-1));
        QCOMPARE(writer.errorString(), QString("Error writing to underlying device: disk gone"));
        QCOMPARE(writer.write("more"), qint64(-1));

        // The directory doesn't exist, so the file can't be opened. The reason comes from the
        // system, hence the check for the prefix and for some text after it.
        QFile missing(QDir::temp().filePath("no/such/file.gz"));
        QtIOCompressor opener(&missing);
        QVERIFY(!opener.open(QIODevice::ReadOnly));
        QVERIFY2(opener.errorString().startsWith("Error opening underlying device: ") &&
                     opener.errorString() != "Error opening underlying device: ",
                 qPrintable(opener.errorString()));
    }

    void nothingWrittenReachesNothing_data()
    {
        QTest::addColumn<QtIOCompressor::StreamFormat>("format");
        QTest::addColumn<bool>("underlyingOpen");
        QTest::newRow("gzip") << QtIOCompressor::GzipFormat << false;
        QTest::newRow("gzip, device open") << QtIOCompressor::GzipFormat << true;
        QTest::newRow("zlib") << QtIOCompressor::ZlibFormat << false;
        QTest::newRow("raw") << QtIOCompressor::RawZipFormat << false;
    }
    void nothingWrittenReachesNothing()
    {
        QFETCH(QtIOCompressor::StreamFormat, format);
        QFETCH(bool, underlyingOpen);

        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (underlyingOpen)
            QVERIFY(buffer.open(QIODevice::WriteOnly));
        {
            QtIOCompressor compressor(&buffer);
            compressor.setStreamFormat(format);
            QVERIFY(compressor.open(QIODevice::WriteOnly));
            QVERIFY(buffer.isOpen());
            QCOMPARE(compressor.write(QByteArray()), qint64(0));
            compressor.close();
            QVERIFY(bytes.isEmpty());
            // Closed only by the one that opened it.
            QCOMPARE(buffer.isOpen(), underlyingOpen);

            // Reopening starts a fresh stream; destruction finishes it.
            QVERIFY(compressor.open(QIODevice::WriteOnly));
            // The scope ends without a close(), so the four bytes can only be read back below if
            // the destructor finishes the stream while buffer still exists, which the order of
            // declaration ensures.
            QCOMPARE(compressor.write("tiny"), qint64(4));
        }
        QVERIFY(!bytes.isEmpty());
        QBuffer reread(&bytes);
        QtIOCompressor reader(&reread);
        reader.setStreamFormat(format);
        QVERIFY(reader.open(QIODevice::ReadOnly));
        QCOMPARE(reader.readAll(), QByteArray("tiny"));
    }

    void bytesAvailableOnlySignals()
    {
        const QByteArray data = someText(500000, 10);
        QByteArray compressed = gzipCompress(data);
        QBuffer buffer(&compressed);
        QtIOCompressor compressor(&buffer);
        compressor.setStreamFormat(QtIOCompressor::GzipFormat);
        QCOMPARE(compressor.bytesAvailable(), qint64(0));
        QVERIFY(compressor.open(QIODevice::ReadOnly));
        // 1 says that there is something to read, not how much: 500000 bytes are waiting here,
        // 499000 at the next check.
        QCOMPARE(compressor.bytesAvailable(), qint64(1));
        QCOMPARE(compressor.read(1000).size(), 1000);
        QCOMPARE(compressor.bytesAvailable(), qint64(1));
        QCOMPARE(compressor.readAll().size(), data.size() - 1000);
        QCOMPARE(compressor.bytesAvailable(), qint64(0));
        compressor.close();

        QByteArray nothing;
        QBuffer empty(&nothing);
        QtIOCompressor emptyReader(&empty);
        QVERIFY(emptyReader.open(QIODevice::ReadOnly));
        QCOMPARE(emptyReader.bytesAvailable(), qint64(0));

        QByteArray sink;
        QBuffer out(&sink);
        QtIOCompressor writer(&out);
        QVERIFY(writer.open(QIODevice::WriteOnly));
        QCOMPARE(writer.bytesAvailable(), qint64(0));
    }
};

FRAMOR_TEST_MAIN(QtIOCompressorTest)
#include "tst_qtiocompressor.moc"
