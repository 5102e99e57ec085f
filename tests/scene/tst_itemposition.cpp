#include "tests/support/TestMain.h"

#include "scene/ItemPosition.h"

#include <QDomDocument>

class ItemPositionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void read_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QList<qreal>>("expected"); // x, y, w, h
        QTest::newRow("all four")
            << R"(<Glass><Position X="12.5" Y="-3" W="900" H="1e3"/></Glass>)"
            << QList<qreal>{12.5, -3, 900, 1000};
        QTest::newRow("among other elements")
            << R"(<VMullion><detail>M</detail><Position Y="7" X="1" H="2"/><lock>true</lock></VMullion>)"
            << QList<qreal>{1, 7, 0, 2};
        QTest::newRow("the last of several")
            << R"(<Label><Position X="1" Y="2" W="3" H="4"/><Position X="5" Y="6"/></Label>)"
            << QList<qreal>{5, 6, 0, 0};
        QTest::newRow("none") << "<Glass><detail>G</detail></Glass>" << QList<qreal>{0, 0, 0, 0};
        QTest::newRow("unreadable figures")
            << R"(<Glass><Position X="left" Y="" W="1,5" H=" 4"/></Glass>)"
            << QList<qreal>{0, 0, 0, QString(" 4").toDouble()};
        QTest::newRow("nested deeper is not the item's")
            << R"(<Glass><ATTRIBUTES><Position X="9"/></ATTRIBUTES></Glass>)"
            << QList<qreal>{0, 0, 0, 0};
    }
    void read()
    {
        QFETCH(QString, xml);
        QFETCH(QList<qreal>, expected);
        QDomDocument document;
        QVERIFY(document.setContent(xml));
        const ItemPosition position = ItemPosition::read(document.documentElement());
        QCOMPARE((QList<qreal>{position.x, position.y, position.w, position.h}), expected);
    }
};

FRAMOR_TEST_MAIN(ItemPositionTest)
#include "tst_itemposition.moc"
