/*
 * Carries out the window's commands on the red item and the current selection. A command that
 * changes the drawing does its work in a lambda handed to WindowEdit_Command::record. Inside it,
 * the command picks its items through red(), redAndBlue() or selectedFrameItems(), moves or
 * removes them, lets the window settle with checkItems() where positions changed, and marks undo
 * states with pushUndo(). Spacing, centring and run-through also hold the window's reloading flag
 * while they work, so every way out of them has to clear it again.
 */
#include "scene/WindowEditor.h"

#include "core/Dialogs.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "scene/AddMeasurement.h"
#include "scene/AdvancedDistance.h"
#include "scene/FrameItem.h"
#include "scene/HeldMeasurements.h"
#include "scene/Measurement.h"
#include "scene/Window.h"
#include "scene/commands/WindowEdit_Command.h"

#include <QPointer>

#include <algorithm>

namespace {

void warn(const QString &title, const QString &text)
{
    Messages::warning(nullptr, title, text);
}

void needRedAndBlue()
{
    warn(QStringLiteral("Error"), QStringLiteral("Need 1 red item and 1 blue item selected"));
}

void cannotJoin()
{
    warn(QStringLiteral("Can't join."), QStringLiteral("Item in range?\nAlready connected?"));
}

// In the order the user selected them: the result does not hang on the items' addresses.
QList<FrameItem *> selectedFrameItems(Window *window)
{
    // Graphics items that are not frame items, and frame items already scheduled for deletion, are
    // dropped here, so callers get no null entries and need no further check.
    QList<FrameItem *> items;
    for (QGraphicsItem *item : window->selectedInOrder()) {
        auto *frameItem = dynamic_cast<FrameItem *>(item);
        if (frameItem && !frameItem->isScheduledForDeletion())
            items.append(frameItem);
    }
    return items;
}

} // namespace

// Gives null when there is no red item, when it is not a FrameItem, or when it is scheduled for
// deletion, so callers need only one null test.
FrameItem *WindowEditor::red() const
{
    auto *item = dynamic_cast<FrameItem *>(m_window->redItem());
    return item && !item->isScheduledForDeletion() ? item : nullptr;
}

bool WindowEditor::redAndBlue(FrameItem **red, FrameItem **blue) const
{
    *red = this->red();
    QList<FrameItem *> blues = selectedFrameItems(m_window);
    // Red may or may not be part of the selection. With red R, the selections {R, B} and {B} both
    // leave exactly B and succeed, while {R, B, C} leaves two and fails. On failure *red has been
    // written but *blue has not.
    blues.removeAll(*red);
    if (!*red || blues.size() != 1)
        return false;
    *blue = blues.first();
    return true;
}

bool WindowEditor::isInfill(const FrameItem *item)
{
    return item && item->isInfill();
}

void WindowEditor::reconnectInfills(const QList<FrameItem *> &infills)
{
    for (FrameItem *infill : infills)
        infill->connect();
}

// --- joining ---------------------------------------------------------------------------------

void WindowEditor::connect2Items()
{
    WindowEdit_Command::record(m_window, tr("Connect Items"), [this] {
        FrameItem *red = nullptr;
        FrameItem *blue = nullptr;
        if (!redAndBlue(&red, &blue)) {
            needRedAndBlue();
            return;
        }
        join(red, blue);
    });
}

void WindowEditor::join(FrameItem *red, FrameItem *blue)
{
    // Only Done marks an undo state. Unsupported leaves the switch to reach the warning below it,
    // while the other two results return from their own case.
    switch (red->joinWith(blue)) {
    case FrameItem::Edit::Done:
        m_window->pushUndo(false);
        return;
    case FrameItem::Edit::Refused:
        cannotJoin();
        return;
    case FrameItem::Edit::Unsupported:
        break;
    }
    warn(QStringLiteral("Connection Unsupported"), QStringLiteral("Cannot Complete connection!"));
}

void WindowEditor::disconnect2Items()
{
    WindowEdit_Command::record(m_window, tr("Disconnect Items"), [this] {
        FrameItem *redItem = nullptr;
        FrameItem *blueItem = nullptr;
        if (!redAndBlue(&redItem, &blueItem)) {
            needRedAndBlue();
            return;
        }
        // Unsupported returns before the undo state is marked; Done and Refused both go on to
        // pushUndo().
        const FrameItem::Edit parted = redItem->partFrom(blueItem);
        if (parted == FrameItem::Edit::Unsupported) {
            warn(QStringLiteral("Disconnect Unsupported"),
                 QStringLiteral("Cannot Complete action!"));
            return;
        }
        if (parted == FrameItem::Edit::Refused)
            warn(QStringLiteral("Disconnect no performed"),
                 QStringLiteral("Items don't appear connected to each other"));
        m_window->pushUndo(false);
    });
}

// --- aligning and spacing --------------------------------------------------------------------

void WindowEditor::align(Edge edge)
{
    // Indexed by the Edge value, so the order must match the enum: Top is 0 and gives "Align
    // Tops", Right is 3 and gives "Align Rights". QT_TR_NOOP only marks the texts for translation;
    // tr() looks them up when the command runs.
    static const char *const names[] = {QT_TR_NOOP("Align Tops"), QT_TR_NOOP("Align Bottoms"),
                                        QT_TR_NOOP("Align Lefts"), QT_TR_NOOP("Align Rights")};
    WindowEdit_Command::record(m_window, tr(names[edge]), [this, edge] {
        FrameItem *red = this->red();
        if (!red) {
            warn(QString(), QStringLiteral("NO RED"));
            return;
        }
        // The edge is read once, before anything moves, so each item is sent to the same
        // coordinate.
        qreal value = 0;
        switch (edge) {
        case Top:
            value = red->top();
            break;
        case Bottom:
            value = red->bottom();
            break;
        case Left:
            value = red->left();
            break;
        case Right:
            value = red->right();
            break;
        }
        const QList<FrameItem *> selected = selectedFrameItems(m_window);
        if (selected.isEmpty()) {
            warn(QString(), QStringLiteral("NO BLUE"));
            return;
        }
        {
            // The members move as one: their measurements follow once, at the end.
            const HeldMeasurements held(m_window);
            for (FrameItem *item : selected) {
                // Red is the reference and stays where it is, even when it is among the selected
                // items.
                if (item == red)
                    continue;
                switch (edge) {
                case Top:
                    item->setT(value);
                    break;
                case Bottom:
                    item->setB(value);
                    break;
                case Left:
                    item->setL(value);
                    break;
                case Right:
                    item->setR(value);
                    break;
                }
            }
            m_window->checkItems();
        }
        // The inner block has ended by now, so the held measurements have been released before the
        // undo state is marked.
        m_window->pushUndo(false);
    });
}

void WindowEditor::equalizeSize()
{
    // Checked before record() is called, so without a red member there is neither a command nor a
    // message.
    FrameItem *red = this->red();
    if (!red || !red->isMember())
        return;
    WindowEdit_Command::record(m_window, tr("Equalize Size"), [this, red] {
        const qreal length = red->length();
        // Selected items that are not members, such as panes, are passed over rather than stopping
        // the command for the rest.
        for (FrameItem *member : selectedFrameItems(m_window)) {
            if (!member->isMember() || member == red)
                continue;
            member->setLength(length);
            member->emitAll();
        }
        m_window->checkItems();
        m_window->pushUndo(false);
    });
}

void WindowEditor::equalizeSpace()
{
    FrameItem *red = this->red();
    if (!red)
        return;
    // Spaces the selected items of red's own type. The two outermost stay put and those between
    // them are spread evenly; a group of one is centred between its neighbours instead.
    WindowEdit_Command::record(m_window, tr("Equalize Space"), [this, red] {
        m_window->setReloading(true);
        m_window->pushUndo(false);
        QList<FrameItem *> group;
        for (FrameItem *item : selectedFrameItems(m_window)) {
            if (item->type() == red->type())
                group.append(item);
        }
        const bool horizontal = red->type() == HMullionType;
        const bool vertical = red->type() == VMullionType;
        // Each way out below calls this, since otherwise the window would be left in its reloading
        // state. The flag is cleared first, so checkItems() runs with it off.
        const auto finish = [this] {
            m_window->setReloading(false);
            m_window->checkItems();
        };
        if (horizontal && group.size() == 1) {
            // A lone member is centred between its neighbours above and below.
            const QList<int> types{HMullionType};
            // The search starts one unit outside red's edge because itemInDirection() excludes no
            // item: starting on red itself could return red as its own neighbour.
            FrameItem *up =
                m_window->itemInDirection('u', QPointF(red->xCenter(), red->top() - 1), types);
            FrameItem *down =
                m_window->itemInDirection('d', QPointF(red->xCenter(), red->bottom() + 1), types);
            // With a neighbour missing on either side there is nothing to centre between, and red
            // stays where it is.
            if (up && down)
                red->setYC((up->yCenter() + down->yCenter()) / 2);
            finish();
            return;
        }
        if (vertical && group.size() == 1) {
            // A lone member is centred in the clear gap between its neighbours.
            const QList<int> types{VMullionType};
            FrameItem *left =
                m_window->itemInDirection('l', QPointF(red->left() - 1, red->yCenter()), types);
            FrameItem *right =
                m_window->itemInDirection('r', QPointF(red->right() + 1, red->yCenter()), types);
            // With the left neighbour ending at 50 and the right one starting at 850, the centre
            // goes to 50 + 800 * 0.5 = 450. Using the facing edges keeps the two gaps equal when
            // the neighbours differ in width.
            if (left && right)
                red->setXC(left->right() + (right->left() - left->right()) * 0.5);
            finish();
            return;
        }
        // With two items, both are outermost and nothing lies between them to move, hence the n >
        // 2 tests.
        const int n = group.size();
        if (horizontal && n > 2) {
            // Horizontal members are spaced by their centres.
            std::stable_sort(group.begin(), group.end(), [](FrameItem *a, FrameItem *b) {
                return a->yCenter() < b->yCenter();
            });
            // For four members with outer centres at 0 and 900, the inner ones go to 0 + 1 * 900 /
            // 3 = 300 and 0 + 2 * 900 / 3 = 600.
            const qreal first = group.first()->yCenter();
            const qreal last = group.last()->yCenter();
            for (int i = 1; i < n - 1; ++i)
                group.at(i)->setYC(first + i * (last - first) / (n - 1));
        } else if (vertical && n > 2) {
            // Vertical members are spaced by their clear gaps.
            std::stable_sort(group.begin(), group.end(), [](FrameItem *a, FrameItem *b) {
                return a->xCenter() < b->xCenter();
            });
            const qreal start = group.first()->right();
            const qreal end = group.last()->left();
            qreal widths = 0;
            for (int i = 1; i < n - 1; ++i)
                widths += group.at(i)->rectWidth();
            // n members leave n - 1 gaps. With start 50, end 1050 and two inner members 50 wide,
            // the gap is (1000 - 100) / 3 = 300. It turns negative, and the members overlap
            // evenly, when they are wider together than the space.
            const qreal gap = (end - start - widths) / (n - 1);
            // Has to run from left to right: each member is placed from the right edge of the one
            // before it, which has already been moved. In the example the left edges become 350
            // and 700.
            for (int i = 1; i < n - 1; ++i)
                group.at(i)->setL(group.at(i - 1)->right() + gap);
        }
        finish();
        m_window->pushUndo(false);
    });
}

void WindowEditor::centerHorizontally()
{
    FrameItem *red = this->red();
    if (!red)
        return;
    WindowEdit_Command::record(m_window, tr("Center Horizontally"), [this, red] {
        m_window->setReloading(true);
        m_window->pushUndo(false);
        // Any red item that is not horizontal selects the vertical members as the group, so red
        // need not be a member of it.
        const int kind = red->type() == HMullionType ? HMullionType : VMullionType;
        QList<FrameItem *> group;
        for (FrameItem *item : selectedFrameItems(m_window)) {
            if (item->type() == kind)
                group.append(item);
        }
        if (kind == VMullionType && !group.isEmpty()) {
            std::stable_sort(group.begin(), group.end(), [](FrameItem *a, FrameItem *b) {
                return a->xCenter() < b->xCenter();
            });
            FrameItem *leftmost = group.first();
            FrameItem *rightmost = group.last();
            // Measured over the outer edges, so the gaps inside the group count as part of its
            // width.
            const qreal width = rightmost->right() - leftmost->left();
            const QList<int> types{VMullionType};
            // Each neighbour is looked for at the height of the outer member on its side, starting
            // one unit beyond that member so that it does not find itself.
            FrameItem *left = m_window->itemInDirection(
                'l', QPointF(leftmost->left() - 1, leftmost->yCenter()), types);
            FrameItem *right = m_window->itemInDirection(
                'r', QPointF(rightmost->right() + 1, rightmost->yCenter()), types);
            // Centring needs a neighbour on both sides. This exit clears the reloading flag
            // itself, because it skips the common ending.
            if (!left || !right) {
                m_window->setReloading(false);
                m_window->checkItems();
                return;
            }
            // The group keeps its inner spacing and gets equal clear space on both sides.
            const qreal margin = (right->left() - left->right() - width) * 0.5;
            // With neighbours' facing edges at 50 and 1050 and a group from 100 to 400, the margin
            // is (1000 - 300) * 0.5 = 350 and the shift 350 - 50 = 300. The group ends up from 400
            // to 700. The shift is fixed before the loop because the loop moves leftmost.
            const qreal shift = margin - (leftmost->left() - left->right());
            for (FrameItem *member : std::as_const(group))
                member->setL(member->left() + shift);
        }
        m_window->setReloading(false);
        m_window->checkItems();
        m_window->pushUndo(false);
    });
}

void WindowEditor::forceDistance()
{
    FrameItem *red = this->red();
    const QList<FrameItem *> selected = selectedFrameItems(m_window);
    // Stricter than redAndBlue(): red itself must be selected along with exactly one other item.
    // Anything else ends without a message.
    if (!red || selected.size() != 2 || !selected.contains(red))
        return;
    FrameItem *blue = selected.first() == red ? selected.last() : selected.first();
    WindowEdit_Command::record(m_window, tr("Force Distance"), [this, red, blue] {
        AdvancedDistance dialog;
        dialog.setRed(red);
        dialog.setBlue(blue);
        dialog.setWindow(m_window);
        if (Dialogs::exec(&dialog) == QDialog::Accepted)
            dialog.moveItem();
        m_window->checkItems();
        m_window->pushUndo(false);
    });
}

// --- run-through -----------------------------------------------------------------------------

void WindowEditor::changeRunThru()
{
    FrameItem *member = red();
    if (!member || !member->isMember())
        return;
    WindowEdit_Command::record(m_window, tr("Change Run Through"), [this, member] {
        m_window->pushUndo(false);
        m_window->setReloading(true);
        QList<FrameItem *> infills;
        // runThrough() also fills the list of infills to reconnect. When it fails, the flag is
        // cleared and neither the infills nor a second undo state are touched.
        if (!member->runThrough(&infills)) {
            m_window->setReloading(false);
            return;
        }
        m_window->checkItems();
        // Cleared before the infills are reconnected, so their connect() runs outside the
        // reloading state.
        m_window->setReloading(false);
        // A pane keeps following the cut member otherwise, not the new one at its edge.
        reconnectInfills(infills);
        m_window->pushUndo(false);
    });
}

// --- selection -------------------------------------------------------------------------------

void WindowEditor::selectType(int type)
{
    // Only the selection changes here, so nothing is recorded as a command.
    for (QGraphicsItem *item : m_window->items()) {
        auto *frameItem = dynamic_cast<FrameItem *>(item);
        if (frameItem && !frameItem->isScheduledForDeletion() && frameItem->type() == type)
            frameItem->setSelected(true);
    }
}

void WindowEditor::deleteSelected()
{
    WindowEdit_Command::record(m_window, tr("Delete Selected"), [this] {
        // Guarded pointers, because an entry may be destroyed while it waits its turn; it then
        // reads as null and is dropped.
        QList<QPointer<FrameItem>> work;
        for (FrameItem *item : selectedFrameItems(m_window))
            work.append(item);
        // Dependents first: an item goes once everything that uses it as an end or neighbour
        // is going. Items still used from outside the selection stay.
        bool deleted = true;
        // Repeats until a pass deletes nothing. If C uses B and B uses A, with the list in the
        // order A, B, C, the first pass removes only C, the second B and the third A. Each repeat
        // needs at least one removal, so the loop ends.
        while (deleted && !work.isEmpty()) {
            deleted = false;
            // The index advances only past an item that stays; after removeAt() the next item
            // already stands at i.
            for (int i = 0; i < work.size();) {
                FrameItem *item = work.at(i);
                if (!item || item->isScheduledForDeletion()) {
                    work.removeAt(i);
                    continue;
                }
                const QList<FrameItem *> users = item->connectedItems();
                // An item without users is free at once, as all_of is true for an empty list.
                // Users already scheduled for deletion do not block it.
                const bool free = std::all_of(users.begin(), users.end(), [](FrameItem *user) {
                    return user->isScheduledForDeletion();
                });
                if (!free) {
                    ++i;
                    continue;
                }
                // A measurement the user deletes is not made again by the members it measures.
                if (auto *measurement = qobject_cast<Measurement *>(item))
                    measurement->dismiss();
                item->deleteInternally();
                work.removeAt(i);
                deleted = true;
            }
            if (deleted) {
                m_window->checkItems();
                m_window->update();
            }
        }
    });
}

// --- measurements ----------------------------------------------------------------------------

void WindowEditor::addMeasurement()
{
    FrameItem *red = this->red();
    const QList<FrameItem *> selected = selectedFrameItems(m_window);
    if (!red || selected.size() != 2 || !selected.contains(red))
        return;
    FrameItem *blue = selected.first() == red ? selected.last() : selected.first();
    // A measurement stands in a lane that moves with the others, not where its items are.
    if (qobject_cast<Measurement *>(red) || qobject_cast<Measurement *>(blue)) {
        warn(tr("Add Measurement"),
             tr("A measurement measures the window's items, not another measurement."));
        return;
    }
    // Lives outside the lambda, which fills it by reference, because it is needed after the dialog
    // is gone.
    QPointer<Measurement> existing;
    WindowEdit_Command::record(m_window, tr("Add Measurement"), [this, red, blue, &existing] {
        AddMeasurement dialog;
        dialog.setRedItem(red);
        dialog.setBlueItem(blue);
        dialog.setWindow(m_window);
        if (Dialogs::exec(&dialog) == QDialog::Accepted) {
            // A new measurement is created only when the dialog finds none already there.
            existing = dialog.existingMeasurement();
            if (!existing)
                dialog.createMeasurement();
        }
        m_window->pushUndo(false);
    });
    // Null after a cancelled dialog as well as after a new measurement was made; neither needs the
    // notice below.
    if (!existing)
        return;
    // What the user asked for is there: the figure shown for it (a measurement of the same
    // span may show it) is picked out, rather than the command doing nothing without a word.
    m_window->restackMeasurements();
    // When no head is found for the measurement, the existing one itself is selected.
    Measurement *shown = m_window->measurementHead(existing);
    m_window->clearSelection();
    (shown ? shown : existing.data())->setSelected(true);
    Messages::information(nullptr, tr("Add Measurement"),
                          tr("This measurement is already on the drawing; it is selected."));
}
