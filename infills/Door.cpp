/*
 * Puts a door under a head and between two jambs, and then draws, edits, exports and lists it. A
 * drop runs through dropInto, which builds the door, checks its opening and lets place() ask for
 * the size; place() moves the neighbours, and calcPos takes the door's own rectangle from them.
 * The hinge, swing, type and left leaf width set there or by the menu entries are what paint,
 * writeDxf, the two XML writers and calcAssemblyParts read later. Sizes come in two kinds: rect()
 * is the whole gap between the members, while length() and width() leave out the connections.
 */
#include "infills/Door.h"

#include "core/Dialogs.h"
#include "core/Failures.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "core/NumberFormat.h"
#include "core/PreparedQuery.h"
#include "core/ProgramEnd.h"
#include "core/XmlText.h"
#include "core/XmlWriter.h"
#include "dxf/DXF_Item.h"
#include "infills/CaptionFit.h"
#include "infills/DoorSize.h"
#include "infills/DoubleDoor.h"
#include "infills/VMItem.h"
#include "scene/ElevationView.h"
#include "scene/ItemFactory.h"
#include "scene/Material.h"
#include "scene/PartsTable.h"
#include "scene/Window.h"
#include "scene/commands/AlterItem_Command.h"
#include "scene/commands/WindowEdit_Command.h"
#include "scene/commands/WindowState.h"

#include <QAction>
#include <QDomDocument>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <memory>

namespace {

// Takes 0 as "Open In" and everything else as "Open Out", so the -1 of an unread name still gives
// a text to draw.
QString swingText(int swing)
{
    return swing == 0 ? QStringLiteral("Open In") : QStringLiteral("Open Out");
}

// The name at the index, or "" for an index without one (written so, read back as -1).
QString nameAt(const QStringList &names, int index)
{
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

} // namespace

Door::Door(QGraphicsItem *parent, Window *window)
    : Glass(parent, window)
{
    initFields();
}

// The position has to be set before connect(), which looks for neighbours and for a member below
// at the place where the door stands.
Door::Door(QGraphicsItem *parent, Window *window, QPointF scenePos, const QString &detail)
    : Glass(parent, window)
{
    initFields();
    setNAME(QString());
    setDetail(detail);
    setPos(scenePos);
    connect();
}

// The defaults are a double door (hinge 2) that opens out (swing 1). A left leaf size of 0 means
// "not set", and leftLeafWidth() then halves the door.
void Door::initFields()
{
    setClassName(QStringLiteral("Door"));
    m_hinge = 2;
    m_swingDir = 1;
    m_doorType = QStringLiteral("Generic");
    m_doubleDoorSize = 0;
    setComponentType(QStringLiteral("Door"));
}

// The order is the meaning of m_hinge: 0, 1 and 2 are tested as numbers in paint, settings and the
// parts, while files hold the name. Moving an entry would turn doors read from a file into another
// kind.
const QStringList &Door::hingeNames()
{
    static const QStringList names{QStringLiteral("Left"), QStringLiteral("Right"),
                                   QStringLiteral("Double")};
    return names;
}

// The index is m_swingDir, and swingText() holds the same two texts, so both have to change
// together.
const QStringList &Door::swingNames()
{
    static const QStringList names{QStringLiteral("Open In"), QStringLiteral("Open Out")};
    return names;
}

// Hinge 0 has its lines meeting at the left edge, which is symbol type 1, and hinge 1 the reverse.
// A double door's 2 passes through as it is.
int Door::dxfSymbolType(int hinge)
{
    // The single-leaf types 0 and 1 meet at the right and the left edge.
    switch (hinge) {
    case 0:
        return 1;
    case 1:
        return 0;
    default:
        return hinge;
    }
}

// Makes the door without putting an undo step on the stack; addDropped is the variant that records
// one.
FrameItem *Door::createDropped(Window *window, const QString &, const QString &detail,
                               QPointF scenePos)
{
    return dropInto(window, detail, scenePos, WindowState::of(window));
}

// Returns the placed door, or null when there is no opening for it or a question stayed
// unanswered. `before` must be taken before the door is built, since building and placing it can
// move other members.
FrameItem *Door::dropInto(Window *window, const QString &detail, QPointF scenePos,
                          const WindowState &before)
{
    if (!ItemFactory::hasKind(QStringLiteral("Door")))
        return nullptr;
    // Found first, asked second: a door that is not under a head between two jambs goes
    // before its dialog opens.
    auto *door = new Door(nullptr, window, scenePos, detail);
    if (!door->hasDoorOpening()) {
        delete door;
        return nullptr;
    }
    const Placing placing = door->place();
    // A cancelled size dialog does not remove the door: it stays in the opening as found, with the
    // defaults of initFields. The opening is tested again because place() moves the very members
    // that form it.
    if (placing == Placing::Unanswered || !door->hasDoorOpening()) {
        delete door;
        // What the door moved before it asked goes back, as the Undo of a drop puts it.
        if (placing == Placing::Unanswered) {
            // The window is already in the "after" state and the door is gone, so undoing this
            // command once is enough to restore `before`. It never reaches the undo stack, which
            // is why it is owned and deleted here.
            auto *putBack =
                new WindowEdit_Command(window, QString(), before, WindowState::of(window));
            const std::unique_ptr<QUndoCommand> owner(putBack);
            if (!putBack->change().isEmpty())
                putBack->undo();
        }
        return nullptr;
    }
    return door;
}

FrameItem *Door::addDropped(Window *window, const QString &, const QString &detail,
                            QPointF scenePos)
{
    // Taken before dropInto, so that one undo step covers the door and whatever its placing moved.
    // A drop that gives no door records nothing.
    const WindowState before = WindowState::of(window);
    FrameItem *door = dropInto(window, detail, scenePos, before);
    if (door) {
        window->pushUndo(false);
        window->undoStack()->push(new WindowEdit_Command(window, tr("Add Door"), before,
                                                         WindowState::afterStep(window, before)));
    }
    return door;
}

// Answers for a place without building a door there; dropInto still tests the built door with
// hasDoorOpening().
bool Door::acceptsDoorAt(Window *window, const QString &, QPointF scenePos)
{
    return ItemFactory::hasKind(QStringLiteral("Door")) &&
           ElevationView::openingAt(window, scenePos, true);
}

// Stricter than placedByNeighbours(): a member found below by connect() also rules the opening
// out.
bool Door::hasDoorOpening() const
{
    return m_topItem && m_leftItem && m_rightItem && !m_closedBelow;
}

// The stored size is the left leaf's and the right leaf gets the rest. With a width() of 900, a
// size of 0 gives 450, and a size of 600 gives 600 and leaves 300 for the right.
double Door::leftLeafWidth() const
{
    return m_doubleDoorSize == 0 ? width() / 2 : m_doubleDoorSize;
}

// --- placing ---------------------------------------------------------------------------------

Door::Placing Door::place()
{
    // Works in a fixed order: the size is asked, the right jamb and the head move to it, the jamb
    // floors are levelled, and the height measurement is added last, when the members stand where
    // they will stay. Unanswered tells dropInto to put the window back; Cancelled does not.
    Window *w = window();
    if (!w || !hasDoorOpening())
        return Placing::Cancelled;
    DoorSize dialog;
    // A dialog that closes because the program is ending is no decision of the user, so it is told
    // apart from a plain cancel.
    if (Dialogs::exec(&dialog) != QDialog::Accepted)
        return ProgramEnd::begun() ? Placing::Unanswered : Placing::Cancelled;

    const bool sized = !dialog.isFillIn();
    // Sets the head from the right jamb's floor upwards, with y growing downwards. For a floor at
    // 2400, a door height of 2100 and a connection of 10, the head's bottom goes to 290; the gap
    // is then 2110, and length() gives back the 2100 asked for.
    const auto fitHead = [&] {
        if (m_topItem && m_rightItem)
            m_topItem->setB(m_rightItem->bottom() - dialog.doorHeight() -
                            connectionWidth(m_topItem, Direction::up));
    };
    if (sized) {
        // The gap must hold the door and both side connections. With the left jamb's right edge at
        // 100, a door of 900 and connections of 5 each, the right jamb starts at 1010, and width()
        // is 900 again.
        m_rightItem->setL(m_leftItem->right() + dialog.doorWidth() +
                          connectionWidth(m_leftItem, Direction::left) +
                          connectionWidth(m_rightItem, Direction::right));
        fitHead();
    }
    m_hinge = dialog.hinge();
    // From here on the left leaf has a fixed size: a door of 900 stores 450, and if the opening
    // later grows to 1200 the leaves are 450 and 750, not two halves.
    if (m_hinge == 2 && m_doubleDoorSize == 0)
        m_doubleDoorSize = width() / 2;
    m_swingDir = dialog.swing();

    if (m_leftItem && m_rightItem && m_leftItem->bottom() != m_rightItem->bottom()) {
        const int answer = Messages::choose(
            Messages::Kind::Warning, nullptr, QStringLiteral("Mullions"),
            QStringLiteral("The Left and Right Jambs have different floor heights\n"
                           "Which Mullion is Correct?"),
            {Direction::left, Direction::right}, 0);
        // A negative answer means that neither jamb was chosen. The jamb and head may have moved
        // by now, so the caller has to restore them.
        if (answer < 0)
            return Placing::Unanswered;
        if (answer == 0) {
            // A jamb keeps what it holds within its length, and the door stands on this one:
            // the door steps up first.
            const qreal floor = m_leftItem->bottom();
            // Needed only when the chosen floor is higher than the door's bottom. A door with its
            // top at 300 and a floor at 2400 gets a height of 2100; a floor above the top gives 0
            // instead of a negative height.
            if (floor < bottom())
                setRect(QRectF(0, 0, rect().width(), std::max<qreal>(0, floor - top())));
            m_rightItem->setB(floor);
        } else {
            m_leftItem->setB(m_rightItem->bottom());
        }
        // The head was placed from the floor before it was levelled.
        if (sized)
            fitHead();
    }

    // The measurement runs from the head's bottom to the right jamb's bottom, the same two edges
    // calcPos takes the height from. It is looked for first, so that an opening that has one does
    // not get a second.
    if (m_topItem && m_rightItem &&
        !w->findVMeasurement(m_topItem, QStringLiteral("Bottom"), m_rightItem,
                             QStringLiteral("Bottom"))) {
        auto *measurement = new VMItem(nullptr, w);
        if (!measurement->bind(m_topItem, QStringLiteral("Bottom"), m_rightItem,
                               QStringLiteral("Bottom")))
            delete measurement;
    }
    if (m_rightItem)
        m_rightItem->emitAll();
    if (m_topItem)
        m_topItem->emitAll();
    w->checkItems();
    update();
    return Placing::Placed;
}

bool Door::connect()
{
    // A member below the place the door is put at, before the door fills its opening, closes
    // the opening: it is then no door's.
    m_closedBelow = memberBelow() != nullptr;
    return Glass::connect();
}

// The unique connection keeps one calcPos per move of the jamb even when this runs again for the
// same jamb; Qt can only check that for a member function, not for a lambda.
bool Door::followNeighbours()
{
    // The door stands on the right jamb's floor, so its height follows that jamb up and down:
    // read from a file as when it is dropped.
    if (m_rightItem)
        QObject::connect(m_rightItem, &FrameItem::ymoved, this, &Door::calcPos,
                         Qt::UniqueConnection);
    return Glass::followNeighbours();
}

// Fills the gap exactly: from the left jamb's right edge to the right jamb's left edge, and from
// the head's bottom to the right jamb's floor. Without all three neighbours, or while the door is
// being deleted, the old geometry stays.
void Door::calcPos()
{
    if (!placedByNeighbours() || isScheduledForDeletion())
        return;
    // The old place has to be saved before setRect and setPos, because announceChange is given it
    // at the end. prepareGeometryChange likewise must come before the change, or the scene's index
    // would keep the old bounds.
    const QRectF before(pos(), rect().size());
    prepareGeometryChange();
    const qreal w = m_rightItem->left() - m_leftItem->right();
    const qreal h = m_rightItem->bottom() - m_topItem->bottom();
    setRect(QRectF(0, 0, w, h));
    setPos(m_leftItem->right(), m_topItem->bottom());
    fitLabelFont();
    announceChange(before);
}

// Only the detail decides the size of the font; the swing and type lines are drawn in it whatever
// their length.
void Door::fitLabelFont()
{
    fitLabelFontTo({m_detail});
}

// Leaves m_closedBelow out on purpose of following: a door with its three neighbours keeps moving
// with them whatever was found below.
bool Door::placedByNeighbours() const
{
    return m_topItem && m_leftItem && m_rightItem;
}

// --- sizes -----------------------------------------------------------------------------------

double Door::connectionWidth(FrameItem *neighbour, const QString &direction) const
{
    Window *w = window();
    if (!w || !neighbour)
        return 0;
    // connectionSet is not a const method, so the const is cast away here to let length() and
    // width() stay const. No set for this neighbour means no width to subtract.
    const QString set = const_cast<Door *>(this)->connectionSet(neighbour, direction, nullptr);
    if (set.isEmpty())
        return 0;
    return ItemFactory::assemblySetWidth(w->supplier() + QLatin1Char('|') + set);
}

// Only the head's connection is taken off, since the door stands directly on the floor.
qreal Door::length() const
{
    return rect().height() - connectionWidth(m_topItem, Direction::up);
}

qreal Door::width() const
{
    return rect().width() - connectionWidth(m_leftItem, Direction::left) -
           connectionWidth(m_rightItem, Direction::right);
}

// --- properties ------------------------------------------------------------------------------

void Door::setHinge(const QString &name)
{
    // A name not in the list gives -1: paint then draws the texts without leaves, and the file
    // gets an empty name.
    m_hinge = int(hingeNames().indexOf(name));
}

void Door::setSwingDir(const QString &name)
{
    m_swingDir = int(swingNames().indexOf(name));
}

QStringList Door::doorTypes()
{
    // Cleared before the query, so that without a window or after a failed query the list is empty
    // and does not show the types of an earlier call.
    m_doorTypeList.clear();
    Window *w = window();
    PreparedQuery q(materialDatabase());
    if (w && runBound(q, QStringLiteral("select distinct name from DoorTypes where supplier = ?"),
                      {w->supplier()})) {
        while (q.next())
            m_doorTypeList << q.value(0).toString();
    }
    return m_doorTypeList;
}

void Door::setType(QAction *action)
{
    Window *w = window();
    if (!action || !w)
        return;
    // The parameter and the field hold the same type and are changed together inside the recorded
    // edit, so that they cannot part.
    AlterItem_Command::record(w, this, [&] {
        setParameter(QStringLiteral("DoorType"), action->text());
        m_doorType = action->text();
    });
    update();
}

void Door::settings()
{
    Window *w = window();
    if (!w)
        return;
    DoorSize dialog;
    // The dialog is given 0, 1 or 2 only; an unknown hinge of -1 is shown as 0.
    dialog.checkHinge(m_hinge == 2 ? 2 : m_hinge == 1 ? 1 : 0);
    dialog.checkSwing(m_swingDir);
    if (Dialogs::exec(&dialog) == QDialog::Accepted) {
        AlterItem_Command::record(w, this, [&] {
            m_hinge = dialog.hinge();
            if (m_hinge == 2 && m_doubleDoorSize == 0)
                m_doubleDoorSize = width() / 2;
            m_swingDir = dialog.swing();
        });
        update();
    }
    w->pushUndo(true);
}

// fillContextMenu offers this only for a double door. The width taken over is the left leaf's, and
// the right one follows as the rest of width().
void Door::setDSize()
{
    Window *w = window();
    if (!w)
        return;
    auto dialog = std::make_unique<DoubleDoor>();
    dialog->setDoor(this);
    // Its OK stores the size parameter itself: the dialog is part of the edit.
    AlterItem_Command::record(w, this, [&] {
        if (Dialogs::exec(dialog.get()) == QDialog::Accepted) {
            m_doubleDoorSize = dialog->leftWidth();
            update();
        }
    });
}

// --- drawing ---------------------------------------------------------------------------------

void Door::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    painter->setFont(m_labelFont);
    painter->setPen(pen());
    const QRectF r = rect();
    const qreal x = r.x();
    const qreal y = r.y();
    const qreal w = r.width();
    const qreal h = r.height();
    painter->fillRect(QRectF(5, 5, w - 9, h - 9), QColor(245, 245, 245));

    const QFontMetricsF metrics(m_labelFont);
    const qreal step = metrics.height() + 3;
    const QString lines[] = {m_detail, swingText(m_swingDir), m_doorType};
    // The detail sits at the middle of the door and the other two lines follow below it. With h
    // 200, a label height of 12 and a font height of 12, the baselines are 106, 121 and 136.
    qreal baseline = h / 2 + m_labelHeight / 2;
    for (const QString &text : lines) {
        // Rounded down to whole units twice: an advance of 45.8 becomes 45 and then 22.
        const int half = int(metrics.horizontalAdvance(text)) / 2;
        painter->drawText(QPointF(w / 2 - half, baseline), text);
        baseline += step;
    }

    switch (m_hinge) {
    // The two lines of a leaf meet at the middle of one side and run to the opposite corners: at
    // the left for hinge 0, at the right for hinge 1.
    case 0:
        painter->drawLine(QPointF(0, y + h / 2), QPointF(x + w, y));
        painter->drawLine(QPointF(0, y + h / 2), QPointF(x + w, y + h));
        break;
    case 1:
        painter->drawLine(QPointF(x + w, y + h / 2), QPointF(x, y));
        painter->drawLine(QPointF(x + w, y + h / 2), QPointF(x, y + h));
        break;
    case 2: {
        // Both leaves meet at the upright line at l, and each has its own pair of lines coming
        // together at the door's outer edge.
        const qreal l = leftLeafWidth();
        painter->drawLine(QPointF(l, 0), QPointF(l, y + h));
        painter->drawLine(QPointF(0, y + h / 2), QPointF(l, y + h));
        painter->drawLine(QPointF(0, y + h / 2), QPointF(l, 0));
        painter->drawLine(QPointF(x + w, y + h / 2), QPointF(l, y + h));
        painter->drawLine(QPointF(x + w, y + h / 2), QPointF(l, 0));
        break;
    }
    default:
        break;
    }
    // The floor line belongs to the leaves, so a door with an unknown hinge goes without it too.
    if (m_hinge >= 0 && m_hinge <= 2)
        painter->drawLine(QPointF(x, y + h), QPointF(x + w, y + h));
    painter->restore();
}

void Door::fillContextMenu(QMenu *menu)
{
    // The submenu of the previous opening goes with it.
    for (QMenu *old :
         menu->findChildren<QMenu *>(QStringLiteral("doorStyle"), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    QMenu *styles = menu->addMenu(QStringLiteral("Door Style"));
    // This name is how the loop above finds the submenu at the next opening; without it a new
    // "Door Style" would be added each time.
    styles->setObjectName(QStringLiteral("doorStyle"));
    QStringList names = doorTypes();
    names << QStringLiteral("Generic");
    for (const QString &name : std::as_const(names))
        styles->addAction(name);
    // The chosen action's text is the type itself, which setType stores as it stands.
    QObject::connect(styles, &QMenu::triggered, this, &Door::setType);
    if (m_hinge == 2)
        menu->addAction(QStringLiteral("Set DoubleDoor size"), this, &Door::setDSize);
    menu->addAction(QStringLiteral("Properties"), this, &Door::settings);
    // The item's own entries, not the pane's: a door fills no row.
    FrameItem::fillContextMenu(menu);
}

// --- DXF -------------------------------------------------------------------------------------

void Door::writeDxf(DXF_Section *section)
{
    auto *symbol = new DXF_Item(section);
    // DXF has y growing upwards, so the values change sign and the bottom becomes the lower one: a
    // door from 300 to 2400 is drawn from -2400 to -300.
    symbol->doorSymbol(left(), -bottom(), right(), -top(), dxfSymbolType(m_hinge));
    // Without a detail the texts are sized as if it were as long as the swing text.
    const qsizetype characters =
        m_detail.isEmpty() ? swingText(m_swingDir).size() : m_detail.size();
    // The text size shrinks with the number of characters: a door 900 wide with a detail of 6
    // characters gives 900 / 6 * 0.75 = 112.5. The swing text is never empty, so the divisor
    // cannot be 0.
    const double u = (right() - left()) / characters * 0.75;
    const double xc = left() + (right() - left()) / 2;
    const double yc = -(top() + bottom()) / 2;
    const QString texts[] = {m_detail, swingText(m_swingDir), m_doorType};
    for (int i = 0; i < 3; ++i) {
        if (texts[i].isEmpty())
            continue;
        auto *text = new DXF_Item(section);
        // Lines are u + 5 apart going down: with yc -1350 and u 112.5 they stand at -1350, -1467.5
        // and -1585. An empty text is skipped but keeps its place.
        text->text(xc, yc - i * (u + 5), texts[i], u);
    }
}

// --- XML -------------------------------------------------------------------------------------

void Door::dumpData(XmlWriter *writer)
{
    // dumpDataDom writes the same four elements in the same order, and processXML reads them by
    // these names. A new field has to go into all three.
    writer->writeTextElement(QStringLiteral("Hinge"), nameAt(hingeNames(), m_hinge));
    writer->writeTextElement(QStringLiteral("SwingDir"), nameAt(swingNames(), m_swingDir));
    writer->writeTextElement(QStringLiteral("DoorType"), xmlSafeText(m_doorType));
    writer->writeTextElement(QStringLiteral("DoubleDoorSize"), formatShortest(m_doubleDoorSize));
    Glass::dumpData(writer);
}

void Door::dumpDataDom(QDomElement &element)
{
    QDomDocument document = element.ownerDocument();
    const auto textElement = [&](const QString &name, const QString &text) {
        QDomElement e = document.createElement(name);
        e.appendChild(document.createTextNode(text));
        element.appendChild(e);
    };
    textElement(QStringLiteral("Hinge"), nameAt(hingeNames(), m_hinge));
    textElement(QStringLiteral("SwingDir"), nameAt(swingNames(), m_swingDir));
    textElement(QStringLiteral("DoorType"), xmlSafeText(m_doorType));
    textElement(QStringLiteral("DoubleDoorSize"), formatShortest(m_doubleDoorSize));
    Glass::dumpDataDom(element);
}

bool Door::processXML(const QDomElement &element)
{
    if (!Glass::processXML(element))
        return false;
    // Elements are matched by name, so their order does not matter; one that is absent leaves the
    // field as it was, and tags not known here are passed over.
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("Hinge")) {
            setHinge(child.text());
        } else if (tag == QLatin1String("SwingDir")) {
            setSwingDir(child.text());
        } else if (tag == QLatin1String("DoorType")) {
            m_doorType = child.text();
        } else if (tag == QLatin1String("DoubleDoorSize")) {
            bool ok = false;
            // Text that is not a number counts as 0, which means two equal leaves.
            const double size = child.text().toDouble(&ok);
            // A leaf no door has is not taken, and the door is left out.
            if (takeFigure(tag, child.text(), ok ? size : 0))
                m_doubleDoorSize = ok ? size : 0;
        }
    }
    update();
    // A fault does not stop the loop: the remaining elements are still read, and the result tells
    // the caller at the end.
    return readFault().isEmpty();
}

// --- parts -----------------------------------------------------------------------------------

void Door::calcAssemblyParts(const QString &, Failures &failures)
{
    // Works in three steps: the main assembly set for this series and detail, the members of that
    // set, and then, per member and leaf, the glass rows and one part row.
    Window *w = window();
    if (!w)
        return;
    static const QString setSql = QStringLiteral(
        "select assemblySet from assemblyconnections where series = ? and partType = ? "
        "and detail = ? and joinPartType = 'Main Part' and direction = 'Any Direction'");
    PreparedQuery set(materialDatabase());
    if (!runBound(set, setSql, {w->series(), componentType(), m_detail})) {
        qCDebug(lcParts) << setSql;
        failures.add(QStringLiteral("Database Error"),
                     QStringLiteral("Unable to get parts for Glass"));
        return;
    }
    QString assemblySet;
    if (set.next()) {
        assemblySet = set.value(0).toString();
    } else {
        qCDebug(lcParts) << setSql;
        failures.add(QStringLiteral("no assembly"),
                     QStringLiteral("didnot return a value for assembly"));
    }

    static const QString memberSql = QStringLiteral(
        "select s.partnum, s.supplier, p.catagory, p.description from assemblyset s "
        "join products p on s.supplier = p.supplier and s.partnum = p.partnum "
        "where s.refid = ?");
    PreparedQuery members(materialDatabase());
    // Sets are keyed as "supplier|set", the same form connectionWidth uses for the set's width.
    if (!runBound(members, memberSql, {w->supplier() + QLatin1Char('|') + assemblySet})) {
        failures.add(QStringLiteral("ERROR"), memberSql);
        return;
    }

    static const QString insert = QStringLiteral(
        "insert into parts (section_name, partnum, jobID, windowID, length, count, width, "
        "supplier, category, description) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    while (members.next()) {
        const QString partnum = members.value(0).toString();
        const QString supplier = members.value(1).toString();
        // Only the type "Door" is listed under the member's part number; other types go by their
        // own name, so a left-hinged "Generic" becomes "Generic:LeftHinge,Single".
        const QString number = m_doorType == QLatin1String("Door") ? partnum : m_doorType;
        // The offsets belong to the member's part number, so members of one set can differ in
        // size. They are added to the door's size: a length of 2100 with 5 at the top and 5 at the
        // bottom gives 2110.
        const SizingOffsets offsets = sizingOffsets(partnum);
        const double leafLength = length() + offsets.top + offsets.bottom;
        const double sides = offsets.left + offsets.right;

        QList<std::pair<double, QString>> leaves;
        if (m_hinge == 2) {
            // Each leaf gets both side offsets in full. With a width() of 900, a left leaf of 500
            // and sides of 10, the leaves are 510 and 410.
            const double leftLeaf = leftLeafWidth();
            leaves = {{leftLeaf + sides, QStringLiteral("LeftHinge,Pair")},
                      {width() - leftLeaf + sides, QStringLiteral("RightHinge,Pair")}};
        } else {
            leaves = {{width() + sides, m_hinge == 0 ? QStringLiteral("LeftHinge,Single")
                                                     : QStringLiteral("RightHinge,Single")}};
        }
        for (const auto &leaf : leaves) {
            insertDoorGlass(leafLength, leaf.first, m_doorType, supplier);
            PreparedQuery q(materialDatabase());
            if (!runBound(q, insert,
                          {objectName(), number + QLatin1Char(':') + leaf.second, w->jobId(),
                           w->windowID(), formatGeneral(leafLength), w->count(),
                           formatGeneral(leaf.first), supplier, members.value(2).toString(),
                           members.value(3).toString()})) {
                qCDebug(lcParts) << insert;
                failures.add(QStringLiteral("Database Error"),
                             QStringLiteral("Unable to insert into parts table"));
                return;
            }
        }
    }
}

void Door::insertDoorGlass(double length, double width, const QString &doorType,
                           const QString &supplier)
{
    // Called once per member and leaf, with the leaf's size after the offsets. A type can have
    // several rows in DoorTypes, each giving a glass row; a type without a row gives none.
    Window *w = window();
    PreparedQuery types(materialDatabase());
    if (!w || !runBound(types,
                        QStringLiteral("select heightOffset, widthOffset, mtype from DoorTypes "
                                       "where supplier = ? and name = ?"),
                        {supplier, doorType}))
        return;
    static const QString insert = QStringLiteral(
        "insert into parts (section_name, partnum, jobID, windowID, length, count, width, "
        "supplier, category) values (?, 'Door Glass', ?, ?, ?, ?, ?, 'Generic', 'Glass')");
    while (types.next()) {
        const double heightOffset = types.value(0).toDouble();
        const double widthOffset = types.value(1).toDouble();
        const QString type = types.value(2).toString();
        // The type decides whether an offset is subtracted from the leaf or is itself the glass
        // size. For a leaf 900 wide and 2100 long with a width offset of 100 and a height offset
        // of 150, "calc" gives 800 by 1950, "VFixed" 800 by 150, "HFixed" 100 by 1950, and other
        // types 100 by 150.
        const bool sizedWidth = type == QLatin1String("calc") || type == QLatin1String("VFixed");
        const bool sizedHeight = type == QLatin1String("calc") || type == QLatin1String("HFixed");
        const double glassWidth = sizedWidth ? width - widthOffset : widthOffset;
        const double glassHeight = sizedHeight ? length - heightOffset : heightOffset;
        PreparedQuery q(materialDatabase());
        // The values must follow the order of the placeholders: the glass height goes into the
        // length column, ahead of the count and the width.
        if (!runBound(q, insert,
                      {objectName(), w->jobId(), w->windowID(), formatGeneral(glassHeight),
                       w->count(), formatGeneral(glassWidth)}))
            qCDebug(lcParts) << q.lastError().text();
    }
}
