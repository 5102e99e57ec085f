/*
 * Checks what RecoveryFiles::readBase gets back from a base file, which lists hashes of known
 * copies and opens with the hash of the recovery text it belongs to. One test lets
 * RecoveryFiles::write make the file and compares the copies read back; the others write it by
 * hand, with a first line or a copy line that must not count. The tests share the path for job
 * 7101, and writeBase replaces what is there.
 */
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

    // The recovery text the base files below go with.
    static QByteArray recoveryText() { return QByteArrayLiteral("<Framor/>"); }
    // Five characters of "text ", 64 hex digits and the newline make 70; the cuts and lengths in
    // the tests below rest on this.
    static QByteArray textLine()
    {
        return "text " + JobEncoder::hash(recoveryText()).toHex() + '\n';
    }

    static bool writeBase(const QByteArray &text)
    {
        QFile file(RecoveryFiles::basePath(QStringLiteral("7101")));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("uncertain");
        QTest::addColumn<bool>("baseKnown");
        QTest::newRow("own copies") << false << false << true;
        QTest::newRow("with a damaged upload") << true << false << true;
        QTest::newRow("with a copy of unknown sender") << false << true << true;
        // own holds two hashes in this row too, so baseKnown has to survive in the file and can't
        // be derived from own being non-empty.
        QTest::newRow("its own base not known") << true << true << false;
    }

    void roundTrip()
    {
        QFETCH(bool, damaged);
        QFETCH(bool, uncertain);
        QFETCH(bool, baseKnown);
        KnownCopies copies;
        copies.own = {JobEncoder::hash("loaded"), JobEncoder::hash("sent")};
        if (damaged)
            copies.damaged = {JobEncoder::hash("stored damaged")};
        if (uncertain)
            copies.uncertain = {JobEncoder::hash("found after a lost reply")};
        copies.baseKnown = baseKnown;
        const QString jobId = QStringLiteral("7101");
        const RecoveryFiles::Written written =
            RecoveryFiles::write(RecoveryFiles::textPath(jobId), recoveryText(),
                                 RecoveryFiles::basePath(jobId), copies);
        QVERIFY(written.text && written.base);
        QCOMPARE(written.textHash, JobEncoder::hash(recoveryText()));
        const KnownCopies read = RecoveryFiles::readBase(jobId, written.textHash);
        QCOMPARE(read.own, copies.own);
        QCOMPARE(read.damaged, copies.damaged);
        QCOMPARE(read.uncertain, copies.uncertain);
        QCOMPARE(read.baseKnown, baseKnown);
    }

    void baseOfAnotherText_data()
    {
        QTest::addColumn<QByteArray>("firstLine");
        QTest::newRow("another text") << "text " + JobEncoder::hash("older edits").toHex() + '\n';
        QTest::newRow("no text named") << QByteArray();
        // left(68) keeps "text " and 63 digits, one short of a hash.
        QTest::newRow("a text hash cut short") << textLine().left(68) + '\n';
    }

    // A base that does not name the recovery text beside it may name copies that text does not
    // hold: nothing of it is trusted.
    void baseOfAnotherText()
    {
        QFETCH(QByteArray, firstLine);
        const QByteArray own = JobEncoder::hash("loaded").toHex();
        // Both copy lines are well formed, so only the start of the file can be the reason that
        // nothing is taken from them.
        QVERIFY(writeBase(firstLine + own + "\ndamaged " + JobEncoder::hash("x").toHex() + '\n'));
        const KnownCopies read =
            RecoveryFiles::readBase(QStringLiteral("7101"), JobEncoder::hash(recoveryText()));
        QVERIFY(read.own.isEmpty());
        QVERIFY(read.damaged.isEmpty());
        QVERIFY(!read.baseKnown);
        // The same file, read for the text it names, is trusted.
        if (!firstLine.isEmpty() && firstLine.size() == textLine().size()) {
            // Only "another text" gets here: its line has the full 70 characters, the others 0 and
            // 69. Reading with the hash it names shows that the mismatch alone caused the refusal.
            const QByteArray named = QByteArray::fromHex(firstLine.mid(5).trimmed());
            QVERIFY(RecoveryFiles::readBase(QStringLiteral("7101"), named).baseKnown);
        }
    }

    void linesThatNameNoCopy_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray hex = JobEncoder::hash("loaded").toHex();
        // 63 digits, 65 digits, then 64 characters that aren't hex: length and content both have
        // to be right.
        QTest::newRow("a hash cut short") << hex.left(63) + '\n';
        QTest::newRow("a hash run on") << hex + "0\n";
        QTest::newRow("not hex") << QByteArray(64, 'z') + '\n';
        QTest::newRow("only a damaged copy") << "damaged " + hex + '\n';
    }

    // None of them is a copy the edits may have started from.
    void linesThatNameNoCopy()
    {
        QFETCH(QByteArray, text);
        // The first line names the right text, so the outcome depends on the line under test
        // alone.
        QVERIFY(writeBase(textLine() + text));
        const KnownCopies read =
            RecoveryFiles::readBase(QStringLiteral("7101"), JobEncoder::hash(recoveryText()));
        QVERIFY(read.own.isEmpty());
        QVERIFY(!read.baseKnown);
    }
};

FRAMOR_TEST_MAIN(RecoveryFilesUnitTest)
#include "tst_recoveryfiles.moc"
