/*
 * Checks that a hinged vent or door shows its hinge at the same place when painted and when
 * exported to DXF. The test builds one item from XML in a fresh window and runs its paint() on a
 * device that keeps the lines and drops the rest. The window is then exported, and the DXF, read
 * back, gives a second set of lines. meetingSides() reduces both sets to short texts such as "left
 * 0.50", so the two drawings may differ in inset or number of lines and still agree.
 */
#include "tests/support/Catalogue.h"
#include "tests/support/DxfReader.h"
#include "tests/support/TestMain.h"

#include "infills/Door.h"
#include "infills/Vent.h"
#include "scene/ItemFactory.h"
#include "scene/Window.h"

#include <QDir>
#include <QDomDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <climits>

namespace {

// Keeps the lines a paint call draws, in the coordinates the painter's transform gives them;
// fills, texts and paths are dropped.
class LineRecorder : public QPaintEngine
{
public:
    // Claiming the full feature set makes QPainter hand lines over as lines. With a feature
    // missing it may emulate them as paths, which drawPath() drops.
    LineRecorder()
        : QPaintEngine(AllFeatures)
    {
    }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        // The transform comes only with the state change that sets it, so it is kept for the lines
        // drawn later.
        if (state.state() & DirtyTransform)
            m_transform = state.transform();
    }
    void drawLines(const QLineF *lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            m_lines << m_transform.map(lines[i]);
    }
    void drawLines(const QLine *lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            m_lines << m_transform.map(QLineF(lines[i]));
    }
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &, const QTextItem &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    Type type() const override { return User; }

    QList<QLineF> lines() const { return m_lines; }

private:
    QTransform m_transform;
    QList<QLineF> m_lines;
};

class RecordingDevice : public QPaintDevice
{
public:
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QList<QLineF> lines() const { return m_engine.lines(); }

protected:
    // Size, millimetres and resolution have to agree: 100000 pixels at 96 dpi are 100000 / 96 *
    // 25.4 = 26458 mm. The test rectangles reach no further than (1900, 2200), well inside the
    // device.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 100000;
        case PdmWidthMM:
        case PdmHeightMM:
            return 26458;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    // Mutable because paintEngine() is const but must return a pointer through which the painter
    // can change the engine.
    mutable LineRecorder m_engine;
};

// The item's own painting, as scene lines.
QList<QLineF> paintedLines(FrameItem *item)
{
    RecordingDevice device;
    QPainter painter(&device);
    // paint() draws in item coordinates. With the scene transform set on the painter, the recorder
    // maps the lines to scene coordinates, the system in which `at` and the DXF lines are
    // compared.
    painter.setTransform(item->sceneTransform());
    QStyleOptionGraphicsItem option;
    option.rect = item->boundingRect().toAlignedRect();
    // Called through QGraphicsItem, where paint() is public whatever access a derived class gives
    // it.
    static_cast<QGraphicsItem *>(item)->paint(&painter, &option, nullptr);
    painter.end();
    return device.lines();
}

// Where two slanted lines of the symbol share an end: the edge of `area` and how far along it
// (0 at its top or left end). Ends further in than the paint's inset (an arrow head, say)
// mark no edge.
QStringList meetingSides(const QList<QLineF> &lines, const QRectF &area)
{
    const qreal margin = 10;
    QList<QPointF> ends;
    for (const QLineF &line : lines) {
        // Upright and level lines, such as an outline, also share ends at their corners and would
        // be taken for hinges.
        if (qAbs(line.dx()) > 1e-6 && qAbs(line.dy()) > 1e-6)
            ends << line.p1() << line.p2();
    }
    QStringList sides;
    for (int i = 0; i < ends.size(); ++i) {
        int shared = 0;
        for (const QPointF &other : std::as_const(ends)) {
            if (QLineF(ends.at(i), other).length() < 1e-6)
                ++shared;
        }
        // The loop also compares the end with itself, so a count of 1 means that no other line
        // ends here.
        if (shared < 2)
            continue;
        const QPointF p = ends.at(i);
        const qreal across = (p.x() - area.left()) / area.width();
        const qreal down = (p.y() - area.top()) / area.height();
        // For the pane at (300, 200) sized 400 x 300, a meeting point at (304, 350) lies 4 from
        // the left, 396 from the right and 150 from top and bottom, which gives "left 0.50". In a
        // corner, where two distances tie, min_element takes the first entry, so left or right
        // wins over top or bottom.
        const std::pair<qreal, QString> distances[] = {
            {p.x() - area.left(), QStringLiteral("left %1").arg(down, 0, 'f', 2)},
            {area.right() - p.x(), QStringLiteral("right %1").arg(down, 0, 'f', 2)},
            {p.y() - area.top(), QStringLiteral("top %1").arg(across, 0, 'f', 2)},
            {area.bottom() - p.y(), QStringLiteral("bottom %1").arg(across, 0, 'f', 2)}};
        const auto nearest =
            *std::min_element(std::begin(distances), std::end(distances),
                              [](const auto &a, const auto &b) { return a.first < b.first; });
        // A shared end turns up once for each line that has it, so a text already listed is
        // skipped.
        if (nearest.first <= margin && !sides.contains(nearest.second))
            sides << nearest.second;
    }
    // Painting and DXF may give their lines in different orders; sorting lets the lists be
    // compared directly.
    sides.sort();
    return sides;
}

// The closed polylines that ezdxf read, as scene lines (the drawing's y is the scene's negated).
QList<QList<QLineF>> polylines(const QJsonObject &read)
{
    QList<QList<QLineF>> found;
    for (const QJsonValue &value : read.value("entities").toArray()) {
        const QJsonObject entity = value.toObject();
        if (entity.value("type") != "POLYLINE")
            continue;
        QList<QPointF> points;
        for (const QJsonValue &v : entity.value("vertices").toArray())
            points << QPointF(v.toArray().at(0).toDouble(), -v.toArray().at(1).toDouble());
        // A closed polyline doesn't repeat its first vertex, so it is added here to get the
        // closing side. The check for an empty list guards first().
        if (entity.value("closed").toBool() && !points.isEmpty())
            points << points.first();
        QList<QLineF> lines;
        for (int i = 1; i < points.size(); ++i)
            lines << QLineF(points.at(i - 1), points.at(i));
        found << lines;
    }
    return found;
}

} // namespace

class HingeSymbolTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("vents.sql", &error), qPrintable(error));
    }

    void dxfMeetsWhereThePaintingDoes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("hinge");
        QTest::addColumn<QRectF>("at");
        const QRectF pane(300, 200, 400, 300);
        const QRectF leaf(1000, 100, 900, 2100);
        for (const char *hinge : {"Left", "Right", "Top", "Bottom"})
            QTest::addRow("vent %s", hinge) << "Vent" << hinge << pane;
        for (const char *hinge : {"Left", "Right", "Double"})
            QTest::addRow("door %s", hinge) << "Door" << hinge << leaf;
    }
    void dxfMeetsWhereThePaintingDoes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, hinge);
        QFETCH(QRectF, at);

        QDomDocument document;
        QDomElement element = document.createElement(kind);
        const auto text = [&](const QString &tag, const QString &value) {
            QDomElement e = document.createElement(tag);
            e.appendChild(document.createTextNode(value));
            element.appendChild(e);
        };
        text("objectName", "Hinged");
        text("Hinge", hinge);
        text("detail", "H-1");
        QDomElement position = document.createElement("Position");
        position.setAttribute("X", at.x());
        position.setAttribute("Y", at.y());
        position.setAttribute("W", at.width());
        position.setAttribute("H", at.height());
        element.appendChild(position);

        Window window;
        window.setMetric(true);
        FrameItem *item = ItemFactory::createItem(&window, element);
        QVERIFY(item);
        // Both drawings are measured against `at`, so the item must really fill that rectangle
        // before the fractions mean anything.
        QCOMPARE(QRectF(item->left(), item->top(), item->right() - item->left(),
                        item->bottom() - item->top()),
                 at);

        const QStringList painted = meetingSides(paintedLines(item), at);
        // Without this check, two drawings that both lack a hinge would compare as equal.
        QVERIFY2(!painted.isEmpty(), "the painting shows no hinge");

        const QString path = QDir::temp().filePath("hinge.dxf");
        QVERIFY(window.exportDxf(path));
        const QJsonObject read = FramorTest::readDxf(path);
        // The default of -1 makes a missing audit result fail instead of passing as zero errors.
        QCOMPARE(read.value("auditErrors").toInt(-1), 0);
        const QList<QList<QLineF>> symbols = polylines(read);
        QCOMPARE(symbols.size(), 1);
        QCOMPARE(meetingSides(symbols.first(), at), painted);
    }
};

FRAMOR_TEST_MAIN(HingeSymbolTest)
#include "tst_hingesymbol.moc"
