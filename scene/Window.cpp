/*
 * Holds the live state of one window elevation: the rectangle around the frame members, an index
 * of items by name, the selection's red item, drag positions, units and text size. Items report
 * moves, new names and departures here, and a signal goes out for a side of the frame that has
 * moved. Measurement chains are kept by MeasurementChains, and operations on the selection run in
 * a WindowEditor made for the one call. Between setReloading(true) and setReloading(false) frame
 * changes only mark the rectangle stale, and the second call then works it out once. Dragging adds
 * the mouse's offset to positions noted at the drag's first move, and a release starts the timer
 * that takes an undo snapshot.
 */
#include "scene/Window.h"

#include "core/Dialogs.h"
#include "core/Failures.h"
#include "core/Logging.h"
#include "core/PreparedQuery.h"
#include "scene/ElevationView.h"
#include "scene/FigureCheck.h"
#include "scene/FrameIndex.h"
#include "scene/FrameItem.h"
#include "scene/Material.h"
#include "scene/Measurement.h"
#include "scene/MeasurementChains.h"
#include "scene/PartsView.h"
#include "scene/StatementRun.h"
#include "scene/WindowEditor.h"
#include "scene/WindowItems.h"
#include "scene/commands/WindowEdit_Command.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>

using WindowItems::liveFrameItem;
using WindowItems::tagNotAvailable;
using WindowItems::tagOf;

// The chains are made in the initializer list because setMetric() in the body already walks their
// measurements.
Window::Window(QObject *parent)
    : QGraphicsScene(parent)
    , m_snapshotTimer(new QTimer(this))
    , m_chains(std::make_unique<MeasurementChains>(this))
    , m_frameIndex(std::make_unique<FrameIndex>())
{
    setMetric(false);
    m_snapshotTimer->setSingleShot(true);
    QObject::connect(m_snapshotTimer, &QTimer::timeout, this, [this] { pushUndo(); });
}

Window::~Window()
{
    // Set before an item goes, since removeFrameMember() reads it to leave out a new pass over the
    // members for each one deleted.
    m_tearingDown = true;
    m_names.clear(); // the items go without leaving it
    m_snapshotTimer->stop();
    m_redItem = nullptr;
    m_chains->clear(); // the measurements go first and must find no tables to call into
    deleteAllItems();
    // The pointer is a QPointer, so it is null when the viewer was deleted elsewhere, and deleting
    // null does nothing.
    delete m_partsView;
}

PartsView *Window::partsView() const
{
    return m_partsView;
}

void Window::setPartsView(PartsView *view)
{
    // Passing the viewer already held must not delete it, as it stays in use; a different one, or
    // null, ends the old one.
    if (m_partsView != view)
        delete m_partsView;
    m_partsView = view;
}

QList<FrameItem *> Window::frameMembers() const
{
    QList<FrameItem *> members;
    // An entry turns null by itself when its item is destroyed, so it is passed over here; the
    // others keep the order in which they joined.
    for (const QPointer<FrameItem> &m : m_frameMembers) {
        if (m)
            members.append(m);
    }
    return members;
}

// Several of these holders keep raw pointers, which do not turn null by themselves. A new
// container that stores items by raw pointer has to be cleared here too.
void Window::forgetItem(FrameItem *item)
{
    if (m_redItem == item)
        m_redItem = nullptr;
    m_selection.forget(item);
    m_dragStarts.remove(item);
    removeFrameMember(item);
    // An empty new name takes the item out of the index without entering it again.
    renameItem(item, item->objectName(), QString());
    m_frameIndex->remove(item);
}

ElevationView *Window::elevation() const
{
    return m_elevation;
}

void Window::setElevation(ElevationView *view)
{
    // Held by a QPointer, so elevation() answers null once the view is deleted, with no call
    // needed here.
    m_elevation = view;
}

void Window::removeFrameMember(FrameItem *member)
{
    // The set answers whether the item is a member without a search of the list, and makes a
    // second call for the same item do nothing.
    if (!m_frameMemberSet.remove(member))
        return;
    m_frameMembers.removeIf([member](const QPointer<FrameItem> &m) { return !m || m == member; });
    // One that held none of the frame's sides leaves it as it is: no pass over the others.
    const auto it = m_extents.constFind(member);
    // A member without a recorded extent joined after the last full pass, during a reload, so
    // nothing tells whether it matters to the frame: it counts as if it did.
    if (it == m_extents.cend() || holdsASide(*it))
        m_frameRectStale = true;
    m_extents.remove(member);
    // During a reload the flag stays set, and setReloading(false) acts on it.
    if (m_frameRectStale && !m_reloading && !m_tearingDown)
        updateFrameRect(nullptr);
}

void Window::renameItem(FrameItem *item, const QString &oldName, const QString &newName)
{
    if (!oldName.isEmpty()) {
        auto it = m_names.find(oldName);
        if (it != m_names.end()) {
            // Other items may carry the same name, so only this item's entry goes and the rest
            // keep their order; a list left empty is erased with its name.
            it->removeIf([item](const FrameItem *i) { return i == item; });
            if (it->isEmpty())
                m_names.erase(it);
        }
    }
    // An item on its way out is not indexed again, even if it is renamed meanwhile.
    if (!newName.isEmpty() && !item->isScheduledForDeletion())
        m_names[newName].append(item);
}

FrameItem *Window::findItem(const QString &name) const
{
    const auto it = m_names.constFind(name);
    if (it == m_names.constEnd())
        return nullptr;
    for (FrameItem *item : *it) {
        // The name is compared again, so an entry that no longer matches its item is not returned.
        // The list is in the order the items took the name, so the earliest match wins.
        if (!item->isScheduledForDeletion() && item->objectName() == name)
            return item;
    }
    return nullptr;
}

FrameItem *Window::topItemNamed(const QString &name) const
{
    const auto it = m_names.constFind(name);
    if (it == m_names.constEnd())
        return nullptr;
    FrameItem *top = nullptr;
    for (FrameItem *item : *it) {
        // An item can be indexed while it is outside the scene, and such an item has no place in
        // the stacking order to compare.
        if (item->isScheduledForDeletion() || item->objectName() != name || item->scene() != this)
            continue;
        if (!top || m_frameIndex->stacksAbove(item, top))
            top = item;
    }
    return top;
}

void Window::setReloading(bool reloading)
{
    m_reloading = reloading;
    // However many members reported during the reload, this is one pass; with nothing marked stale
    // there is none.
    if (!reloading && m_frameRectStale)
        updateFrameRect(nullptr);
}

// --- attributes ------------------------------------------------------------------------------

void Window::setSeriesName(const QString &series)
{
    m_series = series;
    setSupplier();
}

void Window::setSupplier()
{
    PreparedQuery q(materialDatabase());
    q.prepare(
        QStringLiteral("select distinct supplier from assemblyconnections where series = ?"));
    // The series is bound as a value, so quotes in its name cannot break the statement. Only the
    // first row is read, and the statement asks for no order.
    q.addBindValue(sqlText(m_series));
    if (q.exec() && q.next())
        m_supplier = q.value(0).toString();
}

void Window::MainSelect(QGraphicsItem *item)
{
    qCDebug(lcScene) << "set main select  " << item;
    if (item)
        setFocusItem(item, Qt::OtherFocusReason);
    else
        clearItemFocus();
    m_redItem = item;
}

void Window::setMetric(bool metric)
{
    // Units and step change before the measurements recalculate. The step is replaced on each
    // call, even for the same units, so a value given to setStepSize() has to be set after this.
    m_metric = metric;
    m_step = metric ? 0.1 : 0.79375;
    for (bool vertical : {false, true}) {
        for (Measurement *measurement : m_chains->measurements(vertical)) {
            measurement->calcPos();
            measurement->update();
        }
    }
}

void Window::setShownArea(const QRectF &area)
{
    // Noted for takeIn(), which must leave the scene's rectangle alone once it is automatic again:
    // setting a rectangle there would end the automatic growth.
    m_showsArea = !area.isNull();
    setSceneRect(area);
}

void Window::takeIn(const QGraphicsItem *item)
{
    if (!m_showsArea)
        return;
    QRectF extent = item->sceneBoundingRect();
    // An item's own bounding rectangle leaves its children out, and childrenBoundingRect() is in
    // the item's coordinates, hence the mapping to the scene.
    if (!item->childItems().isEmpty()) // a grid line's caption
        extent |= item->mapRectToScene(item->childrenBoundingRect());
    const QRectF area = sceneRect();
    // The area grows and does not shrink: with an area from 0 to 100, an item reaching 120 widens
    // it to 120, and moving the item back leaves it there.
    if (!area.contains(extent))
        setSceneRect(area | extent);
}

void Window::setTextSize(qreal size)
{
    m_fontSize = size;
    qCDebug(lcScene) << m_fontSize;
    Q_EMIT setFontSize(m_fontSize);
}

// Steps by 10: from the initial 75 the next size is 85. The limit is tested before record(), so a
// refused size leaves no step on the undo stack.
void Window::increaseFontSize()
{
    // Not past the size a window reads back.
    if (!FigureCheck::isTextSize(m_fontSize + 10))
        return;
    WindowEdit_Command::record(this, tr("Increase Font"),
                               [this] { setTextSize(m_fontSize + 10); });
    pushUndo(false);
}

void Window::decreaseFontSize()
{
    // A size of 0 or less is refused by the fonts: the last readable size stays.
    if (!FigureCheck::isTextSize(m_fontSize - 10))
        return;
    WindowEdit_Command::record(this, tr("Decrease Font"),
                               [this] { setTextSize(m_fontSize - 10); });
    pushUndo(false);
}

void Window::setCount(int count)
{
    // An unchanged count emits nothing, so a listener that writes the count back does not start a
    // loop.
    if (count == m_count)
        return;
    m_count = count;
    Q_EMIT countChanged(count);
}

// setCount() itself records no step; the recording is done here, around it.
void Window::changeCount(int count)
{
    WindowEdit_Command::record(this, tr("Frame Count"), [this, count] { setCount(count); });
}

void Window::checkItems()
{
    // items() returns a list of its own, so what forceItemChange() does to the scene's order does
    // not disturb the loop.
    for (QGraphicsItem *item : items()) {
        const QString tag = tagOf(item);
        if (tag.isEmpty() || tag == tagNotAvailable)
            continue;
        if (FrameItem *frameItem = liveFrameItem(item))
            frameItem->forceItemChange();
    }
}

void Window::clearItemFocus()
{
    // An inactive scene keeps a passive focus item that setFocusItem(nullptr) leaves alone.
    if (QGraphicsItem *item = focusItem())
        item->clearFocus();
    setFocusItem(nullptr);
}

// --- frame rectangle -------------------------------------------------------------------------

void Window::setFrameRect(FrameItem *member)
{
    if (member && member->isScheduledForDeletion())
        return; // it has left the frame already
    // The set answers membership quickly, and the list keeps the order of joining. Both are
    // updated together, here and in removeFrameMember().
    if (member && !m_frameMemberSet.contains(member)) {
        m_frameMemberSet.insert(member);
        m_frameMembers.append(member);
    }
    // A rebuild or a bulk move would widen the extent over every member at every step.
    if (m_reloading) {
        m_frameRectStale = true;
        return;
    }
    // The short way needs current edges, a recorded extent and a member that held no side. If one
    // of these fails, the pass over the members follows.
    if (member && !m_frameRectStale && moveWithinFrame(member))
        return;
    updateFrameRect(member);
}

Window::Extent Window::extentOf(const FrameItem *member)
{
    return {member->left(), member->top(), member->right(), member->bottom()};
}

bool Window::moveWithinFrame(FrameItem *member)
{
    // The frame is the extent of the members as last seen. One that held none of its sides
    // can only widen it: no pass over every member for it (every member moves through here).
    const auto it = m_extents.find(member);
    // Not seen in the last full pass, as when it has just joined: the caller makes that pass,
    // which records it.
    if (it == m_extents.end())
        return false;
    // A member on a side may have moved inwards, and then the frame shrinks to a side some other
    // member holds, which the minimum and maximum below could not find.
    if (holdsASide(*it))
        return false;
    const Extent &frame = m_frameEdges;
    const Extent now = extentOf(member);
    *it = now;
    // In a frame from 0 to 100, a member that moves from 40–60 to 90–110 gives a right edge of
    // max(100, 110) = 110. It now holds that side, so its next move takes the full pass.
    applyFrameEdges({std::min(frame.left, now.left), std::min(frame.top, now.top),
                     std::max(frame.right, now.right), std::max(frame.bottom, now.bottom)});
    return true;
}

bool Window::holdsASide(const Extent &extent) const
{
    // Exact comparison of floating-point values works here because the edges are copies of
    // members' extents, picked by minimum and maximum and never calculated.
    const Extent &frame = m_frameEdges;
    return extent.left == frame.left || extent.right == frame.right || extent.top == frame.top ||
           extent.bottom == frame.bottom;
}

void Window::updateFrameRect(FrameItem *start)
{
    // Cleared before the signals go out in applyFrameEdges(), so that a mark set by a slot during
    // them is not lost.
    m_frameRectStale = false;
    const QList<FrameItem *> members = frameMembers();
    if (!start) {
        if (members.isEmpty())
            return; // no member left: the rectangle stays as it was
        start = members.first();
    }
    // Extents of former members go too; afterwards the table and the edges describe the same
    // moment, which moveWithinFrame() and holdsASide() rely on.
    m_extents.clear();
    // Starting from a real member, not from zero, keeps the origin out of the frame: members at
    // 20–50 and 50–120 give 20–120.
    Extent edges = extentOf(start);
    for (FrameItem *m : members) {
        const Extent e = extentOf(m);
        m_extents.insert(m, e);
        edges.left = std::min(edges.left, e.left);
        edges.right = std::max(edges.right, e.right);
        edges.top = std::min(edges.top, e.top);
        edges.bottom = std::max(edges.bottom, e.bottom);
    }
    applyFrameEdges(edges);
}

// The new edges and rectangle are stored before the first signal, so a slot reading frameRect()
// sees the finished rectangle. The edges are kept beside it because x plus width need not round
// back to the exact right edge.
void Window::applyFrameEdges(const Extent &edges)
{
    const QRectF old = m_frameRect;
    m_frameEdges = edges;
    m_frameRect =
        QRectF(edges.left, edges.top, edges.right - edges.left, edges.bottom - edges.top);

    if (m_frameRect.x() != old.x())
        Q_EMIT FrameLeftSideMoved();
    // The right edge is compared, not the width: going from x 0, width 100 to x 10, width 90 moves
    // the left side alone, as the right stays at 100.
    if (m_frameRect.x() + m_frameRect.width() != old.x() + old.width())
        Q_EMIT FrameRightSideMoved();
    if (m_frameRect.y() != old.y())
        Q_EMIT FrameTopSideMoved();
    if (m_frameRect.y() + m_frameRect.height() != old.y() + old.height())
        Q_EMIT FrameBottomSideMoved();
}

// --- measurements ----------------------------------------------------------------------------

QList<Measurement *> Window::measurements() const
{
    // The flag picks the direction in the chains: false for the horizontal measurements, true for
    // the vertical ones, as in the find calls below.
    return m_chains->measurements(false);
}

QList<Measurement *> Window::vMeasurements() const
{
    return m_chains->measurements(true);
}

QList<Measurement *> Window::measurementsOf(const FrameItem *item) const
{
    return m_chains->measurementsOf(item);
}

Measurement *Window::findMeasurement(FrameItem *a, const QString &sideA, FrameItem *b,
                                     const QString &sideB) const
{
    return m_chains->find(false, a, sideA, b, sideB);
}

Measurement *Window::findVMeasurement(FrameItem *a, const QString &sideA, FrameItem *b,
                                      const QString &sideB) const
{
    return m_chains->find(true, a, sideA, b, sideB);
}

void Window::registerMeasurement(Measurement *measurement)
{
    m_chains->add(measurement);
}

void Window::arrangeMeasurements(Measurement *measurement)
{
    m_chains->arrange(measurement);
}

void Window::releaseMeasurement(Measurement *measurement)
{
    m_chains->release(measurement);
}

Measurement *Window::measurementHead(const Measurement *measurement) const
{
    return m_chains->headOf(measurement);
}

QList<Measurement *> Window::measurementSlaves(const Measurement *head) const
{
    return m_chains->slavesOf(head);
}

void Window::laneObstacleMoved(const FrameItem *item, const QRectF &before, const QRectF &after)
{
    // A rebuild lays every lane out anew.
    if (m_reloading)
        return;
    // A measurement can itself stand in the way of others, so its side is passed along; -1 stands
    // for an item that is no measurement.
    const auto *measurement = dynamic_cast<const Measurement *>(item);
    m_chains->obstacleMoved(before, after, measurement ? measurement->side() : -1);
}

void Window::restackMeasurements()
{
    m_chains->restack();
}

void Window::holdMeasurements()
{
    m_chains->hold();
}

void Window::letGoOfMeasurements()
{
    m_chains->letGo();
}

bool Window::deferMeasurement(Measurement *measurement)
{
    return m_chains->defer(measurement);
}

bool Window::measurementsHeld() const
{
    return m_chains->held();
}

void Window::markMeasurementSide(int side)
{
    m_chains->markSide(side);
}

void Window::relayMeasurements()
{
    // Counts on the Side values being consecutive from Below to Left; a side outside that range
    // would not be marked.
    for (int side = Measurement::Below; side <= Measurement::Left; ++side)
        m_chains->markSide(side);
    m_chains->restack();
}

void Window::setSlaveMeasureTB(Measurement *head, bool alternative)
{
    m_chains->setSlaveSides(head, alternative);
}

void Window::alignMeasurements()
{
    // Sent without any move of the frame, so that what is connected to the sides takes its place
    // again.
    Q_EMIT FrameLeftSideMoved();
    Q_EMIT FrameRightSideMoved();
    Q_EMIT FrameTopSideMoved();
    Q_EMIT FrameBottomSideMoved();
}

// --- operations on the selection (WindowEditor) ----------------------------------------------

void Window::alignTops()
{
    WindowEditor(this).align(WindowEditor::Top);
}

void Window::alignBottoms()
{
    WindowEditor(this).align(WindowEditor::Bottom);
}

void Window::alignLefts()
{
    WindowEditor(this).align(WindowEditor::Left);
}

void Window::alignRights()
{
    WindowEditor(this).align(WindowEditor::Right);
}

void Window::equalizeSize()
{
    WindowEditor(this).equalizeSize();
}

void Window::equalizeSpace()
{
    WindowEditor(this).equalizeSpace();
}

void Window::addMeasurement()
{
    WindowEditor(this).addMeasurement();
}

void Window::forceDistance()
{
    WindowEditor(this).forceDistance();
}

void Window::vertMullions()
{
    WindowEditor(this).selectType(VMullionType);
}

void Window::allGlass()
{
    WindowEditor(this).selectType(GlassType);
}

void Window::deleteSelected()
{
    WindowEditor(this).deleteSelected();
}

void Window::connect2Items()
{
    WindowEditor(this).connect2Items();
}

void Window::disconnect2Items()
{
    WindowEditor(this).disconnect2Items();
}

void Window::changeRunThru()
{
    WindowEditor(this).changeRunThru();
}

void Window::centerHorizontally()
{
    WindowEditor(this).centerHorizontally();
}

// --- parts -----------------------------------------------------------------------------------

QStringList Window::partsList()
{
    Failures failures;
    // Declared after the failures it refers to, so it is destroyed before them. It is ended before
    // the warnings appear, so the run does not stay open while boxes wait for an answer.
    StatementRun run(failures);
    const QStringList lines = partsList(failures);
    run.end();
    failures.showWarnings();
    return lines;
}

QStringList Window::partsList(Failures &failures)
{
    // Members first, then the panes, doors last: a pane shortens rows its members wrote, so
    // those rows must be in `parts` before it runs.
    QStringList lines;
    // Weak pointers, because the reports run later than this sorting: an item deleted in between
    // reads as null and is skipped.
    QList<QPointer<FrameItem>> others;
    QList<QPointer<FrameItem>> infills;
    QList<QPointer<FrameItem>> doors;
    for (QGraphicsItem *item : items()) {
        const QString tag = tagOf(item);
        if (tag == tagNotAvailable || tag == QLatin1String("Measurement"))
            continue;
        FrameItem *frameItem = liveFrameItem(item);
        if (!frameItem)
            continue;
        // The door test comes first, so a door that also counts as an infill still lands in the
        // last group.
        if (frameItem->type() == DoorType)
            doors.append(frameItem);
        else if (frameItem->isInfill())
            infills.append(frameItem);
        else
            others.append(frameItem);
    }
    for (const auto *group : {&others, &infills, &doors}) {
        for (const QPointer<FrameItem> &item : *group) {
            if (item)
                lines += item->partsList(failures);
        }
    }
    return lines;
}

// --- canvas menu and properties --------------------------------------------------------------

QMenu *Window::buildCanvasMenu(int selected, QGraphicsItem *red, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // The selection operations are the window's slots of these names.
    const auto add = [this](QMenu *to, const QString &text, const char *slot) {
        QAction *action = to->addAction(text);
        // The lambda keeps this copy of the name for as long as the action lives. The slot is
        // looked up by that text when triggered, so renaming a slot means changing its string
        // here; the compiler does not notice a mismatch.
        const QByteArray name(slot);
        QObject::connect(action, &QAction::triggered, this,
                         [this, name] { QMetaObject::invokeMethod(this, name.constData()); });
    };
    add(menu, QStringLiteral("Select Vertical Mullions"), "vertMullions");
    add(menu, QStringLiteral("select All Glass"), "allGlass");
    if (selected >= 1)
        add(menu, QStringLiteral("Delete Selected"), "deleteSelected");
    // The entries depend on the count: two selected items get the centering, the alignment and the
    // measurement entries, three lose the measurement ones again.
    if (selected >= 2) {
        add(menu, QStringLiteral("Center Group Horizontally"), "centerHorizontally");
        QMenu *alignment = menu->addMenu(QStringLiteral("Alignment"));
        add(alignment, QStringLiteral("Equalize Size"), "equalizeSize");
        add(alignment, QStringLiteral("Equalize Spaces"), "equalizeSpace");
        add(alignment, QStringLiteral("Top"), "alignTops");
        add(alignment, QStringLiteral("Bottom"), "alignBottoms");
        add(alignment, QStringLiteral("Left"), "alignLefts");
        add(alignment, QStringLiteral("Right"), "alignRights");
    }
    if (selected == 2) {
        add(menu, QStringLiteral("Add Measurement"), "addMeasurement");
        add(menu, QStringLiteral("Force Distance"), "forceDistance");
    } else if (selected == 1 && red && red->isSelected()) {
        // Reached with a single selected item that is also the red one, since the operation
        // offered applies to one vertical mullion.
        if (red->type() == VMullionType)
            add(menu, QStringLiteral("Change RunThru"), "changeRunThru");
    }
    QAction *properties = menu->addAction(QStringLiteral("Properties..."));
    QObject::connect(properties, &QAction::triggered, this, &Window::showProps);
    return menu;
}

void Window::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    const int selected = int(selectedItems().size());
    QTransform transform;
    // The event's widget is the view's viewport, so the view is its parent. Its transform matters
    // to itemAt() for items that ignore the view's scaling; without a view the identity is used.
    if (event->widget()) {
        if (auto *view = qobject_cast<QGraphicsView *>(event->widget()->parentWidget()))
            transform = view->transform();
    }
    if (itemAt(event->scenePos(), transform)) {
        QGraphicsScene::contextMenuEvent(event); // the item's own menu
        return;
    }
    // exec() returns after the menu has closed, and the menu is deleted with this pointer.
    const std::unique_ptr<QMenu> menu(buildCanvasMenu(selected, m_redItem));
    menu->exec(event->screenPos());
}

namespace {

std::function<void(Window *)> &propertiesDialog()
{
    // One function shared by all windows, created at first use, so it can be set before any window
    // exists.
    static std::function<void(Window *)> show;
    return show;
}

} // namespace

void Window::setPropertiesDialog(std::function<void(Window *)> show)
{
    propertiesDialog() = std::move(show);
}

void Window::showProps()
{
    // Tested before recording, so that without a dialog no step is made.
    if (propertiesDialog())
        WindowEdit_Command::record(this, tr("Window Properties"),
                                   [this] { propertiesDialog()(this); });
}

// --- mouse -----------------------------------------------------------------------------------

void Window::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_dragStarts.clear();
    QTransform transform;
    if (event->widget()) {
        if (auto *view = qobject_cast<QGraphicsView *>(event->widget()->parentWidget()))
            transform = view->transform();
    }
    if (itemAt(event->scenePos(), transform)) {
        QGraphicsScene::mousePressEvent(event);
        return;
    }
    // A right press on empty canvas skips the base class, which would clear the selection;
    // contextMenuEvent() still needs it to choose the entries.
    if (event->button() != Qt::RightButton) {
        QGraphicsScene::mousePressEvent(event);
        clearItemFocus();
    }
    Q_EMIT FrameLeftSideMoved();
    Q_EMIT FrameRightSideMoved();
    Q_EMIT FrameTopSideMoved();
    Q_EMIT FrameBottomSideMoved();
}

void Window::dragSelected(QGraphicsItem *pressed, QGraphicsSceneMouseEvent *event)
{
    QList<QGraphicsItem *> moving = selectedInOrder();
    // The pressed item moves along even when it is not selected.
    if (!moving.contains(pressed))
        moving.append(pressed);
    // Filled at the first move after a press and then left alone until the next press or release
    // empties it.
    if (m_dragStarts.isEmpty()) {
        for (QGraphicsItem *item : std::as_const(moving))
            m_dragStarts.insert(item, item->pos());
    }
    const QPointF from = event->buttonDownScenePos(Qt::LeftButton);
    for (QGraphicsItem *item : std::as_const(moving)) {
        if (!(item->flags() & QGraphicsItem::ItemIsMovable))
            continue;
        // A child already moves with its parent, so placing it as well would move it twice: 20 for
        // a mouse move of 10.
        bool carried = false; // by a selected movable parent
        for (QGraphicsItem *up = item->parentItem(); up && !carried; up = up->parentItem())
            carried = up->isSelected() && (up->flags() & QGraphicsItem::ItemIsMovable);
        if (carried)
            continue;
        // Positions are in the parent's coordinates, so the offset is mapped into them. Taking the
        // difference of two mapped points cancels the parent's own position, leaving its rotation
        // and scale.
        QGraphicsItem *parent = item->parentItem();
        const QPointF offset =
            parent ? parent->mapFromScene(event->scenePos()) - parent->mapFromScene(from)
                   : event->scenePos() - from;
        // Counted from the start, not from the last move: an item at 20 pressed at 100 goes to 50
        // with the mouse at 130 and to 55 at 135, so adjustments made on the way do not add up.
        item->setPos(m_dragStarts.value(item, item->pos()) + offset);
        if (item->flags() & QGraphicsItem::ItemIsSelectable)
            item->setSelected(true);
    }
}

void Window::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    m_dragStarts.clear();
    // Starting a running timer restarts it, so several releases less than 2000 ms apart give one
    // snapshot, two seconds after the last of them.
    m_snapshotTimer->start(2000);
    QGraphicsScene::mouseReleaseEvent(event);
}
