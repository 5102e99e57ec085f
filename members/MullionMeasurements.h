#pragma once

#include <QList>
#include <QString>

class FrameItem;
class Measurement;
class Mullion;
class Window;

// The dimension lines a member makes for itself: its own span, from end to end (or from its own
// edge where an end is missing), and the clear distance to the nearest member across on each
// side (above and below a horizontal member, left and right of a vertical one). Those the
// window has already are left alone, so that making them again adds nothing.
// One the user deleted is not made again.
class MullionMeasurements
{
public:
    // Makes those the member lacks; true when one was missing and made.
    static bool complete(Mullion *member);
    // The name by which the member remembers the measurement as one of its own the user
    // deleted; empty when it is none of the member's own.
    static QString ownName(Mullion *member, const Measurement *measurement);

private:
    // A measurement of the kind between a on side sa and b on side sb.
    struct Wanted
    {
        bool vertical = false;
        FrameItem *a = nullptr;
        QString sa;
        FrameItem *b = nullptr;
        QString sb;
    };
    static QList<Wanted> wanted(Mullion *member);
    // The same for either pair first.
    static QString nameOf(const Wanted &measurement);
    // The measurement, unless there is one; true when it was made.
    static bool ensure(Window *window, const Wanted &measurement);
};
