/*
 * Checks how the X, Y, W and H attributes of an XML element become the four figures of an
 * ItemPosition. Qt Test runs each test function once per row of its _data partner, and both tests
 * compare the figures in the order x, y, w, h. The first test names no figures and expects all
 * four; the second passes a set of flags and expects 0 for what was not asked for.
 */
#include "tests/support/TestMain.h"

#include "scene/ItemPosition.h"

#include <QDomDocument>

class ItemPositionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void of_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QList<qreal>>("expected"); // x, y, w, h
        QTest::newRow("all four") << R"(<Position X="12.5" Y="-3" W="900" H="1e3"/>)"
                                  << QList<qreal>{12.5, -3, 900, 1000};
        QTest::newRow("in another order, W missing")
            << R"(<Position H="2" Y="7" X="1"/>)" << QList<qreal>{1, 7, 0, 2};
        // Text that is not a number gives 0 for that figure alone, and a decimal comma counts as
        // such text. The last figure comes from QString itself, so the row follows Qt on the
        // leading space.
        QTest::newRow("unreadable figures") << R"(<Position X="left" Y="" W="1,5" H=" 4"/>)"
                                            << QList<qreal>{0, 0, 0, QString(" 4").toDouble()};
        QTest::newRow("no element") << QString() << QList<qreal>{0, 0, 0, 0};
    }
    void of()
    {
        QFETCH(QString, xml);
        QFETCH(QList<qreal>, expected);
        QDomDocument document;
        // The row without XML leaves the document unset, so of() is given a null element and must
        // answer with zeros.
        QVERIFY(xml.isEmpty() || document.setContent(xml));
        const ItemPosition position = ItemPosition::of(document.documentElement());
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((QList<qreal>{position.x, position.y, position.w, position.h}), expected);
    }

    // A reader asks for the figures it needs; the others stay 0.
    void ofSomeFigures_data()
    {
        QTest::addColumn<int>("figures");
        QTest::addColumn<QList<qreal>>("expected"); // x, y, w, h
        QTest::newRow("place") << int(ItemPosition::Place) << QList<qreal>{12.5, -3, 0, 0};
        QTest::newRow("width") << int(ItemPosition::W) << QList<qreal>{0, 0, 900, 0};
        QTest::newRow("height") << int(ItemPosition::H) << QList<qreal>{0, 0, 0, 1000};
        // Flags combine with a bitwise or; the column holds an int, hence the casts.
        QTest::newRow("x and height")
            << int(ItemPosition::X | ItemPosition::H) << QList<qreal>{12.5, 0, 0, 1000};
        QTest::newRow("all") << int(ItemPosition::All) << QList<qreal>{12.5, -3, 900, 1000};
        QTest::newRow("none") << 0 << QList<qreal>{0, 0, 0, 0};
    }
    void ofSomeFigures()
    {
        QFETCH(int, figures);
        QFETCH(QList<qreal>, expected);
        QDomDocument document;
        QVERIFY(
            document.setContent(QStringLiteral(R"(<Position X="12.5" Y="-3" W="900" H="1e3"/>)")));
        const ItemPosition position = ItemPosition::of(document.documentElement(), figures);
        QCOMPARE((QList<qreal>{position.x, position.y, position.w, position.h}), expected);
    }
};

FRAMOR_TEST_MAIN(ItemPositionTest)
#include "tst_itemposition.moc"
