#include "service/Gzip.h"
#include "service/GzipWriter.h"
#include "service/JobEncoder.h"
#include "service/JobWriter.h"
#include "tests/support/TestMain.h"

#include <QCryptographicHash>

#include <memory>

// What the save sends, made piece by piece on the encoder's threads: the very bytes, hashes and
// gzip stream that the whole text gives in one go.
class JobEncoderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsWhole_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QString big;
        for (int i = 0; i < 20000; ++i)
            big += QStringLiteral("<Item>VMullion%1</Item>\n").arg(i * 7919 % 100003);
        QTest::newRow("one piece") << QStringList{big};
        QStringList lines = big.split(u'\n');
        for (QString &line : lines)
            line += u'\n';
        lines.last().chop(1);
        QTest::newRow("a piece a line") << lines;
        // Each piece converted alone: a reference per character beyond Latin-1, pairs whole.
        QTest::newRow("beyond Latin-1")
            << QStringList{QStringLiteral("<a>Caf\u00e9 "), QStringLiteral("\u20ac 12</a>"),
                           QString(), QStringLiteral("<b>\U0001F600 \u00ff</b>")};
        QTest::newRow("nothing") << QStringList{};
    }

    void sameAsWhole()
    {
        QFETCH(QStringList, pieces);
        JobEncoder encoder;
        for (const QString &piece : std::as_const(pieces))
            encoder.add(piece);
        const QByteArray whole = JobWriter::toBytes(pieces.join(QString()));
        QCOMPARE(encoder.text(), whole);
        QCOMPARE(encoder.textHash(), JobEncoder::hash(whole));
        QCOMPARE(encoder.textHash(),
                 QCryptographicHash::hash(whole, QCryptographicHash::Blake2b_256));
        const QByteArray gzip = encoder.gzip();
        QCOMPARE(gzip, gzipCompress(whole));
        QCOMPARE(encoder.gzipHash(), JobEncoder::hash(gzip));
        QByteArray back;
        QString error;
        QVERIFY(gzipDecompress(gzip, &back, &error) || whole.isEmpty());
        QCOMPARE(back, whole);
    }

    // However the data is cut, deflate without flushing gives the same stream.
    void gzipInPieces_data()
    {
        QTest::addColumn<int>("pieceSize");
        QTest::newRow("1 byte") << 1;
        QTest::newRow("1000 bytes") << 1000;
        QTest::newRow("the buffer's size") << GzipWriter::bufferSize;
        QTest::newRow("more than the buffer") << 3 * GzipWriter::bufferSize + 17;
    }

    void gzipInPieces()
    {
        QFETCH(int, pieceSize);
        QByteArray data;
        for (int i = 0; i < 30000; ++i)
            data += QByteArray::number(i * 2654435761u % 1000003) + (i % 7 ? " " : "\n");
        GzipWriter writer;
        for (qsizetype at = 0; at < data.size(); at += pieceSize)
            QVERIFY(writer.write(data.mid(at, pieceSize)));
        QCOMPARE(writer.finish(), gzipCompress(data));
    }

    // Left without being asked, the encoder still ends its threads.
    void droppedUnasked()
    {
        auto encoder = std::make_unique<JobEncoder>();
        encoder->add(QStringLiteral("<Framor/>"));
        encoder.reset();
        JobEncoder asked;
        asked.add(QStringLiteral("<Framor/>"));
        QCOMPARE(asked.text(), QByteArray("<Framor/>"));
        // Once the text is taken, what comes later is not part of it.
        asked.add(QStringLiteral("more"));
        QCOMPARE(asked.text(), QByteArray("<Framor/>"));
        QCOMPARE(asked.gzip(), gzipCompress("<Framor/>"));
    }
};

FRAMOR_TEST_MAIN(JobEncoderTest)
#include "tst_jobencoder.moc"
