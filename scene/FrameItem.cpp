#include "scene/FrameItem.h"

#include "core/Failures.h"
#include "core/Logging.h"
#include "core/MethodIndex.h"
#include "scene/FrameIndex.h"
#include "scene/ItemPosition.h"
#include "scene/PartsView.h"
#include "scene/StatementRun.h"
#include "scene/Window.h"
#include "scene/commands/AlterItem_Command.h"
#include "scene/commands/DelItem_Command.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QRandomGenerator>
#include <QStringBuilder>
#include <QTextEdit>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>
#include <vector>

namespace {

std::function<quint32()> &randomSource()
{
    static std::function<quint32()> source;
    return source;
}

// Draws of a generated name before it is counted instead: one that is still free is found in a
// few unless nearly all of its class's numbers are taken.
constexpr int nameDraws = 32;

quint32 nextRandom()
{
    if (randomSource())
        return randomSource()() % 32768u;
    return QRandomGenerator::global()->bounded(32768u);
}

QPen colouredPen(const QColor &colour)
{
    QPen pen(colour);
    pen.setWidth(0); // cosmetic hairline: keeps bounding rectangles equal to the geometry
    return pen;
}

} // namespace

QPen redPen()
{
    return colouredPen(Qt::red);
}
QPen bluePen()
{
    return colouredPen(Qt::blue);
}
QPen greenPen()
{
    return colouredPen(Qt::green);
}
QPen blackPen()
{
    static const QPen pen = colouredPen(Qt::black); // every item starts with it
    return pen;
}

FrameItem::FrameItem(QGraphicsItem *parent, Window *window)
    : QObject(nullptr)
    , QGraphicsPolygonItem(parent)
    , m_window(window)
{
    if (window && !parent)
        window->addItem(this);
    setPen(blackPen());
    m_savedPen = pen();
    setAcceptHoverEvents(true);
    setData(0, QStringLiteral("MVObject"));
    setFlags(ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    // By method index: every item makes this connection.
    static const int nameChanged = MethodIndex::signal(&QObject::objectNameChanged);
    static const int nameIndexed = MethodIndex::slot(staticMetaObject, "indexName(QString)");
    QMetaObject::connect(this, nameChanged, this, nameIndexed);
}

void FrameItem::indexName(const QString &name)
{
    if (m_window && !m_scheduledForDeletion)
        m_window->renameItem(this, m_indexedName, name);
    m_indexedName = name;
}

FrameItem::~FrameItem()
{
    delete m_pendingAlter;
    delete m_menu;
    if (m_window && !m_window->isTearingDown()) {
        m_window->renameItem(this, m_indexedName, QString()); // where the index holds it
        m_window->forgetItem(this);
    }
}

QGraphicsView *FrameItem::view() const
{
    return m_window ? m_window->views().value(0) : nullptr;
}

QString FrameItem::parameterValue(const QString &name) const
{
    return m_parameters.value(name).toString();
}

void FrameItem::setParameterValue(const QString &name, const QVariant &value)
{
    m_parameters.insert(name, value);
}

void FrameItem::setRandomSource(std::function<quint32()> source)
{
    randomSource() = std::move(source);
}

// --- geometry --------------------------------------------------------------------------------

qreal FrameItem::right() const
{
    return pos().x() + rect().width();
}
qreal FrameItem::left() const
{
    return pos().x();
}
qreal FrameItem::top() const
{
    return pos().y();
}
qreal FrameItem::bottom() const
{
    return pos().y() + rect().height();
}
qreal FrameItem::xCenter() const
{
    return pos().x() + rect().width() / 2;
}
qreal FrameItem::yCenter() const
{
    return pos().y() + rect().height() / 2;
}
qreal FrameItem::rectWidth() const
{
    return rect().width();
}

void FrameItem::moveTo(qreal x, qreal y)
{
    prepareGeometryChange();
    setPos(x, y);
    emitAll();
}

void FrameItem::setL(qreal x)
{
    moveTo(x, pos().y());
}
void FrameItem::setR(qreal x)
{
    moveTo(x - rect().width(), pos().y());
}
void FrameItem::setXC(qreal x)
{
    moveTo(x - rect().width() / 2, pos().y());
}
void FrameItem::setT(qreal y)
{
    moveTo(pos().x(), y);
}
void FrameItem::setB(qreal y)
{
    moveTo(pos().x(), y - rect().height());
}
void FrameItem::setYC(qreal y)
{
    moveTo(pos().x(), y - rect().height() / 2);
}

void FrameItem::setRect(const QRectF &r)
{
    m_rect = r;
    // Members set their rectangle again at every move of an end, mostly as it was: the polygon
    // item would only compare a polygon made for it and keep its own.
    if (!isPolygonOf(r))
        setPolygon(QPolygonF(r));
    reindex();
}

void FrameItem::setExactPos(const QPointF &p)
{
    const QPointF now = pos();
    if (now.x() == p.x() && now.y() == p.y())
        return;
    if (now == p) {
        // A step aside Qt takes, told to nobody, so that it takes p after it.
        const GraphicsItemFlags told = flags();
        setFlags(told & ~(ItemSendsGeometryChanges | ItemSendsScenePositionChanges));
        QGraphicsItem::setPos(now + QPointF(1, 1));
        setFlags(told);
    }
    QGraphicsItem::setPos(p);
}

bool FrameItem::hasExactRect(const QRectF &r) const
{
    const qreal mine[4] = {m_rect.x(), m_rect.y(), m_rect.width(), m_rect.height()};
    const qreal theirs[4] = {r.x(), r.y(), r.width(), r.height()};
    return std::memcmp(mine, theirs, sizeof mine) == 0 && isPolygonOf(r);
}

bool FrameItem::isPolygonOf(const QRectF &r) const
{
    // The corners as QPolygonF(r) makes them.
    const QPolygonF p = polygon();
    const qreal x = r.x();
    const qreal y = r.y();
    const qreal right = x + r.width();
    const qreal bottom = y + r.height();
    const auto at = [&p](int i, qreal px, qreal py) {
        return p.at(i).x() == px && p.at(i).y() == py;
    };
    return p.size() == 5 && at(0, x, y) && at(1, right, y) && at(2, right, bottom) &&
           at(3, x, bottom) && at(4, x, y);
}

void FrameItem::reindex()
{
    if (!m_window || m_window->isTearingDown())
        return;
    if (scene() == m_window) {
        m_window->frameIndex().place(this);
        m_window->takeIn(this);
    } else
        m_window->frameIndex().remove(this);
    tellLanes();
}

void FrameItem::tellLanes()
{
    QRectF extent;
    if (scene() == m_window && isVisible()) {
        extent = sceneBoundingRect();
        if (!childItems().isEmpty()) // a grid line's caption
            extent |= mapRectToScene(childrenBoundingRect());
    }
    if (extent == m_laneExtent)
        return;
    const QRectF before = std::exchange(m_laneExtent, extent);
    m_window->laneObstacleMoved(this, before, extent);
}

void FrameItem::emitAll()
{
    const qreal x = pos().x();
    const qreal y = pos().y();
    const qreal w = rect().width();
    const qreal h = rect().height();
    Q_EMIT newLeftPos(x);
    Q_EMIT newRightPos(x + w);
    Q_EMIT newTopPos(top());
    Q_EMIT newBottomPos(bottom());
    Q_EMIT newCenter(QPointF(x + w / 2, y + h / 2));
    Q_EMIT newXCenter(x + w / 2);
    Q_EMIT newYCenter(y + h / 2);
    Q_EMIT xmoved();
    Q_EMIT ymoved();
}

// --- simple state ----------------------------------------------------------------------------

void FrameItem::sortByName(QList<FrameItem *> *items)
{
    // Each name read once: reading one costs more than comparing two.
    std::vector<std::pair<QString, FrameItem *>> named;
    named.reserve(size_t(items->size()));
    for (FrameItem *item : std::as_const(*items))
        named.emplace_back(item->objectName(), item);
    std::stable_sort(named.begin(), named.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (qsizetype i = 0; i < items->size(); ++i)
        (*items)[i] = named[size_t(i)].second;
}

QList<FrameItem *> FrameItem::connectedItems() const
{
    QList<FrameItem *> items;
    for (const QPointer<FrameItem> &item : m_connected) {
        if (item)
            items.append(item);
    }
    return items;
}

void FrameItem::addConnected(FrameItem *item)
{
    if (!item)
        return;
    // A head or sill lists every item of its row: only an address listed before is looked for.
    if (m_everConnected.contains(item)) {
        for (const QPointer<FrameItem> &c : m_connected) {
            if (c == item)
                return;
        }
    }
    m_connected.append(item);
    m_everConnected.insert(item);
}

void FrameItem::removeConnected(FrameItem *item)
{
    // Every item is going: the list empties as they go (its pointers are guarded), without a
    // search of it for each one (a head lists every mullion and pane on it).
    if (m_window && m_window->isDeletingAllItems())
        return;
    m_connected.removeIf([item](const QPointer<FrameItem> &c) { return !c || c == item; });
    m_everConnected.remove(item);
}

QString FrameItem::detail() const
{
    return QString();
}
qreal FrameItem::length() const
{
    return 0;
}
qreal FrameItem::width() const
{
    return 0;
}
void FrameItem::writeDxf(DXF_Section *) {}
bool FrameItem::postProcessXML()
{
    return true;
}
void FrameItem::removeFromDb() {}
bool FrameItem::connect()
{
    return false;
}
void FrameItem::connect(FrameItem *) {}
void FrameItem::disconnectItem(FrameItem *) {}
void FrameItem::setComponentType(const QString &type)
{
    m_componentType = type;
}
void FrameItem::setAngle(qreal) {}
void FrameItem::setCollisions(bool collisions)
{
    m_collisions = collisions;
}
void FrameItem::showParts()
{
    if (!m_window)
        return;
    if (!m_window->partsView())
        m_window->setPartsView(new PartsView(nullptr));
    m_window->partsView()->show();
}

void FrameItem::setEnd(QPointer<FrameItem> *end, FrameItem *item)
{
    if (!end)
        return;
    if (FrameItem *old = *end) {
        old->disconnectItem(this);
        // The old end stops driving this item (members follow their ends' moves).
        QObject::disconnect(old, &FrameItem::xmoved, this, nullptr);
        QObject::disconnect(old, &FrameItem::ymoved, this, nullptr);
    }
    *end = item;
    if (item)
        item->connect(this);
}

// --- naming ----------------------------------------------------------------------------------

void FrameItem::setNAME(const QString &name)
{
    if (!name.isEmpty()) {
        setObjectName(name);
        return;
    }
    QString candidate;
    // The class name and a number, made in one piece (the number formatted on the stack).
    const auto named = [this](quint64 n) -> QString {
        char digits[24];
        const char *end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        return m_className % QLatin1String(digits, int(end - digits));
    };
    for (int draw = 0; draw < nameDraws; ++draw) {
        const quint64 r = nextRandom();
        const quint64 n = 1 + (640000ull * r) / 32768ull;
        candidate = named(n);
        if (!m_window || !m_window->nameExists(candidate)) {
            setObjectName(candidate);
            return;
        }
    }
    // The draws give 32,768 numbers of a class, which a window can hold all of: past them a
    // longer number, counted, which no draw gives. Each one tried is new, so the window's own
    // names end the search.
    static quint64 counted = 1000000;
    do
        candidate = named(counted++);
    while (m_window->nameExists(candidate));
    setObjectName(candidate);
}

// --- directions ------------------------------------------------------------------------------

QString FrameItem::directionTo(const FrameItem *other) const
{
    if (!other)
        return QString();
    if (other->type() == HMullionType) {
        if (bottom() <= other->top())
            return QStringLiteral("Down");
        if (top() >= other->bottom())
            return QStringLiteral("Up");
    } else if (other->type() == VMullionType) {
        if (right() <= other->left())
            return QStringLiteral("Right");
        if (left() >= other->right())
            return QStringLiteral("Left");
    }
    return QString();
}

FrameItem *FrameItem::findConnected(const QString &direction, const FrameItem *reference) const
{
    if (!reference)
        return nullptr;
    enum { Left, Right, Vertical, None } side = None;
    if (direction == QLatin1String("Left"))
        side = Left;
    else if (direction == QLatin1String("Right"))
        side = Right;
    else if (direction == QLatin1String("Up") || direction == QLatin1String("Down"))
        side = Vertical;
    if (side == None)
        return nullptr;
    // A head or sill lists every pane and mullion of its row: the cheap test of where an item
    // stands comes before the direction, which asks the item's class.
    for (FrameItem *c : connectedItems()) {
        if (c == reference)
            continue;
        bool fits = false;
        if (side == Left)
            fits = c->left() <= reference->left() && c->bottom() >= reference->bottom();
        else if (side == Right)
            fits = c->right() >= reference->right() && c->bottom() >= reference->bottom();
        else
            fits = c->left() == reference->left();
        if (fits && directionTo(c) == direction)
            return c;
    }
    return nullptr;
}

// --- selection, mouse, menu ------------------------------------------------------------------

QVariant FrameItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    switch (change) {
    case ItemSceneHasChanged:
    case ItemPositionHasChanged:
    case ItemTransformHasChanged:
    case ItemRotationHasChanged:
    case ItemScaleHasChanged:
    case ItemTransformOriginPointHasChanged:
    case ItemParentHasChanged:
        reindex();
        break;
    case ItemVisibleHasChanged:
        if (m_window && !m_window->isTearingDown())
            tellLanes();
        break;
    default:
        break;
    }
    if (change == ItemSelectedChange && m_window) {
        m_window->noteSelected(this, value.toBool());
        prepareGeometryChange();
        QList<QGraphicsItem *> others = m_window->selectedItems();
        others.removeAll(this);
        if (value.toBool()) {
            if (!others.isEmpty() || m_window->dragging()) {
                m_savedPen = bluePen();
                qCDebug(lcScene) << "SET BLUE: " << objectName();
            } else {
                m_savedPen = redPen();
                m_window->MainSelect(this);
                qCDebug(lcScene) << "ADDING " << objectName();
            }
        } else {
            m_savedPen = blackPen();
            if (m_window->redItem() == this) {
                m_window->MainSelect(nullptr);
                qCDebug(lcScene) << "REMOVING: " << objectName();
            }
        }
        setPen(m_savedPen);
    } else if (m_window && m_window->redItem() == this) {
        m_savedPen = redPen();
    }
    return QGraphicsPolygonItem::itemChange(change, value);
}

void FrameItem::takeStoredPlace()
{
    const ItemPosition p = readPosition(0);
    if (pos().x() != p.x || pos().y() != p.y)
        setPos(p.x, p.y);
}

void FrameItem::takeStoredRect()
{
    const ItemPosition p = readPosition(ItemPosition::All);
    const QRectF r(0, 0, p.w, p.h);
    if (!hasExactRect(r)) {
        prepareGeometryChange();
        setRect(r);
    }
    if (pos().x() != p.x || pos().y() != p.y)
        setPos(p.x, p.y);
}

void FrameItem::forceItemChange()
{
    itemChange(ItemPositionChange, pos());
}

void FrameItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    m_savedPen = pen();
    setPen(greenPen());
    QGraphicsPolygonItem::hoverEnterEvent(event);
}

void FrameItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    setPen(m_savedPen);
    QGraphicsPolygonItem::hoverLeaveEvent(event);
}

bool FrameItem::recordEdit(const std::function<void()> &edit)
{
    return AlterItem_Command::record(m_window, this, edit);
}

void FrameItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // A press on a selected item drags every selected movable item: the drag is one step, with
    // everything that follows the items moved.
    delete std::exchange(m_pendingAlter, nullptr);
    if (m_window)
        m_pendingAlter = new AlterItem_Command(m_window, this);
    QGraphicsPolygonItem::mousePressEvent(event);
}

void FrameItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_window && (event->buttons() & Qt::LeftButton) && (flags() & ItemIsMovable))
        m_window->dragSelected(this, event);
    else
        QGraphicsPolygonItem::mouseMoveEvent(event);
}

void FrameItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    Q_EMIT ymoved();
    Q_EMIT xmoved();
    QGraphicsPolygonItem::mouseReleaseEvent(event);
    if (AlterItem_Command *command = std::exchange(m_pendingAlter, nullptr)) {
        if (m_window && command->finish())
            m_window->undoStack()->push(command);
        else
            delete command;
    }
    if (m_window)
        m_window->pushUndo(false);
}

void FrameItem::dragEnterEvent(QGraphicsSceneDragDropEvent *event)
{
    qCDebug(lcScene) << "dragEnter";
    QGraphicsPolygonItem::dragEnterEvent(event);
}

void FrameItem::dragLeaveEvent(QGraphicsSceneDragDropEvent *event)
{
    qCDebug(lcScene) << "dragLeave";
    QGraphicsPolygonItem::dragLeaveEvent(event);
}

void FrameItem::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    qCDebug(lcScene) << "dropEvent";
    QGraphicsPolygonItem::dropEvent(event);
}

void FrameItem::fillContextMenu(QMenu *menu)
{
    if (connectedItems().isEmpty())
        menu->addAction(QStringLiteral("Delete"), this, &FrameItem::deleteIt);
    menu->addAction(QStringLiteral("Show Parts"), this, &FrameItem::showParts);
}

QMenu *FrameItem::buildContextMenu()
{
    if (!m_menu) // made on first use: a window holds hundreds of items
        m_menu = new QMenu;
    m_menu->clear();
    fillContextMenu(m_menu);
    return m_menu;
}

void FrameItem::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    setSelected(true);
    buildContextMenu()->exec(event->screenPos());
}

void FrameItem::dumpInfo()
{
    auto *text = new QTextEdit;
    text->setAttribute(Qt::WA_DeleteOnClose);
    Failures failures;
    StatementRun run(failures);
    text->setPlainText(partsList(failures).join(QLatin1Char('\n')));
    run.end();
    text->resize(250, 300);
    text->show();
    failures.showWarnings();
}

// --- deletion --------------------------------------------------------------------------------

void FrameItem::retire(bool recordCommand)
{
    if (m_scheduledForDeletion)
        return;
    // Started while the item still shows and before removed(): the step keeps the measurements
    // that go along with it, and sees it go from where the lanes stand around it.
    DelItem_Command *command =
        recordCommand && m_window ? new DelItem_Command(m_window, this) : nullptr;
    hide();
    if (m_window && m_window->redItem() == this)
        m_window->MainSelect(nullptr);
    if (recordCommand)
        deletedByUser();
    Q_EMIT removed();
    m_scheduledForDeletion = true;
    if (m_window) {
        m_window->renameItem(this, m_indexedName, QString());
        m_window->removeFrameMember(this); // now, not once the event loop deletes it
    }
    if (command && command->finish())
        m_window->undoStack()->push(command);
    else
        delete command;
    deleteLater();
}

void FrameItem::deleteIt()
{
    retire(true);
}

void FrameItem::deleteInternally()
{
    retire(false);
}
