#pragma once

#include <QtGlobal>

class QDomElement;

// The "Position" element of an item's XML: where the item sits (X, Y) and its size (W, H).
// Every figure is 0 when the element or its attribute is missing.
struct ItemPosition
{
    qreal x = 0;
    qreal y = 0;
    qreal w = 0;
    qreal h = 0;

    // The item element's Position child; the last one counts when there are several.
    static ItemPosition read(const QDomElement &item);
};
