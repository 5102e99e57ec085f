#include "tests/members/ArrangeFixture.h"
#include "tests/support/Catalogue.h"
#include "tests/support/Figures.h"
#include "tests/support/SampleJob.h"
#include "tests/support/TestMain.h"

#include "scene/AddMeasurement.h"
#include "scene/Measurement.h"

#include <QComboBox>
#include <QRadioButton>

#include <cstring>
#include <memory>
#include <vector>

// Making a measurement reads where its items stand: no other item announces a move, places
// itself again or changes, and the new figure is the distance between its items.
namespace {

// Every announcement of a place by the frame items there are now, and where each stands.
class Announcements
{
public:
    explicit Announcements(Window *window)
    {
        for (QGraphicsItem *graphicsItem : window->items()) {
            auto *item = dynamic_cast<FrameItem *>(graphicsItem);
            if (!item || item->isScheduledForDeletion())
                continue;
            m_before.push_back({item, item->objectName(), item->pos(), item->rect()});
            const auto count = [this, item] { m_told.append(item->objectName()); };
            for (auto moved : {&FrameItem::xmoved, &FrameItem::ymoved})
                m_connections.push_back(QObject::connect(item, moved, item, count));
            for (auto told :
                 {&FrameItem::newLeftPos, &FrameItem::newRightPos, &FrameItem::newTopPos,
                  &FrameItem::newBottomPos, &FrameItem::newXCenter, &FrameItem::newYCenter})
                m_connections.push_back(QObject::connect(item, told, item, count));
        }
    }
    ~Announcements()
    {
        for (const QMetaObject::Connection &c : m_connections)
            QObject::disconnect(c);
    }

    // The items that announced a place, once for each announcement.
    QStringList told() const { return m_told; }
    // The items whose place or rectangle is no longer the one they had, to the bit.
    QStringList changed() const
    {
        QStringList names;
        for (const Before &b : m_before) {
            const QPointF p = b.item->pos();
            const QRectF r = b.item->rect();
            const qreal now[6] = {p.x(), p.y(), r.x(), r.y(), r.width(), r.height()};
            const qreal then[6] = {b.pos.x(),  b.pos.y(),      b.rect.x(),
                                   b.rect.y(), b.rect.width(), b.rect.height()};
            if (std::memcmp(now, then, sizeof now) != 0)
                names.append(b.name);
        }
        return names;
    }

private:
    struct Before
    {
        QPointer<FrameItem> item;
        QString name;
        QPointF pos;
        QRectF rect;
    };
    std::vector<Before> m_before;
    std::vector<QMetaObject::Connection> m_connections;
    QStringList m_told;
};

enum Making { DialogVertical, DialogHorizontal, DialogAlternative, MemberOwn };

} // namespace

class MeasuringMovesNothingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
    }

    void makingAMeasurement_data()
    {
        QTest::addColumn<int>("making");
        QTest::addColumn<int>("made"); // measurements the window gains
        QTest::newRow("Add Measurement: head to sill, vertical") << int(DialogVertical) << 1;
        QTest::newRow("Add Measurement: jamb to mullion, horizontal")
            << int(DialogHorizontal) << 1;
        QTest::newRow("Add Measurement: on the other side") << int(DialogAlternative) << 1;
        // Its span between the mullions is theirs too, and stays.
        QTest::newRow("a member's own, made again") << int(MemberOwn) << 2;
    }
    // The head and sill reach every member that ends on them: announcing them again had every
    // one of those place itself anew for each measurement of them.
    void makingAMeasurement()
    {
        QFETCH(int, making);
        QFETCH(int, made);
        ArrangeFixture f;
        Window *w = f.window();
        if (making == MemberOwn) {
            // Gone without a trace (the member would not make one the user deleted).
            for (Measurement *m : w->measurementsOf(f.transom))
                m->deleteInternally();
            settle();
        }
        w->restackMeasurements();
        const int before = w->measurements().size() + w->vMeasurements().size();
        const QString textBefore = w->toXml();
        std::unique_ptr<Announcements> watch = std::make_unique<Announcements>(w);
        if (making == MemberOwn) {
            f.transom->createMeasurement();
        } else {
            AddMeasurement dialog;
            const bool vertical = making != DialogHorizontal;
            FrameItem *red = vertical ? static_cast<FrameItem *>(f.head) : f.jambL;
            FrameItem *blue = vertical ? static_cast<FrameItem *>(f.sill) : f.vm1;
            dialog.setRedItem(red);
            dialog.setBlueItem(blue);
            dialog.setWindow(w);
            dialog.findChild<QRadioButton *>(vertical ? "vertbtn" : "hozibtn")->click();
            dialog
                .findChild<QRadioButton *>(making == DialogAlternative ? "altLocation"
                                                                       : "defaultLocation")
                ->click();
            // Centre to centre: a measurement the members do not make of their own.
            for (const char *box : {"selecteditem_location", "seconditem_location"})
                dialog.findChild<QComboBox *>(box)->setCurrentText(QStringLiteral("Center"));
            dialog.createMeasurement();
        }
        QCOMPARE(watch->told(), QStringList());
        QCOMPARE(watch->changed(), QStringList());
        watch.reset();
        QCOMPARE(w->measurements().size() + w->vMeasurements().size(), before + made);
        QCOMPARE(FramorTest::figureFaults(w), QStringList());
        // The lanes are those a read of the window lays out.
        const QString text = w->toXml();
        QVERIFY(text != textBefore);
        const std::unique_ptr<ElevationView> read = FramorTest::readBack(w);
        QCOMPARE(read->window()->toXml(), text);
    }
};

FRAMOR_TEST_MAIN(MeasuringMovesNothingTest)
#include "tst_measuringmovesnothing.moc"
