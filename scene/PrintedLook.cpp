/*
 * Puts a scene's frame items into the black pen and lists the scene as printing; the destructor
 * undoes both. Code that paints can ask isOn whether its scene is listed.
 */
#include "scene/PrintedLook.h"

#include "scene/FrameItem.h"

#include <QGraphicsScene>
#include <QSet>

namespace {

// The scenes whose drawings are being painted; GUI thread only.
QSet<const QGraphicsScene *> &printing()
{
    static QSet<const QGraphicsScene *> scenes;
    return scenes;
}

} // namespace

PrintedLook::PrintedLook(QGraphicsScene *window)
    : m_window(window)
{
    if (!m_window)
        return;
    printing().insert(m_window);
    for (QGraphicsItem *item : m_window->items()) {
        auto *frameItem = dynamic_cast<FrameItem *>(item);
        if (!frameItem || frameItem->pen() == blackPen())
            continue;
        // Only items whose pen really changes are recorded, so the others are not touched on the
        // way back.
        m_screenPens.append({frameItem, frameItem->pen()});
        frameItem->setPen(blackPen());
    }
}

PrintedLook::~PrintedLook()
{
    if (!m_window)
        return;
    for (const auto &[item, pen] : std::as_const(m_screenPens)) {
        // The QPointer reads null if the item was deleted meanwhile.
        if (item)
            item->setPen(pen);
    }
    printing().remove(m_window);
}

bool PrintedLook::isOn(const QGraphicsScene *scene)
{
    return scene && printing().contains(scene);
}
