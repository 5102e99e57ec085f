/*
 * Feeds literal server bodies to readLockReply and parseCatalogueList and compares the results
 * with tables. Qt Test runs each test once per row of the function with the same name plus _data,
 * so a column name there must match the QFETCH variable that reads it. Neither a server nor a
 * session takes part, and no row depends on another.
 */
#include "service/CatalogueList.h"
#include "service/LockReply.h"
#include "tests/support/DeepXml.h"
#include "tests/support/TestMain.h"

// Lets addColumn and QFETCH carry the enum as a column type. It has to stand at global scope,
// ahead of the first use as a column.
Q_DECLARE_METATYPE(LockAnswer)

class ReplyParsersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lockReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<LockAnswer>("answer");
        QTest::addColumn<QString>("message"); // what the refusal box quotes
        // Puts the children directly below the root, the level at which the parser looks for value
        // and Message.
        const auto reply = [](const QByteArray &children) {
            return "<?xml version=\"1.0\"?><lockstatus>" + children + "</lockstatus>";
        };
        QTest::newRow("granted") << reply("<value>1</value><Message>Lock set</Message>")
                                 << LockAnswer::Granted << QString("Lock set");
        // Once the value is 1, the digits in the message no longer matter.
        QTest::newRow("granted, message with digits")
            << reply("<value>1</value><Message>0 1</Message>") << LockAnswer::Granted
            << QString("0 1");
        QTest::newRow("granted, no message")
            << reply("<value>1</value>") << LockAnswer::Granted << QString("");
        // With value 0, a digit in the message selects the kind of refusal: 1 gives SetRefused, 0
        // gives ReleaseRefused.
        QTest::newRow("refused, message 1") << reply("<value>0</value><Message>1</Message>")
                                            << LockAnswer::SetRefused << QString("1");
        // The digit may stand anywhere in the text, here after "code ".
        QTest::newRow("refused, message 0") << reply("<value>0</value><Message>code 0</Message>")
                                            << LockAnswer::ReleaseRefused << QString("code 0");
        // The 0 comes first in the text, yet the answer is SetRefused: 1 has precedence, not
        // position.
        QTest::newRow("refused, both digits: 1 first")
            << reply("<value>0</value><Message>0 and 1</Message>") << LockAnswer::SetRefused
            << QString("0 and 1");
        QTest::newRow("refused, no message")
            << reply("<value>0</value>") << LockAnswer::Refused << QString("");
        QTest::newRow("no value: counts as 0")
            << reply("<Message>1</Message>") << LockAnswer::SetRefused << QString("1");
        QTest::newRow("plain text") << QByteArray("value=1") << LockAnswer::Refused << QString("");
        QTest::newRow("empty") << QByteArray() << LockAnswer::Refused << QString("");
        // Only direct children of the root count, so this reads like a reply with no value at all.
        QTest::newRow("value nested deeper")
            << reply("<a><value>1</value></a>") << LockAnswer::Refused << QString("");
        // The text is compared untrimmed; the leading blank alone turns a grant into a refusal.
        QTest::newRow("value not exactly 1")
            << reply("<value> 1</value>") << LockAnswer::Refused << QString("");
        QTest::newRow("last value wins")
            << reply("<value>0</value><value>1</value>") << LockAnswer::Granted << QString("");
        // A later Message replaces an earlier one before the digit is looked at: 1, then 0, ends
        // as ReleaseRefused.
        QTest::newRow("last message wins")
            << reply("<Message>1</Message><value>0</value><Message>0</Message>")
            << LockAnswer::ReleaseRefused << QString("0");
        QTest::newRow("any root name")
            << QByteArray("<x><value>1</value></x>") << LockAnswer::Granted << QString("");
        // Both elements are ignored. Had the message been read, its 1 would have made this
        // SetRefused.
        QTest::newRow("names are case-sensitive")
            << reply("<Value>1</Value><message>1</message>") << LockAnswer::Refused << QString("");
        // The root is one level of the 256.
        QTest::newRow("256 deep") << reply("<value>1</value>" + FramorTest::nestedElements(255))
                                  << LockAnswer::Granted << QString("");
        // Root plus 256 nested elements is one level too many. The value 1 stands ahead of them,
        // yet it must not survive as a grant.
        QTest::newRow("257 deep: no answer")
            << reply("<value>1</value>" + FramorTest::nestedElements(256)) << LockAnswer::Refused
            << QString("");
        QTest::newRow("100000 deep: no answer")
            << reply("<value>1</value>" + FramorTest::nestedElements(99999)) << LockAnswer::Refused
            << QString("");
    }

    void lockReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(LockAnswer, answer);
        QFETCH(QString, message);
        QCOMPARE(readLockReply(body), answer);
        // Starts non-empty so that rows expecting "" show that the parser writes the message even
        // when the reply has none.
        QString seen = QStringLiteral("unset");
        QCOMPARE(readLockReply(body, &seen), answer);
        QCOMPARE(seen, message);
    }

    void catalogueList_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("catalogues"); // "name|date"

        QTest::newRow("one catalogue")
            << QByteArray("Version 4.12 build 7\r\nDoors\t2010-11-05\r\n")
            << "Version 4.12 build 7" << QStringList{"Doors|2010-11-05"};
        QTest::newRow("empty") << QByteArray() << "" << QStringList();
        QTest::newRow("only blank lines") << QByteArray("\r\n\r\n") << "" << QStringList();
        QTest::newRow("version line only")
            << QByteArray("Version 4.12\r\n") << "Version 4.12" << QStringList();
        // Blank lines are skipped even ahead of the version line, and the last line counts without
        // a line end.
        QTest::newRow("blank lines between")
            << QByteArray("\r\nVersion 4.12\r\n\r\nA\t1\r\n\r\nB\t2") << "Version 4.12"
            << QStringList{"A|1", "B|2"};
        // The NUL is appended as its own array because a literal would end there. Parsing stops at
        // it, so B is lost although its line is well formed.
        QTest::newRow("garbage after a NUL")
            << QByteArray("Version 4.12\r\nA\t1\r\n") + QByteArray(1, '\0') + "B\t2\r\n"
            << "Version 4.12" << QStringList{"A|1"};
        QTest::newRow("a line without a tab is skipped")
            << QByteArray("Version 4.12\r\nno tab\r\nA\t1\r\n") << "Version 4.12"
            << QStringList{"A|1"};
        QTest::newRow("fields after the second ignored")
            << QByteArray("Version 4.12\r\nA\t1\textra\tmore\r\n") << "Version 4.12"
            << QStringList{"A|1"};
        // An entry needs a name but not a date: "A" with nothing after the tab stays as "A|",
        // while the line starting with a tab is dropped.
        QTest::newRow("empty date kept, empty name skipped")
            << QByteArray("Version 4.12\r\nA\t\r\n\t5\r\n") << "Version 4.12" << QStringList{"A|"};
        QTest::newRow("bare line feeds") << QByteArray("Version 4.12\nA\t1\nB\t2\n")
                                         << "Version 4.12" << QStringList{"A|1", "B|2"};
        QTest::newRow("UTF-8 name")
            << QByteArray("Version 4.12\r\nFen\xc3\xaatres\t1\r\n") << "Version 4.12"
            << QStringList{QString::fromUtf8("Fen\xc3\xaatres|1")};
        // The byte EA followed by "t" is not valid UTF-8, so the name is read as Latin-1 and gives
        // the same text as the row above.
        QTest::newRow("Latin-1 name")
            << QByteArray("Version 4.12\r\nFen\xeatres\t1\r\n") << "Version 4.12"
            << QStringList{QString::fromLatin1("Fen\xeatres|1")};
    }

    void catalogueList()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, version);
        QFETCH(QStringList, catalogues);
        const CatalogueList list = parseCatalogueList(body);
        QCOMPARE(list.versionLine, version);
        // Flattened to "name|date" strings so that one comparison covers number, order and
        // content.
        QStringList seen;
        for (const CatalogueEntry &entry : list.catalogues)
            seen << entry.name + u'|' + entry.date;
        QCOMPARE(seen, catalogues);
        // Emptiness follows the version line, not the entries: the row with only a version line
        // has no catalogues and is still not empty.
        QCOMPARE(list.isEmpty(), version.isEmpty());
    }
};

FRAMOR_TEST_MAIN(ReplyParsersTest)
#include "tst_replyparsers.moc"
