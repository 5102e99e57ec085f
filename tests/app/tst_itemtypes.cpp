#include "tests/support/TestMain.h"

#include "infills/Door.h"
#include "infills/Label.h"
#include "infills/LineItem.h"
#include "infills/VMItem.h"
#include "infills/Vent.h"
#include "members/HGridLine.h"
#include "members/HMullion.h"
#include "members/VGridLine.h"
#include "members/VMullion.h"
#include "scene/Window.h"

#include <QGraphicsPolygonItem>

#include <functional>
#include <memory>

namespace {

struct Kind
{
    const char *name;
    int type;
    bool infill;
    std::function<FrameItem *(Window *)> make;
    // True when qgraphicsitem_cast to this kind's class finds `item`.
    std::function<bool(QGraphicsItem *)> casts;
};

template<typename T>
Kind kind(const char *name, bool infill)
{
    return {name, T::Type, infill, [](Window *window) { return new T(nullptr, window); },
            [](QGraphicsItem *item) {
                T *cast = qgraphicsitem_cast<T *>(item);
                return cast && static_cast<QGraphicsItem *>(cast) == item;
            }};
}

const QList<Kind> &kinds()
{
    static const QList<Kind> list{
        kind<HMullion>("HMullion", false),
        kind<VMullion>("VMullion", false),
        kind<HGridLine>("HGridLine", false),
        kind<VGridLine>("VGridLine", false),
        kind<Glass>("Glass", true),
        kind<Vent>("Vent", true),
        kind<Door>("Door", true),
        kind<MItem>("MItem", false),
        kind<VMItem>("VMItem", false),
        kind<Label>("Label", false),
        kind<LineItem>("LineItem", false),
    };
    return list;
}

} // namespace

class ItemTypesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void castFindsOnlyItsKind_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < kinds().size(); ++i)
            QTest::newRow(kinds().at(i).name) << i;
    }
    // Each kind answers its own type, is found by its own cast and by no other kind's (a base's
    // cast, Glass for a vent, included), and says whether it fills an opening.
    void castFindsOnlyItsKind()
    {
        QFETCH(int, index);
        const Kind &mine = kinds().at(index);
        Window window;
        FrameItem *item = mine.make(&window);
        QCOMPARE(item->type(), mine.type);
        QCOMPARE(item->className(), QString::fromLatin1(mine.name));
        QCOMPARE(item->isInfill(), mine.infill);
        for (const Kind &other : kinds())
            QVERIFY2(other.casts(item) == (&other == &mine), other.name);
    }

    // The bases have numbers of their own, so that their cast finds no kind and nothing else
    // passes for an item.
    void basesAndPlainItems()
    {
        Window window;
        QGraphicsPolygonItem plain;
        QList<int> seen;
        for (const Kind &k : kinds()) {
            QVERIFY2(!seen.contains(k.type), k.name);
            seen << k.type;
            QVERIFY2(!k.casts(&plain), k.name);
            FrameItem *item = k.make(&window);
            QVERIFY2(!qgraphicsitem_cast<FrameItem *>(item), k.name);
            QVERIFY2(!qgraphicsitem_cast<Mullion *>(item), k.name);
            QVERIFY2(!qgraphicsitem_cast<GridLine *>(item), k.name);
        }
        QVERIFY(!qgraphicsitem_cast<FrameItem *>(&plain));
        QVERIFY(!qgraphicsitem_cast<Mullion *>(&plain));
    }
};

FRAMOR_TEST_MAIN(ItemTypesTest)
#include "tst_itemtypes.moc"
