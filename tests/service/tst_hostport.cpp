/*
 * Checks how splitHostPort() takes a text apart into host and port, with 443 where no port is
 * given, and that a refused text leaves both outputs as they were.
 */
#include "tests/support/TestMain.h"

#include "service/Session.h"

class TestHostPort : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hostAndPort_data();
    void hostAndPort();
};

void TestHostPort::hostAndPort_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("name") << "jobs.example.com" << true << "jobs.example.com" << 443;
    QTest::newRow("name and port") << "localhost:8443" << true << "localhost" << 8443;
    QTest::newRow("address and port") << "127.0.0.1:1" << true << "127.0.0.1" << 1;
    QTest::newRow("bracketed IPv6 and port") << "[::1]:65535" << true << "::1" << 65535;
    QTest::newRow("bracketed IPv6") << "[::1]" << true << "::1" << 443;
    // Without brackets the colons all belong to the address: this is not host "fe80:" with port 1.
    QTest::newRow("bare IPv6") << "fe80::1" << true << "fe80::1" << 443;
    // In the refused rows host and port are fillers; hostAndPort() does not compare them.
    QTest::newRow("empty") << "" << false << "" << 0;
    QTest::newRow("port only") << ":8443" << false << "" << 0;
    QTest::newRow("empty port") << "localhost:" << false << "" << 0;
    QTest::newRow("port 0") << "localhost:0" << false << "" << 0;
    // One above the largest port; cut down to 16 bits it would pass as 0.
    QTest::newRow("port too big") << "localhost:65536" << false << "" << 0;
    QTest::newRow("signed port") << "localhost:+80" << false << "" << 0;
    QTest::newRow("port with text") << "localhost:80a" << false << "" << 0;
    QTest::newRow("unclosed bracket") << "[::1:80" << false << "" << 0;
    QTest::newRow("text after bracket") << "[::1]x" << false << "" << 0;
}

void TestHostPort::hostAndPort()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, host);
    QFETCH(int, port);
    // Values no row expects, so a write to either output on refusal shows up.
    QString gotHost = QStringLiteral("unchanged");
    quint16 gotPort = 7;
    QCOMPARE(splitHostPort(text, &gotHost, &gotPort), ok);
    if (ok) {
        QCOMPARE(gotHost, host);
        QCOMPARE(int(gotPort), port);
    } else {
        QCOMPARE(gotHost, QStringLiteral("unchanged"));
        QCOMPARE(int(gotPort), 7);
    }
}

FRAMOR_TEST_MAIN(TestHostPort)
#include "tst_hostport.moc"
