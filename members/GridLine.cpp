/*
 * Implements the behaviour that guide lines of both directions share, written in terms of the axis
 * along the line and the one across it. A link to a member is held on both sides, here as a
 * QPointer, so linking and unlinking have to tell the member too. Moves pass through itemChange,
 * which settles the position and announces the gap's edges to whatever follows them. Reading takes
 * two passes: processXML restores the line's own values, and postProcessXML turns the stored names
 * into links, for which the members must already exist.
 */
#include "members/GridLine.h"

#include "core/Dialogs.h"
#include "core/Logging.h"
#include "core/NumberFormat.h"
#include "core/XmlWriter.h"
#include "members/GapDialog.h"
#include "members/Mullion.h"
#include "members/SetAngle.h"
#include "scene/ItemPosition.h"
#include "scene/Window.h"
#include "scene/commands/AlterItem_Command.h"
#include "scene/commands/DelItem_Command.h"

#include <QComboBox>
#include <QDomDocument>
#include <QFontMetricsF>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSimpleTextItem>
#include <QMenu>
#include <QPainter>

#include <cmath>

// The label item has to exist before setFontSize is called, which hands it the font. While this
// constructor runs, the virtual update() reached from there is GridLine's own empty one, not a
// subclass's.
GridLine::GridLine(QGraphicsItem *parent, Window *window)
    : FrameItem(parent, window)
{
    setClassName(QStringLiteral("GridLine"));
    if (window) {
        m_fontSize = window->fontSize();
        QObject::connect(window, &Window::setFontSize, this, &GridLine::setFontSize);
    }
    m_labelItem = new QGraphicsSimpleTextItem(this);
    setData(0, QStringLiteral("GridLine"));
    m_labelItem->setText(m_label);
    m_labelItem->setData(0, QStringLiteral("NOT AVAILABLE"));
    setFontSize(m_fontSize);
    setFlag(ItemIsMovable);
}

// Members already destroyed have left null pointers behind; the others must drop their pointer to
// this line before it dangles.
GridLine::~GridLine()
{
    for (const QPointer<Mullion> &m : std::as_const(m_mullions)) {
        if (m)
            m->forgetGridLine(this);
    }
}

// Returns a fresh list without the null entries, so callers may add or remove links while looping
// over it.
QList<Mullion *> GridLine::linkedMullions() const
{
    QList<Mullion *> list;
    for (const QPointer<Mullion> &m : m_mullions) {
        if (m)
            list.append(m);
    }
    return list;
}

bool GridLine::isLinked(const Mullion *mullion) const
{
    return mullion && linkedMullions().contains(const_cast<Mullion *>(mullion));
}

// Compares the pointer without using the object, so it suits a member that is being torn down.
// Null entries are cleared out on the way, and unlinked() is called even if the member was not in
// the list.
void GridLine::forgetMullion(Mullion *mullion)
{
    m_mullions.removeIf([mullion](const QPointer<Mullion> &m) { return !m || m == mullion; });
    unlinked(mullion);
}

// Null and an already linked member are ignored, so no member is listed twice. linked() comes
// last, when the member is in the list and an override can count on finding it there.
void GridLine::addFrameItem(Mullion *mullion)
{
    if (!mullion || isLinked(mullion))
        return;
    mullion->addGridLine(this);
    m_mullions.append(mullion);
    linked(mullion);
}

// This side is cleared first: should the member call back here, the isLinked test ends the
// exchange.
void GridLine::removeFrameItem(Mullion *mullion)
{
    if (!isLinked(mullion))
        return;
    forgetMullion(mullion);
    mullion->removeGridLine(this);
}

void GridLine::setCut()
{
    m_cut = !m_cut;
    for (Mullion *m : linkedMullions())
        m->QGraphicsItem::update();
}

// A size below 1, such as 0.5, is recorded but leaves the font's point size alone, since QFont
// accepts only sizes above 0. The text's width and height are measured again here, which is why
// setLabelText calls this with an unchanged size.
void GridLine::setFontSize(qreal size)
{
    m_fontSize = size;
    if (int(size) > 0)
        m_font.setPointSize(int(size));
    const QFontMetricsF metrics(m_font);
    m_textWidth = metrics.horizontalAdvance(m_label);
    m_textHeight = metrics.lineSpacing();
    m_labelItem->setFont(m_font);
    update();
}

void GridLine::setLabelText(const QString &text)
{
    m_label = text;
    m_labelItem->setText(text);
    setFontSize(m_fontSize);
}

namespace {

// Being local to the function, the asker is built on first use, whatever the order in which other
// statics are initialised.
GridLine::CaptionAsker &captionAsker()
{
    static GridLine::CaptionAsker asker;
    return asker;
}

} // namespace

void GridLine::setCaptionAsker(CaptionAsker asker)
{
    captionAsker() = std::move(asker);
}

void GridLine::setLabel()
{
    QString text = m_label;
    // The empty asker is tested first, since calling an empty std::function throws. Asking before
    // the step is recorded means that a cancelled dialog leaves nothing to undo.
    if (!captionAsker() || !captionAsker()(m_menuScreenPos, &text) || !window())
        return;
    AlterItem_Command::record(window(), this, [&] { setLabelText(text); });
}

void GridLine::setGap()
{
    GapDialog dialog;
    dialog.move(m_menuScreenPos);
    dialog.setGap(m_gap);
    if (Dialogs::exec(&dialog) != QDialog::Accepted) {
        // The gap is unchanged, but the followers are told the present edges again.
        emitAll();
        return;
    }
    recordEdit([this, &dialog] {
        m_gap = dialog.value();
        emitAll();
    });
}

void GridLine::setupAngle()
{
    SetAngle dialog;
    if (Dialogs::exec(&dialog) == QDialog::Accepted)
        setAngle(dialog.angle());
}

// Members that are already linked pass through addFrameItem without effect, so this can be
// repeated. The links made in one go form one undo step.
void GridLine::connectAll()
{
    Window *w = window();
    if (!w)
        return;
    AlterItem_Command::record(w, this, [this] {
        for (QGraphicsItem *item : collidingItems()) {
            if (item->data(0).toString() != QLatin1String("MVObject"))
                continue;
            if (auto *mullion = dynamic_cast<Mullion *>(item)) {
                if (!mullion->isScheduledForDeletion())
                    addFrameItem(mullion);
            }
        }
    });
}

void GridLine::deleteIt()
{
    if (isScheduledForDeletion() || !window())
        return;
    // The step starts before the links are broken, so undo restores them.
    Window *w = window();
    auto *command = new DelItem_Command(w, this);
    for (Mullion *m : linkedMullions())
        m->removeGridLine(this);
    // The member side of the links is dropped before the line itself goes.
    deleteInternally();
    // A pushed command belongs to the undo stack; one that did not finish still belongs to this
    // method and is deleted here.
    if (command->finish())
        w->undoStack()->push(command);
    else
        delete command;
}

void GridLine::fillContextMenu(QMenu *menu)
{
    menu->addAction(QStringLiteral("connect to All"), this, &GridLine::connectAll);
    menu->addAction(QStringLiteral("set Gap"), this, &GridLine::setGap);
    menu->addAction(QStringLiteral("set Label"), this, &GridLine::setLabel);
    // The action's lambda copies `this` and the slot, because it runs after this function's locals
    // are gone. The check mark shows the state at the time the menu is filled, and the toggle
    // itself is wrapped in recordEdit.
    const auto checkable = [menu, this](const QString &text, bool on, void (GridLine::*slot)()) {
        QAction *action = menu->addAction(
            text, this, [this, slot] { recordEdit([this, slot] { (this->*slot)(); }); });
        action->setCheckable(true);
        action->setChecked(on);
    };
    checkable(QStringLiteral("set Lock"), m_lock, &GridLine::setLock);
    checkable(QStringLiteral("set Anchor"), m_anchor, &GridLine::setAnchor);
    checkable(QStringLiteral("set Cut"), m_cut, &GridLine::setCut);
    FrameItem::fillContextMenu(menu);
}

void GridLine::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    // Stored before the event is passed on, because setGap and setLabel place their dialogs at
    // this point.
    m_menuScreenPos = event->screenPos();
    FrameItem::contextMenuEvent(event);
}

void GridLine::keyPressEvent(QKeyEvent *event)
{
    nudgeItem(this, event);
}

// --- XML -------------------------------------------------------------------------------------

namespace {

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Text that is no number converts to 0 and reads as unset; "0.9" is unset too, while "-1" is set.
bool flagValue(const QString &text)
{
    // As the whole number the text reads as would be: set from 1 on (a NaN is no flag).
    return std::abs(text.toDouble()) >= 1;
}

} // namespace

// Writes the same elements in the same order as dumpDataDom, so a change to one belongs in the
// other as well. Links are stored as object names, which postProcessXML looks up, and a line
// without links gets no ConnectedItems element.
void GridLine::dumpData(XmlWriter *writer)
{
    writer->writeTextElement(QStringLiteral("label"), m_label);
    writer->writeTextElement(QStringLiteral("cut"), flag(m_cut));
    writer->writeTextElement(QStringLiteral("gap"), formatShortest(m_gap));
    writer->writeTextElement(QStringLiteral("lock"), flag(m_lock));
    writer->writeTextElement(QStringLiteral("anchor"), flag(m_anchor));
    const QList<Mullion *> linked = linkedMullions();
    if (!linked.isEmpty()) {
        writer->writeStartElement(QStringLiteral("ConnectedItems"));
        for (Mullion *m : linked)
            writer->writeTextElement(QStringLiteral("Item"), m->objectName());
        writer->writeEndElement();
    }
    FrameItem::dumpData(writer);
}

void GridLine::dumpDataDom(QDomElement &element)
{
    QDomDocument document = element.ownerDocument();
    const auto textElement = [&document](QDomElement &parent, const QString &name,
                                         const QString &text) {
        QDomElement e = document.createElement(name);
        e.appendChild(document.createTextNode(text));
        parent.appendChild(e);
    };
    textElement(element, QStringLiteral("label"), m_label);
    textElement(element, QStringLiteral("cut"), flag(m_cut));
    textElement(element, QStringLiteral("gap"), formatShortest(m_gap));
    textElement(element, QStringLiteral("lock"), flag(m_lock));
    textElement(element, QStringLiteral("anchor"), flag(m_anchor));
    const QList<Mullion *> linked = linkedMullions();
    if (!linked.isEmpty()) {
        QDomElement items = document.createElement(QStringLiteral("ConnectedItems"));
        for (Mullion *m : linked)
            textElement(items, QStringLiteral("Item"), m->objectName());
        element.appendChild(items);
    }
    FrameItem::dumpDataDom(element);
}

bool GridLine::processXML(const QDomElement &element)
{
    if (!FrameItem::processXML(element))
        return false;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("gap") || tag == QLatin1String("Angle") ||
            tag == QLatin1String("angle")) {
            // One no window has is not taken, and the line is left out.
            const double value = child.text().toDouble();
            // A refused figure leaves the member's present value alone. The loop carries on with
            // the other elements, and the fault check after it decides whether the read fails.
            if (!takeFigure(tag, child.text(), value))
                continue;
            if (tag == QLatin1String("gap"))
                m_gap = value;
            else
                setAngle(value);
        } else if (tag == QLatin1String("lock") || tag == QLatin1String("locked")) {
            m_lock = flagValue(child.text());
        } else if (tag == QLatin1String("anchor")) {
            m_anchor = flagValue(child.text());
        } else if (tag == QLatin1String("cut")) {
            m_cut = flagValue(child.text());
        } else if (tag == QLatin1String("label")) {
            setLabelText(child.text());
        }
    }
    if (!readFault().isEmpty())
        return false;
    // Keep the line on the centre the file stored, whatever thickness it was written with.
    const ItemPosition position = readPosition(ItemPosition::All);
    // A line stored at 100 with a thickness of 50 has its centre at 125, so at the present
    // thickness of 30 it goes to 100 + 25 - 15 = 110. If no thickness was stored, the two halves
    // cancel out and the stored position stands.
    const Axis off = across();
    const qreal t = off.of(QSizeF(position.w, position.h));
    const qreal stored = t > 0 ? t : thickness;
    setRect(QRectF(QPointF(), along().size(along().of(rect().size()), thickness)));
    QGraphicsItem::setPos(
        off.with(pos(), off.of(QPointF(position.x, position.y)) + stored / 2 - thickness / 2));
    return true;
}

// Existing links are dropped on both sides first, so that the result is what the element lists and
// not a mixture with earlier links. A name that finds no item, or an item that is not a Mullion,
// is skipped.
bool GridLine::postProcessXML()
{
    qCDebug(lcScene).noquote() << "\"" + m_element.text() + "\"";
    for (Mullion *m : linkedMullions()) {
        forgetMullion(m);
        m->removeGridLine(this);
    }
    for (QDomElement list = m_element.firstChildElement(QStringLiteral("ConnectedItems"));
         !list.isNull(); list = list.nextSiblingElement(QStringLiteral("ConnectedItems"))) {
        for (QDomElement child = list.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement()) {
            if (auto *m =
                    window() ? dynamic_cast<Mullion *>(window()->findItem(child.text())) : nullptr)
                addFrameItem(m);
        }
    }
    return true;
}

// --- placement across the frame ---------------------------------------------------------------

void GridLine::spanFrame()
{
    const Axis on = along();
    const QRectF frame = window() ? window()->frameRect() : QRectF();
    // For a frame from 0 to 1000 the line starts at -200 and is 1400 long, which ends it at 1200.
    QGraphicsItem::setPos(on.with(frame.topLeft(), on.of(frame.topLeft()) - 200));
    setRect(QRectF(QPointF(), on.size(on.of(frame.size()) + 400, thickness)));
    if (!window())
        return;
    // A line along x depends on the left and right sides for its length, one along y on the top
    // and bottom. update() is virtual, so the subclass's version answers. A second call of
    // spanFrame would connect the signals twice.
    if (on.isX()) {
        QObject::connect(window(), &Window::FrameLeftSideMoved, this, &GridLine::update);
        QObject::connect(window(), &Window::FrameRightSideMoved, this, &GridLine::update);
    } else {
        QObject::connect(window(), &Window::FrameTopSideMoved, this, &GridLine::update);
        QObject::connect(window(), &Window::FrameBottomSideMoved, this, &GridLine::update);
    }
}

void GridLine::placeAt(const QPointF &p)
{
    const Axis on = along();
    const qreal frameStart = window() ? on.of(window()->frameRect().topLeft()) : 0;
    setExactPos(on.with(p, frameStart - 200));
}

// The position is the line's near edge, half its thickness before the centre, while the gap starts
// half a gap before the centre. With `at` 500, a gap of 10 and a thickness of 30 the line goes to
// 490, its centre to 505 and the gap's start to 500. emitAll then reads the edges from the item,
// not from `at`.
void GridLine::setGapStart(qreal at)
{
    const Axis off = across();
    placeAt(off.with(pos(), at - off.of(rect().size()) / 2 + m_gap / 2));
    emitAll();
}

// The mirror of setGapStart: the same figures put the line at 480 and its centre at 495, so that
// the gap ends at 500.
void GridLine::setGapEnd(qreal at)
{
    const Axis off = across();
    placeAt(off.with(pos(), at - off.of(rect().size()) / 2 - m_gap / 2));
    emitAll();
}

// Followers get the gap's edges, not those of the line's own rectangle; with no gap both edges
// equal the centre. A line along y reports left and right, one along x top and bottom.
void GridLine::emitEdges(qreal start, qreal end, qreal centre)
{
    if (across().isX()) {
        Q_EMIT newLeftPos(start);
        Q_EMIT newRightPos(end);
        Q_EMIT newXCenter(centre);
    } else {
        Q_EMIT newTopPos(start);
        Q_EMIT newBottomPos(end);
        Q_EMIT newYCenter(centre);
    }
}

void GridLine::emitAll()
{
    emitEdges(gapStart(), gapEnd(), across().centre(this));
    // xmoved from either line; a horizontal line's own move, ymoved, after it.
    Q_EMIT xmoved();
    if (isHorizontal())
        Q_EMIT ymoved();
}

// Qt calls this twice for a move: with ItemPositionChange, when the returned value replaces the
// proposed position, and with ItemPositionHasChanged once the item is there. Without a scene or a
// window the change goes straight to the base class.
QVariant GridLine::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionHasChanged && scene() && window()) {
        // Told again where it now stands: what measures the line reads its place, which on
        // ItemPositionChange was still the old one.
        const QVariant result = FrameItem::itemChange(change, value);
        Q_EMIT across().isX() ? xmoved() : ymoved();
        return result;
    }
    if (change != ItemPositionChange || !scene() || !window())
        return FrameItem::itemChange(change, value);
    const Axis on = along();
    const Axis off = across();
    const QRectF frame = window()->frameRect();
    // Along its own direction the line cannot be moved: that coordinate is always taken from the
    // frame.
    const qreal newOn = on.of(frame.topLeft()) - 200;
    qreal newOff = off.of(value.toPointF());
    // Not past the members it is linked to (those joined to it move with it instead). A read
    // or an Undo puts it where its text says, whatever its members make of it now.
    const bool placing = !window()->reloading();
    // For a member from 100 to 160, a proposed 90 becomes 100 and 170 becomes 160. With several
    // members the limits are applied in list order, so the last one has the final say.
    for (Mullion *m : linkedMullions()) {
        if (placing && !isJoined(m)) {
            if (off.start(m) > newOff)
                newOff = off.start(m);
            if (off.end(m) < newOff)
                newOff = off.end(m);
        }
        m->QGraphicsItem::update();
    }
    // Comes after the members' limits so that the lock overrides them. Only the coordinate across
    // is held; the line still follows the frame along its length.
    if (m_lock)
        newOff = off.of(pos());
    // Laid out again on a move, so the length matches the frame's present size. It has to precede
    // the calculation of `half`, which reads the rectangle.
    setRect(QRectF(QPointF(), on.size(on.of(frame.size()) + 400, thickness)));
    const QPointF proposed = on.point(newOn, newOff);
    aboutToPlace(proposed);
    const qreal half = off.of(rect().size()) / 2;
    // Worked out from the new coordinate, because the item itself still stands at its old place.
    // At 100 with a gap of 10 the edges are 110 and 120 and the centre 115.
    emitEdges(newOff + half - m_gap / 2, newOff + half + m_gap / 2, newOff + half);
    if (off.isX()) {
        Q_EMIT xmoved();
        Q_EMIT Moved();
    } else {
        Q_EMIT ymoved();
    }
    return FrameItem::itemChange(change, proposed);
}

void GridLine::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    // The line's width follows the font size: 75 gives 12. Below 6 it becomes 0, which Qt draws as
    // a one-pixel line at any zoom.
    QPen line = pen();
    line.setWidth(int(m_fontSize / 6));
    line.setStyle(Qt::DashDotLine);
    painter->setPen(line);
    QFont font = m_font;
    if (int(m_fontSize) > 0)
        font.setPointSize(int(m_fontSize));
    painter->setFont(font);
    const Axis on = along();
    const QSizeF size = rect().size();
    const qreal middle = across().of(size) / 2;
    painter->drawLine(on.point(0, middle), on.point(on.of(size), middle));
    paintLinks(painter);
    painter->restore();
}

// Draws a red stretch over the dash-dot line where it runs along each linked member. The painter
// works in the item's coordinates, so the line's position is subtracted: with the line at -200, a
// member from 0 to 600 is marked from 200 to 800.
void GridLine::paintLinks(QPainter *painter)
{
    QPen red(Qt::red);
    red.setWidth(int(m_fontSize / 4));
    painter->setPen(red);
    const Axis on = along();
    const qreal middle = across().of(rect().size()) / 2;
    const qreal origin = on.of(pos());
    for (Mullion *m : linkedMullions())
        painter->drawLine(on.point(on.start(m) - origin, middle),
                          on.point(on.end(m) - origin, middle));
}
