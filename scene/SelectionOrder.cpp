/*
 * Gives each item a rising stamp when it is selected and sorts by it; selecting an item again
 * moves it to the end.
 */
#include "scene/SelectionOrder.h"

#include <algorithm>
#include <limits>

void SelectionOrder::noteSelected(const QGraphicsItem *item, bool selected)
{
    if (selected)
        m_stamps.insert(item, ++m_next);
    else
        m_stamps.remove(item);
}

QList<QGraphicsItem *> SelectionOrder::ordered(QList<QGraphicsItem *> selected) const
{
    const auto stamp = [this](const QGraphicsItem *item) {
        return m_stamps.value(item, std::numeric_limits<quint64>::max());
    };
    // Only items without a stamp can tie, and the stable sort keeps those as given.
    std::stable_sort(
        selected.begin(), selected.end(),
        [&stamp](const QGraphicsItem *a, const QGraphicsItem *b) { return stamp(a) < stamp(b); });
    return selected;
}
