#pragma once

#include <QtGlobal>

class QDomElement;

// The "Position" element of an item's XML: where the item sits (X, Y) and its size (W, H).
// A figure that is missing or unreadable is 0, as for an item without the element.
struct ItemPosition
{
    qreal x = 0;
    qreal y = 0;
    qreal w = 0;
    qreal h = 0;

    // The figures to read; those not read stay 0. An attribute read costs a walk to nodes far
    // apart in memory: a reader that needs two reads two.
    enum Figure { X = 1, Y = 2, W = 4, H = 8, Place = X | Y, All = X | Y | W | H };

    // Read from the Position element itself (the kinds meet it as they walk their element).
    static ItemPosition of(const QDomElement &position, int figures = All);
};
