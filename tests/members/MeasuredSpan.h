#pragma once

#include <QString>

class FrameItem;
class Measurement;
class Window;

// A measurement's figure worked out from the rule: the distance along its axis between the
// sides (or centres) of its two items that it names, read off the items as they stand.

// Where the named side of an item stands: x for a horizontal measurement, y for a vertical one.
qreal sideOf(const FrameItem *item, const QString &side, bool vertical);

struct Span
{
    qreal lo;
    qreal hi;
};

// The span between the measurement's items, smaller coordinate first.
Span spanOf(const Measurement *m);

// A length as the window shows it: millimetres to a tenth, or inches to a 32nd.
QString figureText(const Window *window, qreal length);

// Empty when the measurement shows the distance between its items; else what it shows and what
// it should, naming the measurement and its items.
QString figureFault(const Window *window, const Measurement *m);
