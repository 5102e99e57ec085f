#include "tests/members/ArrangeFixture.h"
#include "tests/support/Catalogue.h"
#include "tests/support/TestMain.h"

#include "infills/MItem.h"

#include <limits>

// The reader keeps figures no window has out, but the layout does not rely on it: a
// measurement over such a span is laid out without turning the figure into an integer that
// cannot hold it (the sanitizer build stops on that).
class LayoutGuardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue(QStringLiteral("members.sql"), &error),
                 qPrintable(error));
    }

    void measurementOverAnUnsoundSpan_data()
    {
        QTest::addColumn<double>("x");
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("inf") << std::numeric_limits<double>::infinity();
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
        QTest::newRow("1e308") << 1e308;
        QTest::newRow("-1e308") << -1e308;
    }

    void measurementOverAnUnsoundSpan()
    {
        QFETCH(double, x);
        ArrangeFixture f;
        Window *w = f.window();
        VMullion *far = freeVMullion(w, QPointF(3000, 0), 1000);
        VMullion *near = freeVMullion(w, QPointF(2500, 0), 1000);
        auto *sound = new MItem(nullptr, w);
        QVERIFY(sound->bind(near, QStringLiteral("Left"), far, QStringLiteral("Right")));
        auto *unsound = new MItem(nullptr, w);
        QVERIFY(unsound->bind(near, QStringLiteral("Left"), far, QStringLiteral("Right")));
        // Moved as no window moves an item; both measure again.
        far->QGraphicsItem::setPos(x, 0);
        unsound->calcPos();
        sound->calcPos();
        w->restackMeasurements();
        QVERIFY(w->measurements().contains(sound));
        QVERIFY(w->measurements().contains(unsound));
        // The fixture's own measurements are laid out as ever.
        QVERIFY(w->measurementHead(sound));
        QVERIFY(!w->toXml().isEmpty());
    }
};

FRAMOR_TEST_MAIN(LayoutGuardTest)
#include "tst_layoutguard.moc"
