#pragma once

#include <QString>
#include <QStringList>

class FrameItem;
class Measurement;
class Window;

namespace FramorTest {

// Where the measured side of an item stands ("Left", "Center", "Right", "Top", "Bottom"),
// read off the item.
double measuredSide(const FrameItem *item, const QString &side, bool vertical);

// The figure a measurement between those sides must show: the distance, in the window's units.
QString figureBetween(const Measurement *measurement);

// A line for every measurement of the window whose figure is not the distance between its
// items as they stand, naming it, its items and both figures; empty when every one is.
QStringList figureFaults(Window *window);

} // namespace FramorTest
