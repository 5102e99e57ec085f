/*
 * Checks the conversions between millimetres and imperial lengths, in both directions. Millimetres
 * are first split into whole inches and 32nds, then written as text with a reduced fraction; the
 * reader turns such text, feet included, back into millimetres and reports whether it could. The
 * tests take each conversion alone from tables, then chain writer and reader over ranges of
 * lengths to bound the error of a round trip. The writer drops the sign, so the round trip
 * compares with the absolute length.
 */
#include "tests/support/TestMain.h"

#include "scene/LengthText.h"

#include <cmath>

class LengthTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void inches32_data()
    {
        QTest::addColumn<double>("mm");
        QTest::addColumn<int>("inches");
        QTest::addColumn<int>("thirtySeconds");
        // 100 mm is 125.98 thirty-seconds, which rounds to 126, that is 3 * 32 + 30.
        QTest::newRow("100") << 100.0 << 3 << 30;
        // 25.39 mm is 31.99 thirty-seconds. Rounding must come before the split into inches, or
        // the result would be 0 inches and 32/32.
        QTest::newRow("just under an inch carries") << 25.39 << 1 << 0;
        QTest::newRow("zero") << 0.0 << 0 << 0;
        QTest::newRow("3 inches exactly") << 76.2 << 3 << 0;
        QTest::newRow("2 inches exactly") << 50.8 << 2 << 0;
        QTest::newRow("a foot") << 304.8 << 12 << 0;
        QTest::newRow("half inch") << 12.7 << 0 << 16;
        // Half a 32nd of an inch is 0.396875 mm, so this row and the next lie on either side of
        // the rounding point.
        QTest::newRow("below half a 32nd") << 0.39 << 0 << 0;
        QTest::newRow("above half a 32nd") << 0.4 << 0 << 1;
        // Both parts carry the sign, so inches * 32 + thirtySeconds still gives the whole: -96 -
        // 30 = -126.
        QTest::newRow("-100") << -100.0 << -3 << -30;
        QTest::newRow("just above -1 inch carries") << -25.39 << -1 << 0;
    }
    void inches32()
    {
        QFETCH(double, mm);
        QFETCH(int, inches);
        QFETCH(int, thirtySeconds);
        // No row expects -99, so an output that is left unwritten fails the comparison.
        int gotInches = -99;
        int gotThirtySeconds = -99;
        mmToInches32(mm, gotInches, gotThirtySeconds);
        QCOMPARE(gotInches, inches);
        QCOMPARE(gotThirtySeconds, thirtySeconds);
    }

    void imperialText_data()
    {
        QTest::addColumn<double>("mm");
        QTest::addColumn<int>("denominator");
        QTest::addColumn<QString>("text");
        QTest::newRow("3 1/2") << 88.9 << 32 << "3 1/2\"";
        // Without whole inches the text keeps the space that would separate them from the
        // fraction.
        QTest::newRow("under an inch") << 12.7 << 32 << " 1/2\"";
        // Nothing is still a length where one is due: never the inch mark alone.
        QTest::newRow("zero") << 0.0 << 32 << "0\"";
        QTest::newRow("minus zero") << -0.0 << 32 << "0\"";
        QTest::newRow("negative") << -25.4 << 32 << "1\"";
        // 30/32 is reduced to 15/16.
        QTest::newRow("100") << 100.0 << 32 << "3 15/16\"";
        QTest::newRow("1 1/2") << 38.1 << 32 << "1 1/2\"";
        // The writer never turns inches into feet in these rows, although the reader accepts feet.
        QTest::newRow("a foot in inches") << 304.8 << 32 << "12\"";
        QTest::newRow("5 feet in inches") << 1524.0 << 32 << "60\"";
        QTest::newRow("1/32") << 0.79375 << 32 << " 1/32\"";
        QTest::newRow("31/32") << 24.60625 << 32 << " 31/32\"";
        QTest::newRow("rounds down below 1/64") << 0.39 << 32 << "0\"";
        QTest::newRow("rounds down below -1/64") << -0.39 << 32 << "0\"";
        QTest::newRow("rounds up above 1/64") << 0.4 << 32 << " 1/32\"";
        QTest::newRow("rounds up into the inch") << 25.39 << 32 << "1\"";
        QTest::newRow("63 1/2") << 1612.9 << 32 << "63 1/2\"";
        QTest::newRow("16ths: 3 1/2") << 88.9 << 16 << "3 1/2\"";
        QTest::newRow("16ths: 100") << 100.0 << 16 << "3 15/16\"";
        QTest::newRow("16ths: 1/16") << 1.5875 << 16 << " 1/16\"";
        // With 16ths the length is still rounded to a 32nd first, then an odd 32nd is cut: 23/32
        // becomes 22/32, or 11/16. Rounding up would give 3/4.
        QTest::newRow("16ths: 23/32 cut to 11/16") << 18.25625 << 16 << " 11/16\"";
        QTest::newRow("16ths: 1/32 cut to zero") << 0.79375 << 16 << "0\"";
    }
    void imperialText()
    {
        QFETCH(double, mm);
        QFETCH(int, denominator);
        QFETCH(QString, text);
        QCOMPARE(mmToImperialText(mm, denominator), text);
    }

    void readImperial_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("mm");
        QTest::addColumn<bool>("ok");
        // One foot and 3 1/2 inches make 15.5 inches, and 15.5 * 25.4 = 393.7.
        QTest::newRow("feet inches fraction") << "1' 3 1/2\"" << 393.7 << true;
        QTest::newRow("a foot") << "1'" << 304.8 << true;
        QTest::newRow("24 feet") << "24'" << 7315.2 << true;
        QTest::newRow("inches") << "3\"" << 76.2 << true;
        // A fraction marks the number as inches by itself; a whole number such as \"3\" needs a
        // unit and is refused below.
        QTest::newRow("fraction without mark") << "3 1/2" << 88.9 << true;
        QTest::newRow("fraction only") << " 1/2\"" << 12.7 << true;
        QTest::newRow("feet and inches, no space") << "2'6\"" << 762.0 << true;
        QTest::newRow("extra white space") << "  1'   3  1/2\"  " << 393.7 << true;
        // An inch mark alone and blank text read as a valid zero, unlike malformed text, which
        // gives 0 with ok false.
        QTest::newRow("inch mark alone") << "\"" << 0.0 << true;
        QTest::newRow("zero inches") << "0\"" << 0.0 << true;
        QTest::newRow("empty") << "" << 0.0 << true;
        QTest::newRow("blank") << "   " << 0.0 << true;
        QTest::newRow("no unit") << "3" << 0.0 << false;
        QTest::newRow("decimal inches") << "12.5\"" << 0.0 << false;
        QTest::newRow("decimal feet") << "1.5'" << 0.0 << false;
        QTest::newRow("dash before fraction") << "3-1/2\"" << 0.0 << false;
        QTest::newRow("letters") << "abc" << 0.0 << false;
        QTest::newRow("zero denominator") << "3 1/0\"" << 0.0 << false;
        QTest::newRow("empty denominator") << "1/\"" << 0.0 << false;
        QTest::newRow("text after the mark") << "3 1/2\" x" << 0.0 << false;
        QTest::newRow("text after inches") << "3\"4" << 0.0 << false;
        QTest::newRow("inches twice") << "3 4\"" << 0.0 << false;
        QTest::newRow("feet twice") << "1' 2'" << 0.0 << false;
        QTest::newRow("number after feet without mark") << "1' 3" << 0.0 << false;
        QTest::newRow("negative") << "-3\"" << 0.0 << false;
        QTest::newRow("too large") << "99999999999\"" << 0.0 << false;
    }
    void readImperial()
    {
        QFETCH(QString, text);
        QFETCH(double, mm);
        QFETCH(bool, ok);
        // Starting from the opposite of the expected flag makes the test fail if the reader does
        // not set it.
        bool gotOk = !ok;
        const double got = imperialTextToMm(text, &gotOk);
        QCOMPARE(gotOk, ok);
        QVERIFY2(std::fabs(got - mm) < 1e-9, qPrintable(QString::number(got, 'g', 17)));
        // The flag is optional, and leaving it out must not change the result.
        QCOMPARE(imperialTextToMm(text), got);
    }

    // This comparison has no tolerance on purpose of the rule below: a result short by one
    // rounding error would pass readImperial() but fail here.
    void stockHoldsItsLength()
    {
        // A 24' bar must take a piece cut to 24' in millimetres.
        QVERIFY(imperialTextToMm("24'") >= 7315.2);
    }

    void readsBackWhatItWrites_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("step");
        // The steps are not multiples of a 32nd (0.79375 mm), so the samples fall at varying
        // distances from the marks.
        QTest::newRow("under an inch") << 0.0 << 25.4 << 0.013;
        QTest::newRow("up to 3 m") << 0.0 << 3000.0 << 0.37;
        QTest::newRow("negative") << -500.0 << 0.0 << 0.71;
        QTest::newRow("long bars") << 6000.0 << 8000.0 << 3.3;
    }
    void readsBackWhatItWrites()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, step);
        // Rounding to the nearest 32nd can move a length by at most half of one, 25.4 / 64 =
        // 0.396875 mm.
        const double halfThirtySecond = 25.4 / 64;
        for (double mm = from; mm <= to; mm += step) {
            const QString text = mmToImperialText(mm, 32);
            bool ok = false;
            const double back = imperialTextToMm(text, &ok);
            QVERIFY2(ok, qPrintable(text));
            // The added 1e-9 absorbs floating-point error for lengths that lie almost halfway
            // between two marks.
            QVERIFY2(std::fabs(back - std::fabs(mm)) <= halfThirtySecond + 1e-9,
                     qPrintable(QString("%1 -> %2 -> %3").arg(mm).arg(text).arg(back)));
        }
    }

    void thirtySecondsAsMm_data()
    {
        QTest::addColumn<int>("thirtySeconds");
        QTest::addColumn<QString>("text");
        // A negative count gives a fixed word instead of a number.
        QTest::newRow("negative") << -1 << "Neg";
        QTest::newRow("an inch") << 32 << "25.4";
        // 1/32 inch is 0.79375 mm, shown with one decimal as 0.8; a zero keeps its decimal too.
        QTest::newRow("one") << 1 << "0.8";
        QTest::newRow("zero") << 0 << "0.0";
        QTest::newRow("three") << 3 << "2.4";
        QTest::newRow("an inch and a half") << 48 << "38.1";
    }
    void thirtySecondsAsMm()
    {
        QFETCH(int, thirtySeconds);
        QFETCH(QString, text);
        QCOMPARE(thirtySecondsToMmText(thirtySeconds), text);
    }
};

FRAMOR_TEST_MAIN(LengthTextTest)
#include "tst_lengthtext.moc"
