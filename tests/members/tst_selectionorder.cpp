#include "tests/members/ArrangeFixture.h"
#include "tests/members/EditCatalogue.h"
#include "tests/members/UserSteps.h"
#include "tests/support/TestMain.h"
#include "tests/support/WindowProbe.h"

#include <memory>
#include <vector>

// What acts on several selected items takes them in the order the user selected them, whatever
// order Qt keeps its selection set in (that of the items' addresses): the same edits give the
// same window. Each case is made on fresh fixtures until both orders of the set were met.
namespace {

// The fixture's members and pane by their place: jambs 0 and 1, head 2, sill 3, mullions 4 and
// 5, transom 6, pane 7.
QList<FrameItem *> itemsOf(const ArrangeFixture &f)
{
    return {f.jambL, f.jambR, f.head, f.sill, f.vm1, f.vm2, f.transom, f.glass};
}

enum class Edit { AlignLefts, Drag };

struct Outcome
{
    bool storedInOrder = false; // Qt's set holds the last two selected in the order selected
    QString text;
};

// The items selected in `order` on a fresh fixture (the same names every time), then the edit.
// The fixture is kept, so that the next one has other addresses.
Outcome run(const QList<int> &order, Edit edit, QPointF offset,
            std::vector<std::unique_ptr<ArrangeFixture>> *kept)
{
    auto draws = std::make_shared<quint32>(0);
    FrameItem::setRandomSource([draws] { return (*draws)++ * 7919u; });
    kept->push_back(std::make_unique<ArrangeFixture>());
    ArrangeFixture &f = *kept->back();
    const QList<FrameItem *> items = itemsOf(f);
    QList<FrameItem *> selected;
    for (int i : order)
        selected << items.at(i);
    f.window()->clearSelection();
    for (FrameItem *item : std::as_const(selected))
        item->setSelected(true);
    const QList<QGraphicsItem *> stored = f.window()->selectedItems();
    Outcome outcome;
    outcome.storedInOrder =
        stored.indexOf(selected.at(selected.size() - 2)) < stored.indexOf(selected.last());
    if (edit == Edit::AlignLefts)
        f.window()->alignLefts();
    else
        dragBy(selected.last(), offset);
    settle();
    f.window()->clearSelection();
    outcome.text = f.window()->toXml();
    FrameItem::setRandomSource({});
    return outcome;
}

} // namespace

class SelectionOrderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(loadEditCatalogue(&error), qPrintable(error));
    }

    void sameWhateverTheSetOrder_data()
    {
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<int>("edit");
        QTest::addColumn<QPointF>("offset");
        // Both mullions aligned to the left jamb: the first one selected goes first and the
        // other meets it.
        QTest::newRow("Left Align of both mullions to the jamb")
            << QList<int>{0, 4, 5} << int(Edit::AlignLefts) << QPointF();
        // The head dragged down with both jambs: the jamb moved first pulls the head along.
        QTest::newRow("drag of the head with both jambs")
            << QList<int>{0, 1, 2} << int(Edit::Drag) << QPointF(0, 114);
        QTest::newRow("drag of the right jamb with the left one and the head")
            << QList<int>{0, 2, 1} << int(Edit::Drag) << QPointF(0, 114);
    }
    void sameWhateverTheSetOrder()
    {
        QFETCH(QList<int>, order);
        QFETCH(int, edit);
        QFETCH(QPointF, offset);
        QString inOrder;
        QString outOfOrder;
        std::vector<std::unique_ptr<ArrangeFixture>> kept;
        for (int tries = 0; tries < 64 && (inOrder.isNull() || outOfOrder.isNull()); ++tries) {
            const Outcome outcome = run(order, Edit(edit), offset, &kept);
            (outcome.storedInOrder ? inOrder : outOfOrder) = outcome.text;
        }
        QVERIFY2(!inOrder.isNull() && !outOfOrder.isNull(),
                 "Qt's selection set never held the items in both orders");
        QVERIFY2(inOrder == outOfOrder, qPrintable(FramorTest::textDiff(inOrder, outOfOrder)));
    }
};

FRAMOR_TEST_MAIN(SelectionOrderTest)
#include "tst_selectionorder.moc"
