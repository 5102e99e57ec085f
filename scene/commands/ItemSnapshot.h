#pragma once

#include <QDomElement>

class FrameItem;
class QDomDocument;
class Window;

// An item's snapshot, as FrameItem::dumpDom writes it: an ITEM element around the element of
// the item's class.
namespace ItemSnapshot {

// The class element; null when the snapshot holds none.
QDomElement element(const QDomDocument &snapshot);

// The item built again from the snapshot, with its old name, after it has found its
// neighbours; null when the snapshot or the factory gives none.
FrameItem *rebuild(Window *window, const QDomDocument &snapshot);

} // namespace ItemSnapshot
