#include "scene/ElevationView.h"

#include "scene/FrameItem.h"
#include "scene/ItemFactory.h"
#include "scene/Logging.h"
#include "scene/Window.h"
#include "scene/commands/AddItem_Command.h"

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
        // The detail, the 2500 mm length of a member that joins nothing, the snap to the end it
        // joins and its measurement are the mullion's own and come with its class.
        item->setPos(scenePos);
        item->connect();
        return item;
    }
    if (has("VMullion") || has("Jamb")) {
        FrameItem *item = make("VMullion");
        if (!item)
            return nullptr;
        item->setComponentType(has("VMullion") ? QStringLiteral("VMullion")
                                               : QStringLiteral("Jamb"));
        // As for a horizontal member: its own steps come with the mullion class.
        item->setPos(scenePos);
        item->connect();
        return item;
    }
    if (has("Glass") || has("Vent") || has("Door")) {
        // Glass and vents are kept only with all four neighbours, doors ask for their size
        // first; both need their classes, and until those exist no infill is made (the drag
        // is refused before it gets here).
        return nullptr;
    }
    if (type == QLatin1String("Extras")) {
        if (detail == QLatin1String("Horizontal Grid Line"))
            return make("HGridLine"); // placed by its own setPos, which comes with the class
        if (detail == QLatin1String("Vertical Grid Line"))
            return make("VGridLine");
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

void ElevationView::addItem(const QString &type, const QString &detail, QPointF scenePos)
{
    FrameItem *item = createNewItem(type, detail, scenePos);
    if (!item)
        return;
    m_window->pushUndo(false);
    m_window->undoStack()->push(
        new AddItem_Command(m_window, item->objectName(), type, detail, scenePos));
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
    if (palette == QLatin1String("Glass") || palette == QLatin1String("Vents") ||
        palette == QLatin1String("Doors")) {
        // An infill needs an opening closed by mullions joined at their ends; that test reads
        // the mullions' ends and comes with the mullion class. Until then no opening counts as
        // closed, as when no mullion is found.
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

void ElevationView::resetSize()
{
    m_window->setSceneRect(QRectF());
    setSceneRect(QRectF());
    QRectF bounds = m_window->itemsBoundingRect();
    const qreal dx = bounds.width() * 0.15;
    const qreal dy = bounds.height() * 0.15;
    bounds.adjust(-dx, -dy, dx, dy);
    fitInView(bounds, Qt::KeepAspectRatio);
    setFocus(Qt::ActiveWindowFocusReason);
}
