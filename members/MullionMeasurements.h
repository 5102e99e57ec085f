#pragma once

#include <QString>

class FrameItem;
class Mullion;
class Window;

// The dimension lines a member makes for itself: its own span, from end to end (or from its own
// edge where an end is missing), and the clear distance to the nearest member across on each
// side (above and below a horizontal member, left and right of a vertical one). Those the
// window has already are left alone, so that making them again adds nothing.
class MullionMeasurements
{
public:
    static void create(Mullion *member);

private:
    // A measurement of the kind between a on side sa and b on side sb, unless there is one.
    static void ensure(Window *window, bool vertical, FrameItem *a, const QString &sa,
                       FrameItem *b, const QString &sb);
};
