#include "service/JobEncoder.h"
#include "service/RecoveryFiles.h"
#include "core/PrivateFiles.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTest>

// The base file as written and read again: what a restore learns of the server copies.
class RecoveryFilesUnitTest : public QObject
{
    Q_OBJECT

    static bool writeBase(const QByteArray &text)
    {
        QFile file(RecoveryFiles::basePath(QStringLiteral("7101")));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("baseKnown");
        QTest::newRow("own copies") << false << true;
        QTest::newRow("with a damaged upload") << true << true;
        QTest::newRow("its own base not known") << true << false;
    }

    void roundTrip()
    {
        QFETCH(bool, damaged);
        QFETCH(bool, baseKnown);
        KnownCopies copies;
        copies.own = {JobEncoder::hash("loaded"), JobEncoder::hash("sent")};
        if (damaged)
            copies.damaged = {JobEncoder::hash("stored damaged")};
        copies.baseKnown = baseKnown;
        const QString jobId = QStringLiteral("7101");
        const RecoveryFiles::Written written =
            RecoveryFiles::write(RecoveryFiles::textPath(jobId), "<Framor/>",
                                 RecoveryFiles::basePath(jobId), RecoveryFiles::baseText(copies));
        QVERIFY(written.text && written.base);
        const KnownCopies read = RecoveryFiles::readBase(jobId);
        QCOMPARE(read.own, copies.own);
        QCOMPARE(read.damaged, copies.damaged);
        QCOMPARE(read.baseKnown, baseKnown);
    }

    void linesThatNameNoCopy_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray hex = JobEncoder::hash("loaded").toHex();
        QTest::newRow("a hash cut short") << hex.left(63) + '\n';
        QTest::newRow("a hash run on") << hex + "0\n";
        QTest::newRow("not hex") << QByteArray(64, 'z') + '\n';
        QTest::newRow("only a damaged copy") << "damaged " + hex + '\n';
    }

    // None of them is a copy the edits may have started from.
    void linesThatNameNoCopy()
    {
        QFETCH(QByteArray, text);
        QVERIFY(writeBase(text));
        const KnownCopies read = RecoveryFiles::readBase(QStringLiteral("7101"));
        QVERIFY(read.own.isEmpty());
        QVERIFY(!read.baseKnown);
    }
};

FRAMOR_TEST_MAIN(RecoveryFilesUnitTest)
#include "tst_recoveryfiles.moc"
