#pragma once

#include "members/HMullion.h"
#include "members/VGridLine.h"
#include "members/VMullion.h"
#include "scene/Window.h"

#include <QMap>

// The test elevation of the members' tests, on tests/fixtures/members.sql: two jambs, a head and
// a sill between them, a vertical mullion from head to sill, a transom from the left jamb to
// the mullion, and a cut, anchored vertical grid line at x 1000 linked to the head.
struct MemberFixture
{
    explicit MemberFixture(bool linkGridLineFirst = false, bool metric = true, int frames = 1);

    // Member role ("JambL", "Head", ...) by object name.
    QString roleOf(const QString &name) const { return roles.value(name); }

    Window window;
    VMullion *jambL = nullptr;
    VMullion *jambR = nullptr;
    HMullion *head = nullptr;
    HMullion *sill = nullptr;
    VMullion *vm = nullptr;
    HMullion *transom = nullptr;
    VGridLine *grid = nullptr;
    QMap<QString, QString> roles;
};

// A free member in `window` at (x, y) of the given length (along its axis).
HMullion *makeHMullion(Window *window, const QString &type, const QString &detail, QPointF at,
                       qreal length = 1);
VMullion *makeVMullion(Window *window, const QString &type, const QString &detail, QPointF at,
                       qreal length = 1);
