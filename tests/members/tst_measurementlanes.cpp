#include "tests/support/Catalogue.h"
#include "tests/support/Rebuild.h"
#include "tests/support/TestMain.h"

#include "scene/FrameItem.h"
#include "scene/MeasurementChains.h"
#include "scene/Window.h"

#include <QGraphicsRectItem>
#include <QRandomGenerator>

#include <memory>

// The lanes measurements stack in outside the frame are laid out against the items near them,
// read once: the same lanes, one for one, as asking the scene for every lane tried, on windows
// crowded with members that overlap, grid lines and labels through the lanes and a grid line
// at an angle.
namespace {

QString member(const QString &tag, const QString &name, const QString &type, double x, double y,
               double w, double h, const QString &lower = {}, const QString &upper = {})
{
    QString ends;
    if (!upper.isEmpty())
        ends += QStringLiteral("<UpperEnd>%1</UpperEnd>").arg(upper);
    if (!lower.isEmpty())
        ends += QStringLiteral("<LowerEnd>%1</LowerEnd>").arg(lower);
    return QStringLiteral("<ITEM><%1>%2<objectName>%3</objectName><componenttype>%4"
                          "</componenttype><detail></detail><lock>false</lock>"
                          "<Position X=\"%5\" Y=\"%6\" H=\"%7\" W=\"%8\"/>"
                          "<componentType>%4</componentType></%1></ITEM>")
        .arg(tag, ends, name, type)
        .arg(x)
        .arg(y)
        .arg(h)
        .arg(w);
}

QString gridLine(const QString &tag, const QString &name, double x, double y, double w, double h,
                 double angle)
{
    return QStringLiteral("<ITEM><%1><label>Line %2</label><cut>0</cut><gap>0</gap><lock>0</lock>"
                          "<anchor>1</anchor><objectName>%2</objectName><Angle>%3</Angle>"
                          "<Position X=\"%4\" Y=\"%5\" H=\"%6\" W=\"%7\"/></%1></ITEM>")
        .arg(tag, name)
        .arg(angle)
        .arg(x)
        .arg(y)
        .arg(h)
        .arg(w);
}

QString label(const QString &name, const QString &text, double x, double y)
{
    return QStringLiteral("<ITEM><Label><Text>%1</Text><FontSize>75</FontSize><Border>yes"
                          "</Border><objectName>%2</objectName>"
                          "<Position X=\"%3\" Y=\"%4\" H=\"130\" W=\"600\"/></Label></ITEM>")
        .arg(text, name)
        .arg(x)
        .arg(y);
}

// A window of `jambs` jambs `spacing` apart (their ends name members that are not there), a
// head and sill, transoms of random heights, and items that reach into the lanes.
QString crowdedWindow(quint32 seed, int jambs, double spacing, bool metric)
{
    QRandomGenerator random(seed);
    const double width = jambs * spacing + 200;
    QString items;
    items += member("HMullion", "Head", "Head", 0, 0, width, 50);
    items += member("HMullion", "Sill", "Sill", 0, 2950, width, 50);
    for (int i = 0; i < jambs; ++i) {
        const double x = i * spacing + random.bounded(3);
        const double height = 1500 + random.bounded(1500);
        items += member("VMullion", QStringLiteral("VMullion%1").arg(i), "Jamb", x, 3000 - height,
                        50, height, QStringLiteral("Gone%1").arg(2 * i),
                        QStringLiteral("Gone%1").arg(2 * i + 1));
        if (random.bounded(3) == 0)
            items += member("HMullion", QStringLiteral("HMullion%1").arg(i), "HMullion", x + 50,
                            500 + random.bounded(2000), spacing + random.bounded(400), 50,
                            QStringLiteral("VMullion%1").arg(i),
                            QStringLiteral("VMullion%1").arg(i + 1));
    }
    // Through the lanes below and above, beside them, and one at an angle.
    for (int i = 0; i < 4; ++i)
        items += gridLine("VGridLine", QStringLiteral("VGridLine%1").arg(i),
                          random.bounded(int(width)), -900, 30, 4800, 0);
    items += gridLine("HGridLine", "HGridLine1", -800, 1200, width + 1600, 30, 0);
    items += gridLine("HGridLine", "HGridLine2", -600, 2000, width + 1200, 30, -8);
    for (int i = 0; i < 3; ++i)
        items += label(QStringLiteral("Label%1").arg(i), QStringLiteral("Note %1").arg(i),
                       random.bounded(int(width)), 3100 + random.bounded(600));
    return QStringLiteral("<Window SeriesName=\"S100\" WindowID=\"W1\" JobID=\"0\" Metric=\"%1\" "
                          "fontSize=\"75\" count=\"1\">%2</Window>")
        .arg(metric ? "Yes" : "No", items);
}

struct Layout
{
    QString xml;
    QString afterMove; // after a jamb moved and the lanes were laid out again
};

Layout layOut(const QString &xml, bool askScene)
{
    // The same names both times: a chain's head and the order of a lane's heads go by name.
    QRandomGenerator names(7);
    FrameItem::setRandomSource([&names] { return names.generate(); });
    MeasurementChains::setAskSceneForEveryLane(askScene);
    std::unique_ptr<Window> window = FramorTest::rebuildWindow(xml);
    window->restackMeasurements();
    Layout layout{window->toXml(), {}};
    if (FrameItem *jamb = window->findItem(QStringLiteral("VMullion3"))) {
        jamb->moveBy(37, 0);
        jamb->emitAll();
    }
    window->restackMeasurements();
    layout.afterMove = window->toXml();
    MeasurementChains::setAskSceneForEveryLane(false);
    FrameItem::setRandomSource({});
    return layout;
}

// An item that counts how often a scene lookup tests it.
class CountingItem : public QGraphicsRectItem
{
public:
    using QGraphicsRectItem::QGraphicsRectItem;

    QRectF boundingRect() const override
    {
        ++tested;
        return QGraphicsRectItem::boundingRect();
    }

    mutable int tested = 0;
};

} // namespace

class MeasurementLanesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue(QStringLiteral("members.sql"), &error),
                 qPrintable(error));
    }

    void sameLanes_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("jambs");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<bool>("metric");
        QTest::newRow("overlapping, 1 mm") << 1u << 120 << 1.0 << true;
        QTest::newRow("overlapping, 7 mm, imperial") << 2u << 90 << 7.0 << false;
        QTest::newRow("crowded, 60 mm") << 3u << 60 << 60.0 << true;
        QTest::newRow("bays, 900 mm") << 4u << 12 << 900.0 << false;
        for (quint32 seed = 10; seed < 16; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("random %1").arg(seed)))
                << seed << int(20 + seed * 3) << double(5 + (seed * 37) % 300) << (seed % 2 == 0);
    }

    void sameLanes()
    {
        QFETCH(quint32, seed);
        QFETCH(int, jambs);
        QFETCH(double, spacing);
        QFETCH(bool, metric);
        const QString xml = crowdedWindow(seed, jambs, spacing, metric);
        const Layout read = layOut(xml, false);
        const Layout asked = layOut(xml, true);
        QVERIFY(read.xml.contains(QLatin1String("<MItem>")));
        QCOMPARE(read.xml, asked.xml);
        QCOMPARE(read.afterMove, asked.afterMove);
    }

    // Laying out hundreds of measurements at once must leave the scene's index knowing where
    // things are: a lookup far from an item never tests it, with the window's area growing
    // with its items or fixed as a job load leaves it.
    void lookupsStayLocal_data()
    {
        QTest::addColumn<bool>("fixedArea");
        QTest::newRow("growing area") << false;
        QTest::newRow("fixed area") << true;
    }

    void lookupsStayLocal()
    {
        QFETCH(bool, fixedArea);
        std::unique_ptr<Window> window =
            FramorTest::rebuildWindow(crowdedWindow(5, 300, 900, true));
        if (fixedArea)
            window->setSceneRect(window->itemsBoundingRect().adjusted(-100, -100, 100, 100));
        const FrameItem *first = window->findItem(QStringLiteral("VMullion0"));
        const FrameItem *last = window->findItem(QStringLiteral("VMullion299"));
        QVERIFY(first && last);
        const auto around = [](const FrameItem *item) {
            return QRectF(item->sceneBoundingRect().center() - QPointF(25, 25), QSizeF(50, 50));
        };
        auto *far = new CountingItem(around(last));
        window->addItem(far);
        window->restackMeasurements();
        QVERIFY(window->measurements().size() + window->vMeasurements().size() >= 256);
        QVERIFY(window->items(far->rect()).contains(far));
        far->tested = 0;
        QVERIFY(!window->items(around(first)).isEmpty());
        QCOMPARE(far->tested, 0);
    }
};

FRAMOR_TEST_MAIN(MeasurementLanesTest)
#include "tst_measurementlanes.moc"
