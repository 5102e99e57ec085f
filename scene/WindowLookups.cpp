// Window: the lookups of items by name, by direction and by collision.
#include "scene/Window.h"

#include "core/Logging.h"
#include "scene/FrameIndex.h"
#include "scene/FrameItem.h"
#include "scene/WindowItems.h"

#include <algorithm>

using WindowItems::liveFrameItem;
using WindowItems::tagOf;

// Returns the first live match in list order, so with duplicate names the earlier item wins. An
// empty name matches the first live item that has no name.
FrameItem *findItemByName(const QString &name, const QList<QGraphicsItem *> &items)
{
    for (QGraphicsItem *item : items) {
        FrameItem *frameItem = liveFrameItem(item);
        if (frameItem && frameItem->objectName() == name)
            return frameItem;
    }
    return nullptr;
}

bool Window::nameExists(const QString &name) const
{
    if (!findItem(name))
        return false;
    qCDebug(lcScene).noquote() << "\"" + name + "\" already in window";
    return true;
}

// Compares the edges that face the searcher: going down the smallest top wins, going up the
// largest bottom. It does not test whether a candidate lies on the right side at all; the caller's
// band has to see to that.
FrameItem *Window::closestInDirection(QChar direction,
                                      const QList<QGraphicsItem *> &candidates) const
{
    QList<FrameItem *> items;
    for (QGraphicsItem *item : candidates) {
        if (FrameItem *frameItem = liveFrameItem(item))
            items.append(frameItem);
    }
    if (items.isEmpty())
        return nullptr;
    FrameItem *choice = items.first();
    const char d = char(direction.toLower().unicode());
    for (int i = 1; i < items.size(); ++i) {
        FrameItem *candidate = items.at(i);
        bool replace = false;
        // The comparisons include equality, so on a tie the later candidate wins: tops of 300, 120
        // and 120 give the third item.
        switch (d) {
        case 'd':
            replace = choice->top() >= candidate->top();
            break;
        case 'u':
            replace = choice->bottom() <= candidate->bottom();
            break;
        case 'l':
            replace = choice->right() <= candidate->right();
            break;
        case 'r':
            replace = choice->left() >= candidate->left();
            break;
        default:
            return items.first();
        }
        if (replace)
            choice = candidate;
    }
    return choice;
}

namespace {

bool isDirection(QChar direction)
{
    return QStringLiteral("dulrDULR").contains(direction);
}

} // namespace

// Looks along a strip two units wide from the point to the frame's edge. In a frame whose bottom
// is 1000, going down from (400, 300) searches x 399 to 401 and y 300 to 1000. A point on or
// beyond that edge gives null. An empty type list accepts any live frame item.
FrameItem *Window::itemInDirection(QChar direction, QPointF point, const QList<int> &types) const
{
    if (!isDirection(direction))
        return nullptr;
    const QRectF frame = m_frameRect;
    QRectF strip;
    switch (char(direction.toLower().unicode())) {
    case 'd':
        if (point.y() >= frame.bottom())
            return nullptr;
        strip = QRectF(QPointF(point.x() - 1, point.y()), QPointF(point.x() + 1, frame.bottom()));
        break;
    case 'u':
        if (frame.top() >= point.y())
            return nullptr;
        strip = QRectF(QPointF(point.x() - 1, frame.top()), QPointF(point.x() + 1, point.y()));
        break;
    case 'r':
        if (point.x() >= frame.right())
            return nullptr;
        strip = QRectF(QPointF(point.x(), point.y() - 1), QPointF(frame.right(), point.y() + 1));
        break;
    // Only left can arrive here, as isDirection() has let through just the four letters in either
    // case.
    default:
        if (frame.left() >= point.x())
            return nullptr;
        strip = QRectF(QPointF(frame.left(), point.y() - 1), QPointF(point.x(), point.y() + 1));
        break;
    }
    // No asker is passed, so an item lying at the point itself can be the answer; callers start
    // outside their own item.
    return closestInScene(direction, strip, nullptr, types);
}

// Searches the full width or height of rect, from its edge to the frame's. The band touches the
// asker's side, which is why the asker is passed on to be skipped. Unlike itemInDirection(), an
// empty type list gives null.
FrameItem *Window::itemOfClassInDirection(QChar direction, const QRectF &rect,
                                          QGraphicsItem *asker, const QList<int> &types) const
{
    if (!isDirection(direction) || types.isEmpty())
        return nullptr;
    const QRectF frame = m_frameRect;
    QRectF band;
    switch (char(direction.toLower().unicode())) {
    case 'd':
        band = QRectF(rect.x(), rect.bottom(), rect.width(), frame.bottom() - rect.bottom());
        break;
    case 'u':
        band = QRectF(rect.x(), frame.top(), rect.width(), rect.top() - frame.top());
        break;
    case 'r':
        band = QRectF(rect.right(), rect.y(), frame.right() - rect.right(), rect.height());
        break;
    default:
        band = QRectF(frame.left(), rect.y(), rect.left() - frame.left(), rect.height());
        break;
    }
    // A rect reaching past the frame gives a negative extent. With the frame's bottom at 1000 and
    // the rect's at 1010 the height is -10, which normalized() turns into a band from 1000 to
    // 1010.
    return closestInScene(direction, band.normalized(), asker, types);
}

FrameItem *Window::closestInScene(QChar direction, const QRectF &band, QGraphicsItem *asker,
                                  const QList<int> &types) const
{
    // The index answers for the frame items of given types; any item at all (no types) and
    // what the index cannot hold are looked for in the band itself.
    FrameItem *found = nullptr;
    // The return value says whether the index could answer; found may still be null then, meaning
    // that nothing lies that way, and the scene is not searched again.
    if (!types.isEmpty() && !m_tearingDown &&
        m_frameIndex->closest(direction, band, asker, types, &found))
        return found;
    QList<QGraphicsItem *> candidates;
    for (QGraphicsItem *item : items(band, Qt::IntersectsItemBoundingRect, Qt::DescendingOrder)) {
        if (item == asker)
            continue;
        FrameItem *frameItem = liveFrameItem(item);
        if (!frameItem)
            continue;
        // The tag and type tests apply only when types are given.
        if (!types.isEmpty() &&
            (tagOf(item) != QLatin1String("MVObject") || !types.contains(frameItem->type())))
            continue;
        // Candidates arrive topmost first, so on equal edges closestInDirection() settles on the
        // lower one.
        candidates.append(item);
    }
    return closestInDirection(direction, candidates);
}

QList<FrameItem *> Window::collidingFrameItems(const FrameItem *item) const
{
    QList<FrameItem *> colliding;
    // A shape reaches past the bounding rectangle by the hairline it is stroked with: far less
    // than a thousandth of a millimetre.
    QList<FrameItem *> beside;
    // The index is asked only about items of this scene, and not during teardown. It narrows the
    // choice by rectangle; the shape test below decides.
    if (item->scene() == this && !m_tearingDown &&
        m_frameIndex->near(item->sceneBoundingRect(), 0.001, item, &beside)) {
        for (FrameItem *other : std::as_const(beside)) {
            // The scene leaves hidden items out before it asks for shapes.
            if (other->isVisible() && item->collidesWithItem(other, Qt::IntersectsItemShape))
                colliding.append(other);
        }
        // In the scene's order: the top one first.
        std::sort(colliding.begin(), colliding.end(),
                  [this](FrameItem *a, FrameItem *b) { return m_frameIndex->stacksAbove(a, b); });
        return colliding;
    }
    // This asks the item's own scene, so an item that is in no scene gets an empty list.
    for (QGraphicsItem *other : item->collidingItems(Qt::IntersectsItemShape)) {
        if (auto *frameItem = dynamic_cast<FrameItem *>(other))
            colliding.append(frameItem);
    }
    return colliding;
}
