#include "scene/ElevationView.h"

#include "core/Logging.h"
#include "infills/Door.h"
#include "infills/Glass.h"
#include "members/HGridLine.h"
#include "members/Mullion.h"
#include "members/VGridLine.h"
#include "scene/FrameItem.h"
#include "scene/ItemFactory.h"
#include "scene/Window.h"
#include "scene/commands/AddItem_Command.h"
#include "scene/commands/WindowEdit_Command.h"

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
    : QGraphicsView(parent)
    , m_window(new Window)
{
    setScene(m_window);
    m_window->setElevation(this);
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
    m_window = nullptr;
    delete window;
}

// --- items -----------------------------------------------------------------------------------

FrameItem *ElevationView::createNewItem(const QString &type, const QString &detail,
                                        QPointF scenePos)
{
    // The palette names pick the class by substring, in this order ("HMullions" holds
    // "HMullion", "Doors" holds "Door").
    const auto has = [&type](const char *word) { return type.contains(QLatin1String(word)); };
    const auto make = [this](const char *className) {
        return ItemFactory::construct(QLatin1String(className), m_window);
    };

    if (has("HMullion") || has("Head") || has("Sill")) {
        FrameItem *item = make("HMullion");
        if (!item)
            return nullptr;
        QString component;
        if (has("HMullion"))
            component = QStringLiteral("HMullion");
        if (has("Head"))
            component = QStringLiteral("Head");
        if (has("Sill"))
            component = QStringLiteral("Sill");
        item->setComponentType(component);
        placeMember(item, detail, scenePos);
        return item;
    }
    if (has("VMullion") || has("Jamb")) {
        FrameItem *item = make("VMullion");
        if (!item)
            return nullptr;
        item->setComponentType(has("VMullion") ? QStringLiteral("VMullion")
                                               : QStringLiteral("Jamb"));
        placeMember(item, detail, scenePos);
        return item;
    }
    if (has("Glass") || has("Vent"))
        return Glass::createInOpening(m_window, type, detail, scenePos);
    if (has("Door")) {
        if (!ItemFactory::hasKind(QStringLiteral("Door")))
            return nullptr;
        // Found first, asked second: a door that is not under a head between two jambs goes
        // before its dialog opens.
        auto *door = new Door(nullptr, m_window, scenePos, detail);
        if (!door->hasDoorOpening()) {
            delete door;
            return nullptr;
        }
        door->place();
        if (!door->hasDoorOpening()) {
            delete door;
            return nullptr;
        }
        return door;
    }
    if (type == QLatin1String("Extras")) {
        if (detail == QLatin1String("Horizontal Grid Line")) {
            auto *line = qobject_cast<HGridLine *>(make("HGridLine"));
            if (line)
                line->placeAt(scenePos); // keeps its own x, 200 mm left of the frame
            return line;
        }
        if (detail == QLatin1String("Vertical Grid Line")) {
            auto *line = qobject_cast<VGridLine *>(make("VGridLine"));
            if (line)
                line->placeAt(scenePos); // keeps its own y, 200 mm above the frame
            return line;
        }
        if (detail == QLatin1String("Label")) {
            FrameItem *item = make("Label");
            if (!item)
                return nullptr;
            item->setPos(scenePos);
            item->setNAME(QString());
            return item;
        }
    }
    return nullptr;
}

FrameItem *ElevationView::addItem(const QString &type, const QString &detail, QPointF scenePos)
{
    if (isDoorType(type)) {
        // A door moves members and adds a measurement as it is placed: one command takes the
        // whole window back.
        const QString before = m_window->toXml();
        FrameItem *door = createNewItem(type, detail, scenePos);
        if (door) {
            m_window->pushUndo(false);
            m_window->undoStack()->push(new WindowEdit_Command(
                m_window, QStringLiteral("Add Door"), before, m_window->toXml()));
        }
        return door;
    }
    // Panes record themselves: one whose detail sets the opening's height moved a member.
    const auto has = [&type](const char *word) { return type.contains(QLatin1String(word)); };
    if (!has("HMullion") && !has("Head") && !has("Sill") && !has("VMullion") && !has("Jamb") &&
        (has("Glass") || has("Vent")))
        return Glass::addToOpening(m_window, type, detail, scenePos);
    FrameItem *item = createNewItem(type, detail, scenePos);
    if (item)
        recordAddition(m_window, item, type, detail, scenePos);
    return item;
}

void ElevationView::recordAddition(Window *window, FrameItem *item, const QString &type,
                                   const QString &detail, QPointF scenePos)
{
    window->pushUndo(false);
    window->undoStack()->push(
        new AddItem_Command(window, item->objectName(), type, detail, scenePos));
}

void ElevationView::placeMember(FrameItem *item, const QString &detail, QPointF scenePos)
{
    auto *member = qobject_cast<Mullion *>(item);
    if (!member)
        return;
    member->setDetail(detail);
    member->setPos(scenePos);
    if (!member->connect()) {
        member->setLength(2500);
    } else if (FrameItem *end = member->lowerEnd() ? member->lowerEnd() : member->upperEnd()) {
        // A new member within 150 mm of an edge of the member it joins lies flush with it.
        if (member->isHorizontal()) {
            if (member->top() - 150 < end->top())
                member->setT(end->top());
            else if (member->bottom() + 150 > end->bottom())
                member->setB(end->bottom());
        } else {
            if (member->left() - 150 < end->left())
                member->setL(end->left());
            else if (member->right() + 150 > end->right())
                member->setR(end->right());
        }
    }
    member->createMeasurement();
}

bool ElevationView::isDoorType(const QString &type)
{
    // The branches of createNewItem that come before the door's.
    for (const char *word : {"HMullion", "Head", "Sill", "VMullion", "Jamb", "Glass", "Vent"}) {
        if (type.contains(QLatin1String(word)))
            return false;
    }
    return type.contains(QLatin1String("Door"));
}

bool ElevationView::openingAt(Window *window, QPointF p, bool door)
{
    const QList<int> verticals{VMullionType};
    const QList<int> horizontals{HMullionType};
    auto *l = qobject_cast<Mullion *>(window->itemInDirection('l', p, verticals));
    auto *r = qobject_cast<Mullion *>(window->itemInDirection('r', p, verticals));
    auto *u = qobject_cast<Mullion *>(window->itemInDirection('u', p, horizontals));
    auto *d = qobject_cast<Mullion *>(window->itemInDirection('d', p, horizontals));
    if (window->itemAt(p, QTransform()) || !l || !r || !u)
        return false;
    const auto joined = [](Mullion *a, FrameItem *aEnd, Mullion *b, FrameItem *bEnd) {
        return aEnd == b || bEnd == a;
    };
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
    event->ignore();
    if (parts.size() < 2)
        return;
    const QString &palette = parts.first();
    const QPointF p = mapToScene(event->position().toPoint());
    if (palette == QLatin1String("Glass") || palette == QLatin1String("Vents")) {
        if (!Glass::acceptsDropAt(m_window, palette, p))
            return;
    } else if (palette == QLatin1String("Doors")) {
        // A door goes where two jambs and a head close the opening and nothing closes its foot.
        if (!ItemFactory::hasKind(QStringLiteral("Door")) || !openingAt(m_window, p, true))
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
    m_lastDrop = data->text().split(QLatin1Char(','));
    if (m_lastDrop.size() != 2)
        return;
    addItem(m_lastDrop.at(0), m_lastDrop.at(1), mapToScene(event->position().toPoint()));
}

// --- mouse and keys --------------------------------------------------------------------------

void ElevationView::mousePressEvent(QMouseEvent *event)
{
    if (!m_window->mouseGrabberItem() && event->button() == Qt::LeftButton) {
        m_pressPos = event->position().toPoint();
        m_bandRedItem = dynamic_cast<FrameItem *>(m_window->redItem());
    }
    QGraphicsView::mousePressEvent(event);
}

void ElevationView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_window->mouseGrabberItem()) {
        const QPoint position = event->position().toPoint();
        if (!m_banding && (event->buttons() & Qt::LeftButton) &&
            (m_pressPos - position).manhattanLength() > QApplication::startDragDistance()) {
            m_banding = true;
            // Everything selected by the band is blue; the red item is selected again first
            // when the band ends.
            m_window->setDragging(true);
            if (auto *red = dynamic_cast<FrameItem *>(m_window->redItem()))
                m_bandRedItem = red;
            if (!m_rubberBand)
                m_rubberBand = new QRubberBand(QRubberBand::Rectangle, viewport());
            m_rubberBand->show();
        }
        if (m_banding) {
            const QRect band = QRect(m_pressPos, position).normalized();
            m_rubberBand->setGeometry(band);
            selectInBand(band);
        }
    }
    QGraphicsView::mouseMoveEvent(event);
}

void ElevationView::selectInBand(const QRect &band)
{
    const QList<QGraphicsItem *> inside =
        m_window->items(mapToScene(band), Qt::ContainsItemShape, Qt::DescendingOrder, transform());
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
        m_window->setDragging(false);
        m_rubberBand->hide();
        multiSelected();
        endedBand = true;
    }
    m_bandRedItem = nullptr;

    // Ctrl+click on empty canvas repeats the last drop there; a band's end is no click.
    const QPoint position = event->position().toPoint();
    if (!endedBand && event->modifiers() == Qt::ControlModifier && !itemAt(position) &&
        m_lastDrop.size() >= 2) {
        addItem(m_lastDrop.at(0), m_lastDrop.at(1), mapToScene(position));
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void ElevationView::multiSelected()
{
    m_savedSelection = m_window->selectedItems();
    m_window->clearSelection();
    // With the dragging flag clear, the first item selected becomes red and the others blue.
    if (m_bandRedItem)
        m_bandRedItem->setSelected(true);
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
    if (m_window->mouseGrabberItem()) {
        QGraphicsView::keyReleaseEvent(event);
        return;
    }
    setCursor(Qt::ArrowCursor);
}

// --- zoom ------------------------------------------------------------------------------------

void ElevationView::setScale(int value)
{
    const double factor = (value + 25) / 1500.0;
    resetTransform();
    scale(factor, factor);
}

int ElevationView::scaleValue() const
{
    // Rounded, not truncated: a truncated product lands one step low for some values.
    const long position = std::lround(transform().m11() * 1500.0) - 25;
    return int(std::clamp(position, 1L, 999L));
}

namespace {

// The bounding rectangle of the items, less those on their way out: an undone or deleted item
// stays in the scene, hidden, until the event loop deletes it.
QRectF remainingItemsRect(const QGraphicsScene *scene)
{
    QRectF bounds;
    for (QGraphicsItem *item : scene->items()) {
        const auto *owner = dynamic_cast<const FrameItem *>(item->topLevelItem());
        if (!owner || !owner->isScheduledForDeletion())
            bounds |= item->sceneBoundingRect();
    }
    return bounds;
}

} // namespace

void ElevationView::resetSize()
{
    m_window->setSceneRect(QRectF());
    setSceneRect(QRectF());
    QRectF bounds = remainingItemsRect(m_window);
    const qreal dx = bounds.width() * 0.15;
    const qreal dy = bounds.height() * 0.15;
    bounds.adjust(-dx, -dy, dx, dy);
    // The scene's own rectangle only ever grows: once an item has gone, the view would stay
    // centred on the space it took.
    if (!bounds.isNull())
        setSceneRect(bounds);
    fitInView(bounds, Qt::KeepAspectRatio);
    setFocus(Qt::ActiveWindowFocusReason);
}
