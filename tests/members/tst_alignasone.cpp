#include "tests/members/ArrangeFixture.h"
#include "tests/support/Catalogue.h"
#include "tests/support/Figures.h"
#include "tests/support/SampleJob.h"
#include "tests/support/TestMain.h"

#include "scene/Measurement.h"

#include <QUndoStack>

#include <memory>

// An alignment moves its members as one and works their measurements out once, at the end:
// the window it leaves is the one the same moves made one by one leave, figure for figure and
// lane for lane, and the one a read of it gives back.
namespace {

// A window of fourteen bays as a user draws it (the members making their own measurements),
// metric: jambs at x 0 and 14000, head and sill, mullions every 1000 mm and a transom in every
// bay at one of seven heights, so that measurements of equal spans share chains. Names come
// from a sequence of `seed`, so that two windows built alike have the same.
struct Bays
{
    static constexpr int count = 14;

    explicit Bays(quint32 seed)
        : view(std::make_unique<ElevationView>())
    {
        FrameItem::setRandomSource([seed]() mutable {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) & 0x7fff;
        });
        Window *w = view->window();
        w->setSeriesName(QStringLiteral("S100"));
        w->setMetric(true);
        w->setSceneRect(-1000, -1000, count * 1000 + 3000, 5000);
        const auto make = [this](const char *type, const char *detail, QPointF at) {
            return qobject_cast<Mullion *>(
                view->createNewItem(QString::fromLatin1(type), QString::fromLatin1(detail), at));
        };
        for (qreal x : {0.0, count * 1000.0}) {
            Mullion *jamb = make("Jamb", "JAMB-1", QPointF(x, 0));
            jamb->setLength(2000);
            jamb->emitAll();
        }
        make("Head", "HEAD-1", QPointF(500, 20));
        make("Sill", "SILL-1", QPointF(500, 1960));
        for (int bay = 1; bay < count; ++bay)
            make("VMullions", "VM-1", QPointF(bay * 1000.0, 500));
        for (int bay = 0; bay < count; ++bay)
            transoms.append(
                make("HMullions", "HM-1", QPointF(bay * 1000.0 + 300, 700 + (bay % 7) * 100)));
        FrameItem::setRandomSource({});
        w->clearSelection();
        w->restackMeasurements();
    }

    Window *window() const { return view->window(); }

    std::unique_ptr<ElevationView> view;
    QList<Mullion *> transoms;
};

enum Edge { Top, Bottom };

} // namespace

class AlignAsOneTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
    }

    void alignment_data()
    {
        QTest::addColumn<int>("edge");
        QTest::addColumn<int>("red"); // the transom the others align to
        QTest::addColumn<quint32>("names");
        for (quint32 names : {7u, 8u, 9u, 10u}) {
            const QByteArray n = " (names " + QByteArray::number(names) + ")";
            QTest::newRow("tops to the highest" + n) << int(Top) << 0 << names;
            QTest::newRow("tops to the lowest" + n) << int(Top) << 6 << names;
            QTest::newRow("bottoms to the middle" + n) << int(Bottom) << 3 << names;
            QTest::newRow("bottoms to the last bay's" + n) << int(Bottom) << 13 << names;
        }
    }
    void alignment()
    {
        QFETCH(int, edge);
        QFETCH(int, red);
        QFETCH(quint32, names);
        Bays aligned(names);
        Bays oneByOne(names);
        QCOMPARE(aligned.transoms.size(), Bays::count);
        QCOMPARE(aligned.window()->toXml(), oneByOne.window()->toXml());
        Window *w = aligned.window();
        const QString before = w->toXml();
        // Red first, then the others in the order the scene lists the selection.
        aligned.transoms.at(red)->setSelected(true);
        for (Mullion *transom : std::as_const(aligned.transoms))
            transom->setSelected(true);
        QCOMPARE(w->redItem(), aligned.transoms.at(red));
        if (edge == Top)
            w->alignTops();
        else
            w->alignBottoms();
        QCOMPARE(w->undoStack()->count(), 1);

        // The same moves one at a time, each measurement following at once, in the order the
        // alignment took them.
        Window *o = oneByOne.window();
        const Mullion *redTransom = oneByOne.transoms.at(red);
        const qreal value = edge == Top ? redTransom->top() : redTransom->bottom();
        for (QGraphicsItem *item : w->selectedInOrder()) {
            auto *member = dynamic_cast<Mullion *>(item);
            const int i = aligned.transoms.indexOf(member);
            QVERIFY(i >= 0);
            if (i == red)
                continue;
            if (edge == Top)
                oneByOne.transoms.at(i)->setT(value);
            else
                oneByOne.transoms.at(i)->setB(value);
        }
        o->checkItems();
        const QString text = w->toXml();
        QVERIFY(text != before);
        QCOMPARE(text, o->toXml());
        QCOMPARE(FramorTest::figureFaults(w), QStringList());
        const std::unique_ptr<ElevationView> read = FramorTest::readBack(w);
        QCOMPARE(read->window()->toXml(), text);
        w->undoStack()->undo();
        QCOMPARE(w->toXml(), before);
    }
};

FRAMOR_TEST_MAIN(AlignAsOneTest)
#include "tst_alignasone.moc"
