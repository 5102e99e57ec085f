#pragma once

#include "scene/FrameItem.h"

#include <QString>

// What the source files of Window share about the items of its scene.
namespace WindowItems {

// The tag an item carries as data(0): "MVObject" for members and panes, "Measurement", ...;
// an item's text child that takes part in nothing carries tagNotAvailable.
inline QString tagOf(const QGraphicsItem *item)
{
    return item->data(0).toString();
}

inline const QString tagNotAvailable = QStringLiteral("NOT AVAILABLE");

// A FrameItem that lookups may return: null for other items and those on their way out.
inline FrameItem *liveFrameItem(QGraphicsItem *item)
{
    auto *frameItem = dynamic_cast<FrameItem *>(item);
    if (!frameItem || frameItem->isScheduledForDeletion())
        return nullptr;
    return frameItem;
}

} // namespace WindowItems
