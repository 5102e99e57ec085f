#pragma once

#include "infills/Glass.h"
#include "members/GridLine.h"
#include "members/HMullion.h"
#include "members/VMullion.h"
#include "scene/ElevationView.h"
#include "scene/Window.h"

#include <memory>

// The elevation of the arranging tests, built as a user builds it (through the view's item
// creation, which also makes the members' measurements), metric, on tests/fixtures/members.sql
// (which the test loads first): jambs at x 0 and 1900 (50 x 2000), head and sill between
// them, two vertical mullions at x 600 and 1250 making three bays, a transom in the middle bay
// at y 1000, and a pane in the left bay.
struct ArrangeFixture
{
    explicit ArrangeFixture(bool metric = true);
    ~ArrangeFixture();

    Window *window() const { return view->window(); }
    QList<Mullion *> members() const;

    std::unique_ptr<ElevationView> view;
    VMullion *jambL = nullptr;
    VMullion *jambR = nullptr;
    HMullion *head = nullptr;
    HMullion *sill = nullptr;
    VMullion *vm1 = nullptr;
    VMullion *vm2 = nullptr;
    HMullion *transom = nullptr;
    Glass *glass = nullptr;
};

// A free member of the fixture catalogue, made directly (it joins nothing).
HMullion *freeHMullion(Window *window, QPointF at, qreal length,
                       const QString &detail = QStringLiteral("HM-1"));
VMullion *freeVMullion(Window *window, QPointF at, qreal length,
                       const QString &detail = QStringLiteral("VM-1"));

// Runs the deferred deletes.
void settle();

// Everything of a kind in the window, in the scene's order.
template<typename T>
QList<T *> itemsOf(Window *window)
{
    QList<T *> found;
    for (QGraphicsItem *item : window->items()) {
        auto *t = dynamic_cast<T *>(item);
        if (t && !t->isScheduledForDeletion())
            found.append(t);
    }
    return found;
}
