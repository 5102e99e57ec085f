/*
 * Checks which host and cookie strings the session accepts, first through the validators alone,
 * then through setSession, which must store both strings or neither. The session is global state
 * behind free functions, so it is cleared after every test and every data row. No network is used.
 */
#include "service/Session.h"
#include "tests/support/TestMain.h"

class SessionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Rows with a refused cookie expect both strings to be empty, which holds only if the previous
    // row's session is gone.
    void cleanup() { clearSession(); }

    void hosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("valid");
        // A DNS label may have up to 63 characters. The rows use it as it is, then with one more
        // letter, which makes 64 and is refused.
        const QString label63(63, u'a');
        // An empty host is allowed. A port has no sign or leading zero, IPv6 needs brackets, and a
        // name made only of numbers must be a full IPv4 address, so "1.2.3" fails. Non-ASCII names
        // pass only in their xn-- form.
        const QList<QPair<QString, bool>> rows{
            {"", true},
            {"localhost", true},
            {"jobs.example.com", true},
            {"xn--bcher-kva.example", true},
            {"a-b.example:1", true},
            {"h:65535", true},
            {label63 + ".example", true},
            {label63 + "a.example", false},
            {"0.0.0.0", true},
            {"255.255.255.255:443", true},
            {"[::1]", true},
            {"[2001:db8::8a2e:370:7334]:8443", true},
            {"[::ffff:192.0.2.1]", true},
            {"::1", false},
            {"[::1", false},
            {"[::1]:", false},
            {"[::1]8443", false},
            {"[fe80::1%eth0]", false},
            {"[1.2.3.4]", false},
            {"[]", false},
            {"h:", false},
            {":8443", false},
            {"h:08443", false},
            {"h:+443", false},
            {"h:8443:1", false},
            {"256.1.1.1", false},
            {"1.2.3", false},
            {"01.2.3.4", false},
            {"-h.example", false},
            {"h-.example", false},
            {"a..b", false},
            {"example.com.", false},
            {".example.com", false},
            {"h_x.example", false},
            {QString::fromUtf8("b\xc3\xbc"
                               "cher.example"),
             false},
            {"h\tx", false},
            {"h\nHost: x", false},
            {"https://h", false},
            {"h?x", false},
            {"h#x", false},
        };
        // The host goes in as an argument, not as the format, because one row contains a percent
        // sign.
        for (const auto &[host, valid] : rows)
            QTest::addRow("%s", qPrintable(host.isEmpty() ? QStringLiteral("(empty)") : host))
                << host << valid;
    }

    void hosts()
    {
        QFETCH(QString, host);
        QFETCH(bool, valid);
        QCOMPARE(isValidSessionHost(host), valid);
    }

    void cookies_data()
    {
        QTest::addColumn<QString>("cookie");
        QTest::addColumn<bool>("valid");
        // Neither the prefix nor a code is required; the check only turns away control characters.
        QTest::newRow("empty") << "" << true;
        QTest::newRow("bare prefix") << "PHPSESSID=" << true;
        QTest::newRow("code") << "PHPSESSID=a1b2-c3;x=y" << true;
        QTest::newRow("non-ASCII") << QString::fromUtf8("PHPSESSID=\xc3\xa9") << true;
        // The length is given because the conversion would otherwise stop at the NUL: 10
        // characters of prefix, then a, NUL and b make 13.
        QTest::newRow("NUL") << QString::fromLatin1("PHPSESSID=a\0b", 13) << false;
        QTest::newRow("tab") << "PHPSESSID=a\tb" << false;
        QTest::newRow("line feed") << "PHPSESSID=a\nb" << false;
        QTest::newRow("unit separator") << "PHPSESSID=a\x1f" << false;
        QTest::newRow("DEL") << "PHPSESSID=a\x7f" << false;
    }

    void cookies()
    {
        QFETCH(QString, cookie);
        QFETCH(bool, valid);
        QCOMPARE(isValidSessionCookie(cookie), valid);
        // The setter applies the same check and writes both strings or neither.
        QCOMPARE(setSession(cookie, QStringLiteral("h")),
                 valid ? SessionProblem::None : SessionProblem::InvalidCookie);
        QCOMPARE(sessionCookie(), valid ? cookie : QString());
        QCOMPARE(sessionHost(), valid ? QStringLiteral("h") : QString());
    }

    // The cookie is valid here, so the result must name the host, and the good cookie must not be
    // stored without it.
    void setterNamesTheHost()
    {
        QCOMPARE(setSession(QStringLiteral("PHPSESSID=a"), QStringLiteral("a b")),
                 SessionProblem::InvalidHost);
        QVERIFY(sessionCookie().isEmpty());
        QVERIFY(sessionHost().isEmpty());
    }
};

FRAMOR_TEST_MAIN(SessionTest)
#include "tst_session.moc"
