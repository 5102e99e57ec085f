#include "tests/support/TestMain.h"

#include "core/NumberFormat.h"

#include <QRandomGenerator>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The pattern tells apart what a comparison of doubles does not: 0.0 and -0.0 compare equal, and
// QCOMPARE on doubles accepts near neighbours. memcpy reads it without breaking the aliasing
// rules, as a pointer cast would.
quint64 bitsOf(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

class NumberFormatTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Run again by CTest under a German locale: that run must really have it.
        const QByteArray expected = qgetenv("FRAMOR_EXPECT_LOCALE");
        // Without the variable there is nothing to check, and the run goes on under whatever
        // locale it has.
        if (expected.isEmpty())
            return;
        // A null second argument only asks for the current setting and changes nothing.
        const char *numeric = std::setlocale(LC_NUMERIC, nullptr);
        QVERIFY2(numeric && QByteArray(numeric) == expected,
                 qPrintable(QString("LC_NUMERIC is %1, not %2")
                                .arg(numeric ? numeric : "unset", expected.constData())));
        char probe[16];
        // The locale's name alone does not prove that the decimal point changed, so a real
        // conversion is tried as well.
        std::snprintf(probe, sizeof probe, "%g", 0.5);
        QCOMPARE(QByteArray(probe), QByteArray("0,5"));
    }

    void shortestReadsBack_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("0.1") << 0.1;
        QTest::newRow("1/3") << 1.0 / 3.0;
        QTest::newRow("304.8") << 304.8;
        // The next double towards zero. A formatter that stopped at 15 digits would write this one
        // as 304.8 too, and reading it back would give the wrong number.
        QTest::newRow("below 304.8") << std::nextafter(304.8, 0.0);
        QTest::newRow("1e-9") << 1e-9;
        QTest::newRow("-2.5") << -2.5;
        QTest::newRow("1e21") << 1e21;
        // Computed instead of written as a literal, so the value is whatever the multiplication
        // rounds to.
        QTest::newRow("1190.625") << 1500 * 0.79375;
    }
    void shortestReadsBack()
    {
        QFETCH(double, value);
        const QString text = formatShortest(value);
        QVERIFY(!text.contains(QLatin1Char(',')));
        bool ok = false;
        const double back = text.toDouble(&ok);
        QVERIFY2(ok, qPrintable(text));
        // Bytes are compared because the fuzzy QCOMPARE for doubles would let a neighbour of the
        // value pass.
        QCOMPARE(memcmp(&back, &value, sizeof value), 0);
    }

    // Whole numbers get neither a decimal point nor an exponent, and fractions no trailing zeros.
    void shortestForms_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("100") << 100.0 << "100";
        QTest::newRow("0.1") << 0.1 << "0.1";
        QTest::newRow("-2.5") << -2.5 << "-2.5";
        QTest::newRow("304.8") << 304.8 << "304.8";
        QTest::newRow("1190.625") << 1190.625 << "1190.625";
        QTest::newRow("0") << 0.0 << "0";
    }
    void shortestForms()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatShortest(value), text);
    }

    void generalIsPercentG_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.5") << 0.5 << "0.5";
        QTest::newRow("1234567") << 1234567.0 << "1.23457e+06";
        // An exact tie at six digits: 1.234565 lies halfway between 1.23456 and 1.23457, and the
        // even last digit wins.
        QTest::newRow("1234565") << 1234565.0 << "1.23456e+06";
        // Still plain, because the exponent 5 is below the precision of 6; the half is lost with
        // the seventh digit.
        QTest::newRow("100000.5") << 100000.5 << "100000";
        QTest::newRow("2.5e-05") << 2.5e-05 << "2.5e-05";
        // 500.0625 is held exactly in binary, so this is a tie as well and goes to the even
        // 500.062.
        QTest::newRow("500.0625") << 500.0625 << "500.062";
        QTest::newRow("2000") << 2000.0 << "2000";
        QTest::newRow("50.8") << 50.8 << "50.8";
    }
    void generalIsPercentG()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatGeneral(value), text);
    }

    void fixed_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("-2.25") << -2.25 << 12 << "-2.250000000000";
        // printf's "%.12f" would keep the sign and write "-0.000000000000"; a zero must come out
        // without it.
        QTest::newRow("-0.0") << -0.0 << 12 << "0.000000000000";
        // Rounds to zero at 12 decimals. The sign has to follow the rounded digits, not the value,
        // which is below zero.
        QTest::newRow("tiny negative") << -1e-15 << 12 << "0.000000000000";
        QTest::newRow("1.5") << 1.5 << 12 << "1.500000000000";
        QTest::newRow("100 mm") << 100.0 << 5 << "100.00000";
        QTest::newRow("12.3456789") << 12.3456789 << 5 << "12.34568";
    }
    void fixed()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(formatFixed(value, decimals), text);
    }

    // Report figures: "%g"'s digits while it writes none in exponent form, whole otherwise.
    void significantNeverExponent_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("6705.6") << 6705.6 << "6705.6";
        QTest::newRow("7315.2") << 7315.2 << "7315.2";
        QTest::newRow("16.84534") << 16.84534 << "16.8453";
        QTest::newRow("0") << 0.0 << "0";
        QTest::newRow("100000.5") << 100000.5 << "100000";
        QTest::newRow("999999.4") << 999999.4 << "999999";
        // Six digits would round this up to 1e+06, so the exponent form is already due here, while
        // 999999.4 just above still fits as 999999.
        QTest::newRow("999999.5") << 999999.5 << "1000000";
        QTest::newRow("1e6") << 1e6 << "1000000";
        // From a million up the whole number is written out, with more than six digits if it has
        // them.
        QTest::newRow("1234567.4") << 1234567.4 << "1234567";
        QTest::newRow("-2e7") << -2e7 << "-20000000";
        QTest::newRow("1e21") << 1e21 << "1000000000000000000000";
        QTest::newRow("2.5e-05") << 2.5e-05 << "0.000025";
        // Small numbers keep six significant digits, counted after the leading zeros: 1.23457e-07
        // written out.
        QTest::newRow("1.234567e-07") << 1.234567e-07 << "0.000000123457";
        // The smallest power of ten that "%g" itself writes without an exponent.
        QTest::newRow("-0.0001") << -0.0001 << "-0.0001";
    }
    void significantNeverExponent()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatSignificant(value), text);
    }

    void fixedShortest_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("36") << 36.0 << "36";
        QTest::newRow("12.5") << 12.5 << "12.5";
        QTest::newRow("1e6") << 1e6 << "1000000";
        QTest::newRow("0.1") << 0.1 << "0.1";
        QTest::newRow("1e-7") << 1e-7 << "0.0000001";
    }
    void fixedShortest()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatFixedShortest(value), text);
    }

    // Bit for bit what QString::toDouble reads, plain decimals or not.
    void readIsToDouble_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *text : {"12.5",
                                 "-2.5",
                                 "0",
                                 "-0",
                                 "-0.0",
                                 "007.50",
                                 "1190.625",
                                 "0.1",
                                 "2.675",
                                 "304.79999999999995",
                                 "123456789012345678901234567890",
                                 "1.7976931348623157e308",
                                 "1e5",
                                 "1E-5",
                                 "+3",
                                 " 4",
                                 "4 ",
                                 "",
                                 "-",
                                 ".5",
                                 "5.",
                                 "-.5",
                                 "1.2.3",
                                 "--1",
                                 "1-",
                                 "1,5",
                                 "0x10",
                                 "nan",
                                 "inf",
                                 "-inf",
                                 "12.500000000000000000000000000000000001",
                                 "1234567890.1234567890123456789012345678901"})
            QTest::newRow(text) << QString::fromLatin1(text);
        // Digits outside Latin-1 cannot pass through fromLatin1 above, so these two are built from
        // their code points.
        QTest::newRow("Arabic-Indic digit") << QString(QChar(0x0663));
        QTest::newRow("fullwidth digit") << QString(QChar(0xFF13));
    }
    void readIsToDouble()
    {
        QFETCH(QString, text);
        QCOMPARE(bitsOf(readNumber(text)), bitsOf(text.toDouble()));
    }

    // Positions as the XML writes them read back to the same numbers.
    void readsShortestBack()
    {
        // A fixed seed gives the same 20000 values on each run, so a failure can be repeated.
        QRandomGenerator random(5);
        for (int i = 0; i < 20000; ++i) {
            // The first factor runs from -0.3 up to 0.7, so both signs occur; the exponent cycles
            // from -4 to 7. The values thus stay between -3 million and 7 million.
            const double value = (random.generateDouble() - 0.3) * std::pow(10.0, i % 12 - 4);
            const QString text = formatShortest(value);
            QCOMPARE(bitsOf(readNumber(text)), bitsOf(value));
            QCOMPARE(bitsOf(readNumber(text)), bitsOf(text.toDouble()));
        }
    }
};

FRAMOR_TEST_MAIN(NumberFormatTest)
#include "tst_numberformat.moc"
