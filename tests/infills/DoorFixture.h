#pragma once

#include "infills/Door.h"
#include "members/GridLine.h"
#include "members/HMullion.h"
#include "members/VMullion.h"
#include "scene/Window.h"

#include <QMap>

// The door tests' elevation on tests/fixtures/doors.sql: series D100 of SUP, job 7, window W1,
// metric; jambs "JambL" (x 0..50) and "JambR" (x 1000..1050) from y 0 to 2160, "Head"
// (y 0..50) between them, and the door "D" of detail D-1 under the head: 950 x 2110 in the
// opening, so width() 900 and length() 2100 once the stops are taken off.
struct DoorFixture
{
    explicit DoorFixture(int frames = 1);

    // Gives the door these texts of its window XML elements (others as they are) and lets it
    // find its neighbours again.
    void setFields(const QMap<QString, QString> &fields);

    Window window;
    VMullion *jambL = nullptr;
    VMullion *jambR = nullptr;
    HMullion *head = nullptr;
    Door *door = nullptr;
};

// The door's class element with the given texts in place of its own.
QDomElement doorElement(Door *door, QDomDocument &document, const QMap<QString, QString> &fields);
