#pragma once

#include <QString>
#include <QStringList>

class FrameItem;
class Measurement;
class Window;

// A measurement's figure worked out from the rule: the distance along its axis between the
// sides (or centres) of its two items that it names, read off the items as they stand.
namespace FramorTest {

// Where the measured side of an item stands ("Left", "Center", "Right", "Top", "Bottom"): x for
// a horizontal measurement, y for a vertical one.
double measuredSide(const FrameItem *item, const QString &side, bool vertical);

struct Span
{
    double lo;
    double hi;
};

// The span between the measurement's items, smaller coordinate first.
Span spanOf(const Measurement *m);

// A length as the window shows it: millimetres to a tenth, or inches to a 32nd.
QString figureText(const Window *window, double length);

// The figure a measurement between those sides must show: the distance, in the window's units.
QString figureBetween(const Measurement *measurement);

// Empty when the measurement shows the distance between its items; else what it shows and what
// it should, naming the measurement and its items.
QString figureFault(const Measurement *measurement);

// A line for every measurement of the window whose figure is not the distance between its
// items as they stand (figureFault); empty when every one is. Measurements whose items are
// gone are left out.
QStringList figureFaults(Window *window);

} // namespace FramorTest
