/*
 * Keeps a pane fitted into the opening between four neighbouring members, whose facing edges give
 * its place and size. connect() finds the neighbours by position and relink() by the names stored
 * in a file; both then subscribe to the members' moves through followNeighbours(), so that
 * calcPos() refits the pane, its caption and its overlap marks. New panes come from
 * createInOpening(), which addToOpening() wraps in an undo step and walkRow() uses when the window
 * has no view. A pane must have its position before connect() is called, because the search starts
 * there.
 */
#include "infills/Glass.h"

#include "core/Logging.h"
#include "core/XmlText.h"
#include "core/XmlWriter.h"
#include "dxf/DXF_Item.h"
#include "infills/CaptionFit.h"
#include "members/GridLine.h"
#include "members/HMullion.h"
#include "members/VMullion.h"
#include "scene/ElevationView.h"
#include "scene/ItemFactory.h"
#include "scene/ItemPosition.h"
#include "scene/Window.h"
#include "scene/commands/WindowEdit_Command.h"
#include "scene/commands/WindowState.h"

#include <QDomDocument>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// An invalid value becomes an empty string, which is no number: the result is false and *number is
// 0.
bool isNumber(const QVariant &value, double *number)
{
    bool ok = false;
    *number = value.toString().toDouble(&ok);
    return ok;
}

// One source shared by all panes, built on first use so that it exists whenever it is set or asked
// for.
Glass::GlassTypesSource &glassTypesSource()
{
    static Glass::GlassTypesSource source;
    return source;
}

} // namespace

void Glass::setGlassTypesSource(GlassTypesSource source)
{
    // Existing panes keep their captions until relabel() or setDetail() reads the new source.
    glassTypesSource() = std::move(source);
}

Glass::Glass(QGraphicsItem *parent, Window *window)
    : FrameItem(parent, window)
{
    setClassName(QStringLiteral("Glass"));
    setNAME(QString());
    if (window) {
        QObject::connect(window, &Window::setFontSize, this, &Glass::setFontSize);
        // The signal reports later changes only, so the present size is copied here.
        m_fontSize = window->fontSize();
    }
    // Returns at once, as there are no neighbours yet; inside the constructor this is Glass's own
    // calcPos(), not an override.
    calcPos();
    update();
    setZValue(-10);
    setComponentType(QStringLiteral("Glass"));
    setRect(QRectF(0, 0, 10, rect().height()));
    setRect(QRectF(0, 0, 10, 10));
    // A removed pane must leave its members' lists at once (the members' parts and lookups
    // read them); the deletion itself waits for the event loop.
    QObject::connect(this, &FrameItem::removed, this, &Glass::releaseNeighbours);
}

Glass::~Glass()
{
    // This also covers a pane deleted without the removed signal, as createInOpening() does. After
    // that signal the slots still hold their members, so a neighbour can be told twice.
    for (const QPointer<FrameItem> &n : {m_bottomItem, m_topItem, m_leftItem, m_rightItem}) {
        if (n)
            n->disconnectItem(this);
    }
}

QString Glass::caption() const
{
    return m_label.isEmpty() ? m_detail : m_label;
}

QList<FrameItem *> Glass::collisionItems() const
{
    QList<FrameItem *> items;
    for (const QPointer<FrameItem> &item : m_collisionSet) {
        if (item)
            items.append(item);
    }
    return items;
}

// --- geometry --------------------------------------------------------------------------------

void Glass::setLength(qreal length)
{
    // The top left corner stays. On a pane with all four neighbours the next calcPos() replaces
    // this size.
    const QRectF r = rect();
    setRect(QRectF(r.topLeft(), QSizeF(r.width(), length)));
}

void Glass::setWidth(qreal width)
{
    const QRectF r = rect();
    setRect(QRectF(r.topLeft(), QSizeF(width, r.height())));
}

namespace {

// A neighbour named in a file bounds the pane when its facing edge stands at the pane's edge:
// within a hundredth of a millimetre, far below any figure shown, so that files written with
// six significant digits still relink by name.
constexpr qreal boundTolerance = 0.01;

} // namespace

// The order is relied on elsewhere: memberBelow() takes index 0 for the bottom, postProcessXML()
// index 2 for the left, and relink() expects its names in this order. The tags match the element
// names that dumpData() writes.
const Glass::Side *Glass::sides()
{
    static const Side all[] = {{'d', HMullion::Type, &Glass::m_bottomItem, "Bottom"},
                               {'u', HMullion::Type, &Glass::m_topItem, "Top"},
                               {'l', VMullion::Type, &Glass::m_leftItem, "Left"},
                               {'r', VMullion::Type, &Glass::m_rightItem, "Right"}};
    return all;
}

// Compares the member's edge that faces the pane with the pane's own edge. With the pane's bottom
// at 1000, a member whose top is at 1000.004 bounds it and one at 1000.02 does not.
bool Glass::bounds(const Side &side, const FrameItem *member) const
{
    if (!member || member == this || member->type() != side.type ||
        member->isScheduledForDeletion())
        return false;
    qreal gap = 0;
    switch (side.direction) {
    case 'd':
        gap = member->top() - bottom();
        break;
    case 'u':
        gap = member->bottom() - top();
        break;
    case 'l':
        gap = member->right() - left();
        break;
    default:
        gap = member->left() - right();
        break;
    }
    return std::abs(gap) <= boundTolerance;
}

// Searches from the pane's present place and size, so both must be set beforehand. The window is
// used unchecked: callers make sure there is one.
FrameItem *Glass::neighbourByPlace(const Side &side) const
{
    const QRectF sceneRect(pos(), rect().size());
    return window()->itemOfClassInDirection(QLatin1Char(side.direction), sceneRect,
                                            const_cast<Glass *>(this), {side.type});
}

FrameItem *Glass::memberBelow() const
{
    // Asks by place instead of reading m_bottomItem, so it also answers for kinds that take no
    // bottom neighbour.
    return window() ? neighbourByPlace(sides()[0]) : nullptr;
}

void Glass::setNeighbour(const Side &side, FrameItem *member)
{
    QPointer<FrameItem> &slot = this->*side.slot;
    // The same neighbour again keeps its place in the member's list.
    if (member == slot.data())
        return;
    // Without this the pane would go on refitting itself whenever its former neighbour moved. Both
    // signals are dropped whichever side it was; disconnecting one that was never connected does
    // nothing.
    if (FrameItem *old = slot) {
        // Connections made from member pointers are not found by slot name.
        QObject::disconnect(old, &FrameItem::xmoved, this, &Glass::calcPos);
        QObject::disconnect(old, &FrameItem::ymoved, this, &Glass::calcPos);
    }
    setEnd(&slot, member);
}

// Horizontal members matter by their vertical moves and vertical members by their horizontal ones.
// The unique connections let this run again on the same neighbours without calcPos() being called
// twice per move.
bool Glass::followNeighbours()
{
    for (FrameItem *n : {m_bottomItem.data(), m_topItem.data()}) {
        if (n)
            QObject::connect(n, &FrameItem::ymoved, this, &Glass::calcPos, Qt::UniqueConnection);
    }
    for (FrameItem *n : {m_leftItem.data(), m_rightItem.data()}) {
        if (n)
            QObject::connect(n, &FrameItem::xmoved, this, &Glass::calcPos, Qt::UniqueConnection);
    }
    calcPos();
    // Named explicitly so that the answer means all four neighbours, even where a derived kind
    // overrides the test.
    return Glass::placedByNeighbours();
}

bool Glass::connect()
{
    if (!window())
        return false;
    // Looks afresh at the present position. A side without a find keeps its old member, whereas
    // relink() passes null on for it.
    for (int i = 0; i < 4; ++i) {
        const Side &side = sides()[i];
        if (side.direction == 'd' && !takesBottomNeighbour())
            continue;
        // Where nothing is found the pane keeps the neighbour it has.
        if (FrameItem *found = neighbourByPlace(side))
            setNeighbour(side, found);
    }
    return followNeighbours();
}

// Expects four entries in the order of sides(); null stands for a side without a name.
void Glass::relink(FrameItem *const named[4])
{
    for (int i = 0; i < 4; ++i) {
        const Side &side = sides()[i];
        if (side.direction == 'd' && !takesBottomNeighbour())
            continue;
        // A name that bounds the pane is the neighbour the pane was written with; only where it
        // does not (an older file's stale name, or none) is the neighbour found by place.
        setNeighbour(side, bounds(side, named[i]) ? named[i] : neighbourByPlace(side));
    }
    followNeighbours();
}

// With the left member ending at 50, the right one starting at 950, the top one ending at 50 and
// the bottom one starting at 2050, the pane lands at (50, 50) and measures 900 by 2000. While a
// neighbour is missing it keeps its place.
void Glass::calcPos()
{
    // The explicit Glass:: matters: all four pointers are dereferenced below, and an override may
    // be content with fewer.
    if (!Glass::placedByNeighbours() || isScheduledForDeletion())
        return;
    const QRectF before(pos(), rect().size());
    prepareGeometryChange();
    const qreal w = m_rightItem->left() - m_leftItem->right();
    const qreal h = m_bottomItem->top() - m_topItem->bottom();
    setRect(QRectF(0, 0, w, h));
    setPos(m_leftItem->right(), m_topItem->bottom());
    // The marking again: a resize without a move changes the overlaps too.
    itemChange(ItemPositionChange, pos());
    // Comes after setRect(), because the font is fitted to the new width.
    fitLabelFont();
    announceChange(before);
}

bool Glass::placedByNeighbours() const
{
    return m_topItem && m_bottomItem && m_leftItem && m_rightItem;
}

void Glass::moveTo(qreal x, qreal y)
{
    // A pane held by its neighbours ignores the move, as its place follows from theirs; only a
    // loose one can be moved by itself.
    if (!placedByNeighbours())
        FrameItem::moveTo(x, y);
}

void Glass::announceChange(const QRectF &before)
{
    // What measures the pane, or draws a line to it, follows it.
    if (QRectF(pos(), rect().size()) != before)
        emitAll();
}

void Glass::releaseNeighbours()
{
    // Only the members' side and their signals are let go; the pane's own pointers stay set.
    for (const QPointer<FrameItem> &n : {m_bottomItem, m_topItem, m_leftItem, m_rightItem}) {
        if (!n)
            continue;
        n->disconnectItem(this);
        QObject::disconnect(n, nullptr, this, nullptr);
    }
}

// --- detail and caption ----------------------------------------------------------------------

void Glass::readLabel(const QString &detail)
{
    // Entries read as detail, "::", label: for detail "A", the entry "A::Clear" sets the label
    // "Clear". Entries without "::" are passed over, and of several matches the last one wins. No
    // source set means no entries.
    const QStringList types = glassTypesSource() ? glassTypesSource()() : QStringList();
    for (const QString &type : types) {
        const QStringList parts = type.split(QStringLiteral("::"), Qt::KeepEmptyParts);
        if (parts.size() >= 2 && parts.at(0) == detail)
            m_label = parts.at(1);
    }
}

void Glass::setDetail(const QString &detail)
{
    // The label is read first because the tooltip and the font fitted in calcPos() both use the
    // caption. createInOpening() relies on the default parameters loaded here.
    readLabel(detail);
    m_detail = detail;
    setToolTip(caption());
    calcPos();
    loadDefaultParameters();
    update();
}

// For a changed list of types with the same detail: unlike setDetail(), it does not load the
// default parameters again.
void Glass::relabel()
{
    readLabel(m_detail);
    setToolTip(caption());
    calcPos(); // the caption's font is fitted to the new text
    update();
}

void Glass::setFontSize(qreal size)
{
    m_fontSize = size;
    // Refits the caption through calcPos(), which does so only once all four neighbours are there.
    calcPos();
    update();
}

void Glass::fitLabelFont()
{
    fitLabelFontTo({caption()});
}

void Glass::fitLabelFontTo(const QStringList &lines)
{
    // The line height is measured from the fitted font, not from the requested size, so the font
    // has to be set first.
    m_labelFont = CaptionFit::font(m_fontSize, rect().width(), lines);
    const QFontMetricsF metrics(m_labelFont);
    m_labelHeight = metrics.ascent() + metrics.descent() + 1;
}

void Glass::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    const QString text = caption();
    painter->setPen(pen());
    painter->setFont(m_labelFont);
    // Yellow shows an overlap found by markCollisions().
    const QColor fill = collisions() ? QColor(Qt::yellow) : QColor(250, 250, 250);
    const qreal w = rect().width();
    const qreal h = rect().height();
    painter->fillRect(QRectF(0, 0, w, h), fill);
    // Both the advance and its half are cut to whole units: a text 75.6 wide in a pane of 200
    // starts at 100 - 37 = 63.
    const int advance = int(QFontMetricsF(m_labelFont).horizontalAdvance(text));
    painter->drawText(QPointF(w / 2 - advance / 2, h / 2 + m_labelHeight / 2), text);
    painter->restore();
}

// --- collisions ------------------------------------------------------------------------------

QVariant Glass::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Qt sends this change before the new position takes effect, so this marking still sees the
    // old place; the call calcPos() makes after setPos() sees the new one.
    if (change == ItemPositionChange && scene())
        markCollisions();
    return FrameItem::itemChange(change, value);
}

void Glass::markCollisions()
{
    // Marks from the last run are taken back first, or an item would stay marked after the pane
    // has moved off it. Items deleted or in another scene since then are skipped.
    for (const QPointer<FrameItem> &item : std::as_const(m_collisionSet)) {
        if (item && item->scene() == scene()) {
            item->setCollisions(false);
            item->QGraphicsItem::update();
        }
    }
    QList<QPointer<FrameItem>> found;
    QList<FrameItem *> colliding;
    if (Window *w = window()) {
        colliding = w->collidingFrameItems(this);
    } else {
        for (QGraphicsItem *item : collidingItems(Qt::IntersectsItemShape)) {
            if (auto *frameItem = dynamic_cast<FrameItem *>(item))
                colliding.append(frameItem);
        }
    }
    // Cleared here and set again below only if an overlap survives the filters.
    setCollisions(false);
    const QList<FrameItem *> connected = connectedItems();
    for (FrameItem *item : colliding) {
        // The four neighbours touch the pane along its edges, which is no overlap.
        if (item == m_topItem.data() || item == m_bottomItem.data() || item == m_leftItem.data() ||
            item == m_rightItem.data() || item == this)
            continue;
        // Only frame items overlap: grid lines, their captions, dimension lines and connector
        // lines are drawn across panes by design (a member passes over the same ones).
        if (item->data(0).toString() != QLatin1String("MVObject"))
            continue;
        if (connected.contains(item) || item->isScheduledForDeletion())
            continue;
        setCollisions(true);
        item->setCollisions(true);
        item->QGraphicsItem::update();
        qCDebug(lcScene) << item->objectName();
        found.append(item);
    }
    // Remembered so that the next run knows which marks to take back.
    m_collisionSet = found;
}

// --- menu and row filling --------------------------------------------------------------------

void Glass::fillContextMenu(QMenu *menu)
{
    menu->addAction(QStringLiteral("Add Row"), this, &Glass::addRow);
    FrameItem::fillContextMenu(menu);
}

void Glass::addRow()
{
    fillRow({});
}

void Glass::fillRow(const std::function<void(Glass *)> &made)
{
    // The callback is captured by reference, so it is valid only while this call lasts. Both walks
    // start from this pane, first right and then left; the guarded pointer covers its deletion in
    // between.
    Window *w = window();
    if (!w)
        return;
    // Every pane the row makes, and what their making moves, is one step.
    QPointer<Glass> self = this;
    WindowEdit_Command::record(w, tr("Add Row"), [self, &made] {
        if (self)
            self->walkRow(true, made);
        if (self)
            self->walkRow(false, made);
    });
}

// Goes from opening to opening, each new pane being the start for the next. It stops at the first
// place that is not enclosed, is already filled or yields no pane.
void Glass::walkRow(bool rightwards, const std::function<void(Glass *)> &made)
{
    Window *w = window();
    if (!w)
        return;
    const QList<int> vertical{VMullion::Type};
    const QList<int> horizontal{HMullion::Type};
    QPointer<Glass> current = this;
    while (current) {
        FrameItem *side = rightwards ? current->rightItem() : current->leftItem();
        if (!side)
            break;
        // Just past the side member at the pane's mid height: a member ending at 1000 beside a
        // pane from 100 to 2100 gives (1002, 1100).
        const QPointF probe(rightwards ? side->right() + 2 : side->left() - 2,
                            current->top() + (current->bottom() - current->top()) / 2);
        // The near side is closed by the member just crossed, so only the far side, top and bottom
        // are tested.
        if (!w->itemInDirection(QLatin1Char(rightwards ? 'r' : 'l'), probe, vertical) ||
            !w->itemInDirection(QLatin1Char('u'), probe, horizontal) ||
            !w->itemInDirection(QLatin1Char('d'), probe, horizontal))
            break;
        if (w->itemAt(probe, QTransform()))
            break;
        // Through the view, so every kind reaches its own branch.
        const QString type = current->className(); // the kind's own tag: a vent makes vents
        Glass *next = nullptr;
        if (ElevationView *view = w->elevation())
            next = qobject_cast<Glass *>(view->createNewItem(type, current->detail(), probe));
        else
            next = createInOpening(w, type, current->detail(), probe);
        if (!next)
            break;
        if (made)
            made(next);
        current = next;
    }
}

// --- creation hooks --------------------------------------------------------------------------

Glass *Glass::createInOpening(Window *window, const QString &type, const QString &detail,
                              QPointF scenePos, bool *movedMember)
{
    // Reset before any return, so the caller can read it even when null comes back.
    if (movedMember)
        *movedMember = false;
    if (!window)
        return nullptr;
    // Matched as a part of the type's name, with "Glass" tried first: a name containing both words
    // makes a Glass.
    QString tag;
    if (type.contains(QLatin1String("Glass")))
        tag = QStringLiteral("Glass");
    else if (type.contains(QLatin1String("Vent")))
        tag = QStringLiteral("Vent");
    else
        return nullptr;
    FrameItem *item = ItemFactory::construct(tag, window);
    auto *pane = qobject_cast<Glass *>(item);
    if (!pane) {
        delete item;
        return nullptr;
    }
    // The order counts: connect() searches from this position, and setDetail() then fits the
    // caption to the opening found.
    pane->setPos(scenePos);
    pane->connect();
    pane->setDetail(detail);
    // A pane that is not enclosed on all four sides is thrown away; its destructor unhooks it from
    // the neighbours it did find.
    if (!pane->topItem() || !pane->bottomItem() || !pane->leftItem() || !pane->rightItem()) {
        delete pane;
        return nullptr;
    }
    if (tag == QLatin1String("Glass"))
        pane->setSelected(true);
    double height = 0;
    if (isNumber(pane->parameters().value(QStringLiteral("InitialVSize")), &height) &&
        height > 0) {
        // The bottom member is moved instead of resizing the pane, whose height would otherwise be
        // recalculated from its members: a top member ending at 50 and a height of 600 put it at
        // 650. Missing, zero and negative values leave the opening alone.
        pane->bottomItem()->setT(pane->topItem()->bottom() + height);
        if (movedMember)
            *movedMember = true;
    }
    return pane;
}

Glass *Glass::addToOpening(Window *window, const QString &type, const QString &detail,
                           QPointF scenePos)
{
    if (!window)
        return nullptr;
    // Taken before anything is made, so that undo can return to it.
    const WindowState before = WindowState::of(window);
    bool moved = false;
    Glass *pane = createInOpening(window, type, detail, scenePos, &moved);
    if (!pane)
        return nullptr;
    // Once a member has moved, the step must restore the window's state and not just take the pane
    // away; otherwise it is recorded as a simple addition.
    if (moved) {
        window->pushUndo(false);
        window->undoStack()->push(new WindowEdit_Command(window, tr("Add Item"), before,
                                                         WindowState::afterStep(window, before)));
    } else {
        ElevationView::recordAddition(window, pane, type, detail, scenePos, before);
    }
    return pane;
}

bool Glass::acceptsDropAt(Window *window, const QString &palette, QPointF p)
{
    if (!window)
        return false;
    // The palette says "Vents" while the kind is registered as "Vent". A kind that is not
    // registered is refused here, before a drop would try to build it.
    if (palette == QLatin1String("Glass")) {
        if (!ItemFactory::hasKind(QStringLiteral("Glass")))
            return false;
    } else if (palette == QLatin1String("Vents")) {
        if (!ItemFactory::hasKind(QStringLiteral("Vent")))
            return false;
    } else {
        return false;
    }
    return ElevationView::openingAt(window, p, false);
}

// --- XML -------------------------------------------------------------------------------------

void Glass::dumpData(XmlWriter *writer)
{
    writer->writeTextElement(QStringLiteral("detail"), xmlSafeText(m_detail));
    const std::pair<const char *, FrameItem *> links[] = {{"Left", m_leftItem},
                                                          {"Right", m_rightItem},
                                                          {"Top", m_topItem},
                                                          {"Bottom", m_bottomItem}};
    // Neighbours are stored by object name, which postProcessXML() looks up again. A missing one
    // writes no element.
    for (const auto &link : links) {
        if (link.second)
            writer->writeTextElement(QString::fromLatin1(link.first),
                                     xmlSafeText(link.second->objectName()));
    }
    FrameItem::dumpData(writer);
}

// Writes the same elements as dumpData(), in the same order, into a DOM tree.
void Glass::dumpDataDom(QDomElement &element)
{
    QDomDocument document = element.ownerDocument();
    const auto textElement = [&](const QString &name, const QString &text) {
        QDomElement e = document.createElement(name);
        e.appendChild(document.createTextNode(xmlSafeText(text)));
        element.appendChild(e);
    };
    textElement(QStringLiteral("detail"), m_detail);
    const std::pair<const char *, FrameItem *> links[] = {{"Left", m_leftItem},
                                                          {"Right", m_rightItem},
                                                          {"Top", m_topItem},
                                                          {"Bottom", m_bottomItem}};
    for (const auto &link : links) {
        if (link.second)
            textElement(QString::fromLatin1(link.first), link.second->objectName());
    }
    FrameItem::dumpDataDom(element);
}

bool Glass::processXML(const QDomElement &element)
{
    if (!FrameItem::processXML(element))
        return false;
    // With several detail elements the last one stands.
    for (QDomElement child = element.firstChildElement(QStringLiteral("detail")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("detail")))
        setDetail(child.text());
    // The stored place serves until postProcessXML() links the neighbours, which may not have been
    // read yet.
    const ItemPosition position = readPosition(ItemPosition::All);
    setPos(position.x, position.y);
    setRect(QRectF(0, 0, position.w, position.h));
    return true;
}

void Glass::takeStoredPlace()
{
    takeStoredRect();
    // The stored rectangle arrives without calcPos(), so the font is fitted here.
    fitLabelFont();
}

bool Glass::postProcessXML()
{
    Window *w = window();
    if (!w)
        return true;
    QString names[4];
    for (int i = 0; i < 4; ++i)
        names[i] = m_element.firstChildElement(QString::fromLatin1(sides()[i].tag)).text();
    const QString &left = names[2];
    // A pane stored without a left neighbour is left unlinked, whatever other names it has.
    if (left.isEmpty())
        return true;
    // A name that finds no item leaves the pane unlinked, as it always has.
    FrameItem *named[4] = {};
    // All names are resolved before relink() changes anything, so one that fails leaves the links
    // as they were.
    for (int i = 0; i < 4; ++i) {
        if (names[i].isEmpty())
            continue;
        named[i] = w->topItemNamed(names[i]);
        if (!named[i])
            return true;
    }
    relink(named);
    // Placed before its neighbours were known, it may have marked them as overlapping.
    markCollisions();
    return true;
}

// --- DXF -------------------------------------------------------------------------------------

void Glass::writeDxf(DXF_Section *section)
{
    auto *outline = new DXF_Item(section);
    // The vertical axis is turned over for the drawing: a pane from 100 down to 700 spans -700 to
    // -100.
    outline->rectangle(left(), -bottom(), right(), -top());
    const QString text = caption();
    // Also keeps the division by the text's length below from meeting zero.
    if (text.isEmpty())
        return;
    auto *item = new DXF_Item(section);
    // The text size shrinks with the number of characters: 10 of them in a pane 800 wide give 0.75
    // * 800 / 10 = 60.
    item->text(left() + (right() - left()) / 2, -(top() + (bottom() - top()) / 2), text,
               0.75 * (right() - left()) / text.size());
}
