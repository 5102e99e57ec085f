#pragma once

#include <QHash>
#include <QList>

class QGraphicsItem;

// The order in which the user selected a window's items. Qt keeps a scene's selection as a set
// of pointers, in the order of the items' addresses; what acts on several selected items (an
// alignment, a drag, a deletion) takes them in the order they were selected instead, so that
// the same edits give the same window.
class SelectionOrder
{
public:
    void noteSelected(const QGraphicsItem *item, bool selected);
    void forget(const QGraphicsItem *item) { m_stamps.remove(item); }
    // `selected` in the order the items were selected; any never noted after them, as given.
    QList<QGraphicsItem *> ordered(QList<QGraphicsItem *> selected) const;

private:
    QHash<const QGraphicsItem *, quint64> m_stamps;
    quint64 m_next = 0;
};
