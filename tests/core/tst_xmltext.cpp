/*
 * Holds elementText() to what QDomElement::text() returns for the same element, whatever kinds of
 * nodes it contains, and for a null element. Equality and isNull() are checked separately, because
 * QString's == treats a null string and an empty one as equal.
 */
#include "tests/support/TestMain.h"

#include "core/XmlText.h"

#include <QDomDocument>

class XmlTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Whatever an element holds, its text is QDomElement::text(), null or not alike.
    void elementTextIsTheElementsText_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::newRow("text") << "<a>VM12</a>";
        QTest::newRow("character references") << "<a>&lt;&#233;&amp;</a>";
        QTest::newRow("spaces around") << "<a>  two words </a>";
        QTest::newRow("CDATA") << "<a><![CDATA[x < y]]></a>";
        // Two nodes whose contents are joined: "x" and " < y" give "x < y".
        QTest::newRow("text and CDATA") << "<a>x<![CDATA[ < y]]></a>";
        QTest::newRow("text, comment, text") << "<a>x<!--c-->y</a>";
        QTest::newRow("comment only") << "<a><!--c--></a>";
        QTest::newRow("empty") << "<a></a>";
        QTest::newRow("closed") << "<a/>";
        QTest::newRow("spaces only") << "<a>   </a>";
        QTest::newRow("element") << "<a><b>inner</b></a>";
        // The text of child elements counts too, in document order, so Qt gives "outerinnertail".
        QTest::newRow("text and element") << "<a>outer<b>inner</b>tail</a>";
        QTest::newRow("processing instruction") << "<a><?p x?></a>";
    }
    void elementTextIsTheElementsText()
    {
        QFETCH(QString, xml);
        QDomDocument document;
        // A row that does not parse would leave a null element and test nothing of its own.
        QVERIFY(document.setContent(xml));
        const QDomElement element = document.documentElement();
        const QString expected = element.text();
        const QString text = elementText(element);
        QCOMPARE(text, expected);
        QCOMPARE(text.isNull(), expected.isNull());
    }

    void elementTextOfNoElement()
    {
        // A default QDomElement has no node behind it; the call must cope with that and agree with
        // Qt on null as well.
        const QString text = elementText(QDomElement());
        QCOMPARE(text, QDomElement().text());
        QCOMPARE(text.isNull(), QDomElement().text().isNull());
    }
};

FRAMOR_TEST_MAIN(XmlTextTest)
#include "tst_xmltext.moc"
