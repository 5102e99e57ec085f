/*
 * Shows one window elevation and turns mouse, key and palette input into changes to its scene. A
 * palette text of type and detail is mapped to a drop step, which judges the drag and later makes
 * the item; addItem then records it for undo unless the step has an add of its own. Band selection
 * runs through press, move and release, which share the press position, the banding flag and the
 * remembered red item, and ends in multiSelected. The zoom lives in the view's transform alone,
 * and setScale and scaleValue convert between it and the slider.
 */
#include "scene/ElevationView.h"

#include "core/Logging.h"
#include "scene/FrameItem.h"
#include "scene/ItemFactory.h"
#include "scene/Window.h"
#include "scene/commands/AddItem_Command.h"
#include "scene/commands/WindowState.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QRubberBand>

#include <algorithm>
#include <cmath>

ElevationView::ElevationView(QWidget *parent)
    : ElevationView(new Window, parent)
{
}

ElevationView::ElevationView(Window *window, QWidget *parent)
    : QGraphicsView(parent)
    , m_window(window)
{
    // setScene does not take ownership, which is why the destructor deletes the window.
    setScene(m_window);
    m_window->setElevation(this);
    // This is slider position 200: (200 + 25) / 1500 = 0.15.
    scale(0.15, 0.15);
    setResizeAnchor(AnchorViewCenter);
    setAcceptDrops(true);
    setViewportUpdateMode(FullViewportUpdate);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::ClickFocus);
    setCacheMode(CacheNone);
    setOptimizationFlag(DontSavePainterState, true);
}

ElevationView::~ElevationView()
{
    // One scene per view: nothing else shows the window, so it goes with the view.
    Window *window = m_window;
    // Cleared first, so that window() gives null to whatever asks while the scene is being
    // destroyed.
    m_window = nullptr;
    delete window;
}

// --- items -----------------------------------------------------------------------------------

namespace {

// The drop step a palette entry goes to. The palette names pick it by substring, in this order
// ("HMullions" holds "HMullion", "Doors" holds "Door").
QString dropStepFor(const QString &type, const QString &detail)
{
    const auto has = [&type](const char *word) { return type.contains(QLatin1String(word)); };
    if (has("HMullion") || has("Head") || has("Sill"))
        return QStringLiteral("HMullion");
    if (has("VMullion") || has("Jamb"))
        return QStringLiteral("VMullion");
    if (has("Glass") || has("Vent"))
        return QStringLiteral("Glass");
    if (has("Door"))
        return QStringLiteral("Door");
    // Only here does the detail count, and it must match exactly. dragStepFor passes an empty one,
    // so a drag of "Extras" finds no step to judge it and is accepted anywhere.
    if (type == QLatin1String("Extras")) {
        if (detail == QLatin1String("Horizontal Grid Line"))
            return QStringLiteral("HGridLine");
        if (detail == QLatin1String("Vertical Grid Line"))
            return QStringLiteral("VGridLine");
        if (detail == QLatin1String("Label"))
            return QStringLiteral("Label");
    }
    return QString();
}

// The drop step that judges a drag of the palette; empty when any place will do.
QString dragStepFor(const QString &palette)
{
    if (palette == QLatin1String("Glass") || palette == QLatin1String("Vents"))
        return QStringLiteral("Glass");
    if (palette == QLatin1String("Doors"))
        return QStringLiteral("Door");
    // Members go where no item stands.
    const QString member = dropStepFor(palette, QString());
    if (member == QLatin1String("HMullion") || member == QLatin1String("VMullion"))
        return member;
    return QString();
}

} // namespace

FrameItem *ElevationView::createNewItem(const QString &type, const QString &detail,
                                        QPointF scenePos)
{
    const ItemFactory::DropStep *step = ItemFactory::dropStep(dropStepFor(type, detail));
    return step ? step->create(m_window, type, detail, scenePos) : nullptr;
}

FrameItem *ElevationView::addItem(const QString &type, const QString &detail, QPointF scenePos)
{
    const ItemFactory::DropStep *step = ItemFactory::dropStep(dropStepFor(type, detail));
    if (!step)
        return nullptr;
    // Such a step makes and records the item itself, so create and recordAddition must not run as
    // well.
    if (step->add)
        return step->add(m_window, type, detail, scenePos);
    // Taken before create changes the scene, because the command needs the window without the new
    // item.
    const WindowState before = WindowState::of(m_window);
    FrameItem *item = step->create(m_window, type, detail, scenePos);
    if (item)
        recordAddition(m_window, item, type, detail, scenePos, before);
    return item;
}

void ElevationView::recordAddition(Window *window, FrameItem *item, const QString &type,
                                   const QString &detail, QPointF scenePos,
                                   const WindowState &before)
{
    window->pushUndo(false);
    // The command gets the item's object name and not its pointer, so the item must have its name
    // by the time it is recorded.
    window->undoStack()->push(
        new AddItem_Command(window, item->objectName(), type, detail, scenePos, before));
}

bool ElevationView::openingAt(Window *window, QPointF p, bool door)
{
    const QList<int> verticals{VMullionType};
    const QList<int> horizontals{HMullionType};
    FrameItem *l = window->itemInDirection('l', p, verticals);
    FrameItem *r = window->itemInDirection('r', p, verticals);
    FrameItem *u = window->itemInDirection('u', p, horizontals);
    FrameItem *d = window->itemInDirection('d', p, horizontals);
    // l, r and u are dereferenced below for either kind of opening, so a missing one ends the test
    // here. d may be null, and each branch checks it first.
    if (window->itemAt(p, QTransform()) || !l || !r || !u)
        return false;
    // A corner is joined when either member names the other as its end, since either one may run
    // up to the other.
    const auto joined = [](FrameItem *a, FrameItem *aEnd, FrameItem *b, FrameItem *bEnd) {
        return aEnd == b || bEnd == a;
    };
    // Lower means the smaller coordinate: a vertical's lower end is its top, a horizontal's its
    // left. So l and u meet at the lower end of both, while r meets u at u's upper end.
    const bool topLeft = joined(l, l->lowerEnd(), u, u->lowerEnd());
    const bool topRight = joined(r, r->lowerEnd(), u, u->upperEnd());
    if (door)
        return !d && topLeft && topRight;
    if (!d)
        return false;
    const bool bottomLeft = joined(l, l->upperEnd(), d, d->lowerEnd());
    const bool bottomRight = joined(r, r->upperEnd(), d, d->upperEnd());
    return topLeft && topRight && bottomLeft && bottomRight;
}

// --- drag and drop ---------------------------------------------------------------------------

void ElevationView::dragEnterEvent(QDragEnterEvent *event)
{
    QGraphicsView::dragEnterEvent(event);
}

void ElevationView::dragMoveEvent(QDragMoveEvent *event)
{
    const QMimeData *data = event->mimeData();
    qCDebug(lcScene) << "WINDOW MIMETYPES" << data->formats();
    const QStringList parts = data->text().split(QLatin1Char(','));
    // Refused until shown otherwise: the early returns below leave the event ignored.
    event->ignore();
    if (parts.size() < 2)
        return;
    const QString &palette = parts.first();
    const QPointF p = mapToScene(event->position().toPoint());
    const QString judge = dragStepFor(palette);
    if (!judge.isEmpty()) {
        const ItemFactory::DropStep *step = ItemFactory::dropStep(judge);
        // A step without an accepts test takes any place, but a judge that has no registered step
        // refuses the drag.
        if (!step || (step->accepts && !step->accepts(m_window, palette, p)))
            return;
    }
    event->acceptProposedAction();
}

void ElevationView::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data || !data->hasText())
        return;
    event->acceptProposedAction();
    // Kept before the item is made, so Ctrl+click can repeat a drop even where the first attempt
    // made nothing.
    m_lastDrop = data->text().split(QLatin1Char(','));
    if (m_lastDrop.size() != 2)
        return;
    addItem(m_lastDrop.at(0), m_lastDrop.at(1), mapToScene(event->position().toPoint()));
}

// --- mouse and keys --------------------------------------------------------------------------

void ElevationView::mousePressEvent(QMouseEvent *event)
{
    // An item that holds the mouse handles the drag itself, so the band's starting values are left
    // alone.
    if (!m_window->mouseGrabberItem() && event->button() == Qt::LeftButton) {
        m_pressPos = event->position().toPoint();
        // Read before the base class sees the press, because a press on empty canvas clears the
        // scene's selection.
        m_bandRedItem = dynamic_cast<FrameItem *>(m_window->redItem());
    }
    QGraphicsView::mousePressEvent(event);
}

void ElevationView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_window->mouseGrabberItem()) {
        const QPoint position = event->position().toPoint();
        // The length is |dx| + |dy| in pixels. With a start distance of 10, a move of 6 and 4 is
        // still a click, and one of 6 and 5 starts the band.
        if (!m_banding && (event->buttons() & Qt::LeftButton) &&
            (m_pressPos - position).manhattanLength() > QApplication::startDragDistance()) {
            m_banding = true;
            // Everything selected by the band is blue; the red item is selected again first
            // when the band ends.
            m_window->setDragging(true);
            if (auto *red = dynamic_cast<FrameItem *>(m_window->redItem()))
                m_bandRedItem = red;
            // Made once and then shown and hidden; the viewport is its parent and deletes it.
            if (!m_rubberBand)
                m_rubberBand = new QRubberBand(QRubberBand::Rectangle, viewport());
            m_rubberBand->show();
        }
        if (m_banding) {
            // The pointer may be above or left of the press, which gives a negative size until
            // normalized.
            const QRect band = QRect(m_pressPos, position).normalized();
            m_rubberBand->setGeometry(band);
            selectInBand(band);
        }
    }
    QGraphicsView::mouseMoveEvent(event);
}

void ElevationView::selectInBand(const QRect &band)
{
    // Only items whose whole shape lies in the band count; touching it is not enough.
    const QList<QGraphicsItem *> inside =
        m_window->items(mapToScene(band), Qt::ContainsItemShape, Qt::DescendingOrder, transform());
    // Only items whose state differs are changed, so one that stays in the band is not deselected
    // and selected again at every mouse move.
    for (QGraphicsItem *item : m_window->selectedItems()) {
        if (!inside.contains(item))
            item->setSelected(false);
    }
    for (QGraphicsItem *item : inside) {
        if (!item->isSelected())
            item->setSelected(true);
    }
}

void ElevationView::mouseReleaseEvent(QMouseEvent *event)
{
    bool endedBand = false;
    if (m_rubberBand && m_rubberBand->isVisible()) {
        m_banding = false;
        // The flag must be clear before multiSelected runs, and m_bandRedItem may be reset only
        // after it.
        m_window->setDragging(false);
        m_rubberBand->hide();
        multiSelected();
        endedBand = true;
    }
    m_bandRedItem = nullptr;

    // Ctrl+click on empty canvas repeats the last drop there; a band's end is no click.
    const QPoint position = event->position().toPoint();
    // The modifier test is exact, so Ctrl with Shift does not repeat the drop. Both parts of the
    // last drop are read, hence the size check.
    if (!endedBand && event->modifiers() == Qt::ControlModifier && !itemAt(position) &&
        m_lastDrop.size() >= 2) {
        addItem(m_lastDrop.at(0), m_lastDrop.at(1), mapToScene(position));
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void ElevationView::multiSelected()
{
    // Saved first, as clearing the selection would lose both the items and their order.
    m_savedSelection = m_window->selectedInOrder();
    m_window->clearSelection();
    // With the dragging flag clear, the first item selected becomes red and the others blue.
    if (m_bandRedItem)
        m_bandRedItem->setSelected(true);
    // The red item may turn up again here; selecting an item that is already selected changes
    // nothing.
    for (QGraphicsItem *item : std::as_const(m_savedSelection))
        item->setSelected(true);
}

void ElevationView::keyPressEvent(QKeyEvent *event)
{
    setCursor(event->key() == Qt::Key_Control ? Qt::CrossCursor : Qt::ArrowCursor);
    QGraphicsView::keyPressEvent(event);
}

void ElevationView::keyReleaseEvent(QKeyEvent *event)
{
    // While an item holds the mouse the key goes on to the scene and the cursor stays as it is.
    if (m_window->mouseGrabberItem()) {
        QGraphicsView::keyReleaseEvent(event);
        return;
    }
    setCursor(Qt::ArrowCursor);
}

// --- zoom ------------------------------------------------------------------------------------

void ElevationView::setScale(int value)
{
    // The offset keeps the factor above zero at the low end: position 1 gives 26 / 1500, about
    // 0.017, and 999 gives 1024 / 1500, about 0.68.
    const double factor = (value + 25) / 1500.0;
    // scale multiplies the current transform, so without the reset each slider step would build on
    // the last.
    resetTransform();
    scale(factor, factor);
}

int ElevationView::scaleValue() const
{
    // Rounded, not truncated: a truncated product lands one step low for some values.
    const long position = std::lround(transform().m11() * 1500.0) - 25;
    // fitInView can leave a scale beyond the slider's ends, so the position is held within 1 to
    // 999.
    return int(std::clamp(position, 1L, 999L));
}

namespace {

// The bounding rectangle of the items, less those on their way out: an undone or deleted item
// stays in the scene, hidden, until the event loop deletes it.
QRectF remainingItemsRect(const QGraphicsScene *scene)
{
    QRectF bounds;
    for (QGraphicsItem *item : scene->items()) {
        // The top-level item is asked, so the children of an item on its way out are left out with
        // it. Items that belong to no FrameItem still count.
        const auto *owner = dynamic_cast<const FrameItem *>(item->topLevelItem());
        if (!owner || !owner->isScheduledForDeletion())
            bounds |= item->sceneBoundingRect();
    }
    return bounds;
}

} // namespace

void ElevationView::resetSize()
{
    m_window->setShownArea(QRectF());
    // A null rectangle makes the view follow the scene's own rectangle again.
    setSceneRect(QRectF());
    QRectF bounds = remainingItemsRect(m_window);
    // The margin is 15 percent on each side: 1000 by 2000 becomes 1300 by 2600.
    const qreal dx = bounds.width() * 0.15;
    const qreal dy = bounds.height() * 0.15;
    bounds.adjust(-dx, -dy, dx, dy);
    // The scene's own rectangle only ever grows: once an item has gone, the view would stay
    // centred on the space it took. The area fitted grows again as items go beyond it.
    if (!bounds.isNull())
        m_window->setShownArea(bounds);
    fitInView(bounds, Qt::KeepAspectRatio);
    setFocus(Qt::ActiveWindowFocusReason);
}
