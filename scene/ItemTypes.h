#pragma once

#include <QGraphicsItem>

// The type() of every item kind, all in one place so that no two kinds share a number. Code
// tells kinds apart by these (through qgraphicsitem_cast or a lookup's list of types), never by
// a class name, which names the XML element only. qgraphicsitem_cast matches the exact type:
// a base such as Mullion or Glass has a number of its own, and its kinds are found through
// qobject_cast or a virtual.
enum ItemType : int {
    FrameItemType = QGraphicsItem::UserType + 1,
    MullionType,
    HMullionType,
    VMullionType,
    GridLineType,
    HGridLineType,
    VGridLineType,
    GlassType,
    VentType,
    DoorType,
    MItemType,
    VMItemType,
    LabelType,
    LineItemType,
    // Kinds made outside the program (tests) number from here.
    FirstOtherItemType = QGraphicsItem::UserType + 100,
};
