/*
 * Implements what horizontal and vertical framing members share: joining ends and grid lines,
 * loading a detail's catalogue data, saving and reading XML, painting, and the user's edits.
 * Reading an element takes two steps: processXML() keeps only the names of the ends, and
 * relinkEnds() later turns them into items. setDetail() is where catalogue data enters; it fills
 * the width, the stock length and the attributes, so the component type has to be right before it
 * runs. Ends and grid lines are held as QPointers, which turn null when their item is destroyed.
 * Detail changes from the menu and arrow-key steps run inside recordEdit().
 */
#include "members/Mullion.h"

#include "core/Dialogs.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "core/NumberFormat.h"
#include "core/PreparedQuery.h"
#include "core/XmlText.h"
#include "core/XmlWriter.h"
#include "dxf/DXF_Item.h"
#include "members/GridLine.h"
#include "members/MullionMeasurements.h"
#include "members/ReferencePointGUI.h"
#include "scene/ItemFactory.h"
#include "scene/ItemPosition.h"
#include "scene/Material.h"
#include "scene/PartsTable.h"
#include "scene/Window.h"

#include <QDomDocument>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringBuilder>

#include <algorithm>
#include <cmath>
#include <utility>

Mullion::Mullion(QGraphicsItem *parent, Window *window)
    : FrameItem(parent, window)
{
    setFlag(ItemIsMovable);
    // Without this the scene delivers neither dragMoveEvent() nor dropEvent() to the member.
    setAcceptDrops(true);
}

// Unhooks the member while its own fields still exist: grid lines first, then the window, then the
// ends.
Mullion::~Mullion()
{
    // Set before the calls below, which hand this half-dismantled member to other objects.
    m_destroying = true;
    // forgetMullion() is called here and not removeGridLine(), which would change m_gridLines
    // during the loop and work out cut sizes for a member that is going.
    for (const QPointer<GridLine> &line : std::as_const(m_gridLines)) {
        if (line)
            line->forgetMullion(this);
    }
    m_gridLines.clear();
    Window *w = window();
    if (w && !w->isTearingDown()) {
        w->removeFrameMember(this); // the frame is worked out again without it
        // The window must not keep a pointer to this member as its red item once the memory is
        // gone.
        if (w->redItem() == this)
            w->MainSelect(nullptr);
    }
    if (w && w->isDeletingAllItems()) {
        // The ends go too: no search of an end's connections (a head's reach every mullion)
        // for those of this member.
        m_lowerEnd = nullptr;
        m_upperEnd = nullptr;
        return;
    }
    // When the member is deleted alone its ends live on, so they are released through setEnd() and
    // not just set to null.
    setEnd(&m_lowerEnd, nullptr);
    setEnd(&m_upperEnd, nullptr);
}

// Entries whose line has been destroyed are null and may stay in m_gridLines until the next
// removal, so they are skipped here. The result is a separate list, so a caller may change the
// links while looping over it.
QList<GridLine *> Mullion::gridLines() const
{
    QList<GridLine *> lines;
    for (const QPointer<GridLine> &line : m_gridLines) {
        if (line)
            lines.append(line);
    }
    return lines;
}

bool Mullion::isLinkedTo(const GridLine *line) const
{
    // The cast only gives contains() the pointer type it expects; the line is compared by address
    // and not changed.
    return line && gridLines().contains(const_cast<GridLine *>(line));
}

void Mullion::forgetGridLine(GridLine *line)
{
    // While the line is being destroyed its QPointer can still hold it, so the address is tested
    // as well as null. The cut sizes are not worked out again here, unlike in removeGridLine().
    m_gridLines.removeIf([line](const QPointer<GridLine> &l) { return !l || l == line; });
    QGraphicsItem::update();
}

// --- ends and links --------------------------------------------------------------------------

void Mullion::setLowerEnd(FrameItem *item)
{
    // A member cannot span to itself: calcPos() would place it against its own edge. Null is let
    // through and frees the end, as relinkEnds() needs.
    if (item == this)
        return;
    setEnd(&m_lowerEnd, item);
    calcPos();
}

void Mullion::setUpperEnd(FrameItem *item)
{
    if (item == this)
        return;
    setEnd(&m_upperEnd, item);
    calcPos();
}

// This name hides QObject::connect inside the class, which is why signal connections here are
// written with the qualified name.
void Mullion::connect(FrameItem *item)
{
    addConnected(item);
}

void Mullion::disconnectItem(FrameItem *item)
{
    removeConnected(item);
}

void Mullion::addGridLine(GridLine *line)
{
    if (!line)
        return;
    // A line already linked is not listed twice, but the cut sizes are still worked out below, so
    // adding it again refreshes the pieces.
    if (!isLinkedTo(line))
        m_gridLines.append(line);
    findCutSizes();
    QGraphicsItem::update();
}

void Mullion::removeGridLine(GridLine *line)
{
    // The line is told first. The removal below is right whether or not the entry is already gone,
    // and it also sweeps out entries that have turned null.
    if (line)
        line->removeFrameItem(this);
    m_gridLines.removeIf([line](const QPointer<GridLine> &l) { return !l || l == line; });
    findCutSizes();
    QGraphicsItem::update();
}

void Mullion::gridConnect()
{
    // The grid line keeps the links in its text.
    if (GridLine *line = m_menuGridLine)
        line->recordEdit([this, line] { line->addFrameItem(this); });
}

// Recorded on the line for the same reason as in gridConnect(). m_menuGridLine is null if the line
// was destroyed after the menu opened, and then nothing happens.
void Mullion::gridDisconnect()
{
    if (GridLine *line = m_menuGridLine)
        line->recordEdit([this, line] { line->removeFrameItem(this); });
}

void Mullion::createMeasurement()
{
    MullionMeasurements::complete(this);
}

void Mullion::measurementDeleted(const Measurement *measurement)
{
    // A member's own span runs between its ends, which are told.
    QList<Mullion *> members = crossingConnected();
    members.prepend(this);
    for (Mullion *member : members) {
        // Each member is asked for its own name for the measurement; an empty answer means it is
        // not one of that member's. The contains() test keeps a name from being saved twice under
        // DeletedMeasurements.
        const QString name = MullionMeasurements::ownName(member, measurement);
        if (!name.isEmpty() && !member->m_deletedMeasurements.contains(name))
            member->m_deletedMeasurements.append(name);
    }
}

void Mullion::setReferencePoint()
{
    ReferencePointGUI dialog;
    // Cancelling the dialog leaves the points as they were; accepting adds one at the end, without
    // a check for an equal point.
    if (Dialogs::exec(&dialog) != QDialog::Accepted)
        return;
    m_gridPoints.append({dialog.referencePoint(), dialog.xOffset(), dialog.yOffset()});
}

// --- detail ----------------------------------------------------------------------------------

void Mullion::setDetail(const QString &detail)
{
    // Stored first because maxStockSize() and loadDefaultParameters() query by m_detail. The
    // component type takes part in those queries and in the key below, so it must be set before
    // this call.
    m_detail = detail;
    Window *w = window();
    // While the window rebuilds itself, members of one detail share the catalogue's answers.
    const QString key = QLatin1String("Mullion|") % componentType() % QLatin1Char('|') % detail;
    // The member's attributes are its detail's alone, as a read of the window gives them:
    // none of an earlier detail stays (they would choose its connection sets).
    m_parameters.clear();
    // An answer is a list of three: width, stock length, and the attributes laid flat as name,
    // value, name, value. A missing key gives an empty list, so the size test also sends a
    // first-time detail on to the catalogue.
    if (w && w->reloading()) {
        const QVariantList answer = w->reloadAnswers().value(key).toList();
        if (answer.size() == 3) {
            setWidth(answer.at(0).toDouble());
            m_maxStockLength = answer.at(1).toDouble();
            setToolTip(detail);
            const QVariantList parameters = answer.at(2).toList();
            // Takes the flat list in pairs: four entries are read at i = 0 and i = 2. The i + 1
            // test keeps a name without a value from reading past the end.
            for (int i = 0; i + 1 < parameters.size(); i += 2)
                m_parameters.insert(parameters.at(i).toString(), parameters.at(i + 1));
            return;
        }
    }
    const double width = assemblyWidth(w, componentType(), detail);
    setWidth(width);
    const double maxSize = maxStockSize(); // not inside qCDebug: its arguments may not run
    qCDebug(lcParts) << "MAX SIZE: " << maxSize;
    setToolTip(detail);
    loadDefaultParameters();
    QVariantList parameters;
    for (auto it = m_parameters.cbegin(); it != m_parameters.cend(); ++it)
        parameters << it.key() << it.value();
    // Kept only during a rebuild, for the next member of the same type and detail. At other times
    // each setDetail() asks the catalogue afresh.
    if (w && w->reloading())
        w->reloadAnswers().insert(key, QVariantList{width, maxSize, parameters});
}

void Mullion::changePart(const QString &detail)
{
    setDetail(detail);
    // The new detail may change the width without any move, so the placement is run by hand for
    // the position the member already has.
    itemChange(ItemPositionChange, pos());
}

// Adds up the widths of the products in the detail's 'Main Part' assembly set: parts of 40 and
// 22.5 give 62.5, and a part listed in two rows of the set counts twice. Without a window, or when
// the query fails, the width is 50. A sum over no matching products still returns one row, holding
// null, and that gives 0 and not 50.
double Mullion::assemblyWidth(Window *window, const QString &partType, const QString &detail)
{
    if (!window)
        return 50;
    QList<QVariantList> rows;
    if (!Material::select(
            QStringLiteral(
                "select sum(p.width) from products p, assemblyset s, assemblyconnections c "
                "where s.supplier = p.supplier and s.partnum = p.partnum and c.supplier = ? "
                "and c.series = ? and c.partType = ? and c.joinPartType = 'Main Part' "
                "and c.detail = ? and s.refid = ? || '|' || c.assemblySet"),
            {sqlText(window->supplier()), sqlText(window->series()), sqlText(partType),
             sqlText(detail), sqlText(window->supplier())},
            &rows) ||
        rows.isEmpty())
        return 50;
    const QVariant width = rows.first().value(0);
    return width.isNull() ? 0 : width.toDouble();
}

double Mullion::maxStockSize()
{
    // Cleared before anything can fail, so an earlier detail's value does not survive. While it is
    // 0, paintOverlongPieces() treats every piece with a positive length as overlong.
    m_maxStockLength = 0;
    Window *w = window();
    if (!w)
        return 0;
    QList<QVariantList> rows;
    QString error;
    // Of the main parts cut by 'Offset from DLO' the shortest stock sets the limit, since a piece
    // has to be cut from each of them: stock sizes of 6000 and 7300 give 6000.
    if (!Material::select(
            QStringLiteral(
                "select min(p.stocksize) from products p where exists (select 1 from "
                "assemblyset s join assemblyconnections c on s.refid = c.supplier || '|' || "
                "c.assemblySet where c.series = ? and c.partType = ? "
                "and c.joinPartType = 'Main Part' and s.calctype = 'Offset from DLO' "
                "and c.detail = ? and c.supplier = ? and s.partnum = p.partnum "
                "and s.supplier = p.supplier)"),
            {sqlText(w->series()), sqlText(componentType()), sqlText(m_detail),
             sqlText(w->supplier())},
            &rows, &error)) {
        qCDebug(lcParts) << error;
        return 0;
    }
    if (!rows.isEmpty())
        m_maxStockLength = rows.first().value(0).toDouble();
    return m_maxStockLength;
}

// Fills the attributes from the general to the particular: defaults for the component type and for
// 'Mullion' first, then the detail's own values. insert() replaces an equal key, so with A = 1 in
// partAttributes and A = 2 in detailAttributes the member ends with 2. Nothing is cleared here;
// setDetail() does that beforehand.
void Mullion::loadDefaultParameters()
{
    Window *w = window();
    const auto insertRows = [this](const QList<QVariantList> &rows) {
        for (const QVariantList &row : rows) {
            qCDebug(lcScene) << row.value(0).toString() << row.value(1).toString();
            m_parameters.insert(row.value(0).toString(), row.value(1).toString());
        }
    };
    QList<QVariantList> rows;
    if (Material::select(QStringLiteral("select Attribute, DefaultValue from partAttributes "
                                        "where PartType = ? or PartType = 'Mullion' "
                                        "order by rowid"),
                         {sqlText(componentType())}, &rows))
        insertRows(rows);
    // The detail's values are found by series and supplier, which only the window knows; without
    // one the type's defaults stand.
    if (!w)
        return;
    if (Material::select(QStringLiteral("select Attribute, value from detailAttributes "
                                        "where seriesName = ? and detailName = ? "
                                        "and supplier = ? order by rowid"),
                         {sqlText(w->series()), sqlText(m_detail), sqlText(w->supplier())}, &rows))
        insertRows(rows);
}

// Turns the style name stored for a detail into a Qt pattern. A failed query, a detail without a
// row and a name not listed below all give the empty brush, with which fillRect() paints nothing.
// paint() asks again each time for a vertical member, so a changed style shows at the next
// repaint.
QBrush Mullion::brushForDetail(const QString &detail)
{
    PreparedQuery q(materialDatabase());
    q.prepare(QStringLiteral("select brushstyle from brushes where detail = ? limit 1"));
    q.addBindValue(sqlText(detail));
    if (!q.exec() || !q.next())
        return QBrush();
    const QString style = q.value(0).toString();
    if (style == QLatin1String("CrossPattern"))
        return QBrush(Qt::CrossPattern);
    if (style == QLatin1String("BDiagPattern"))
        return QBrush(Qt::BDiagPattern);
    if (style == QLatin1String("FDiagPattern"))
        return QBrush(Qt::FDiagPattern);
    if (style == QLatin1String("DiagCrossPattern"))
        return QBrush(Qt::DiagCrossPattern);
    if (style == QLatin1String("Dense7Pattern"))
        return QBrush(Qt::Dense7Pattern);
    return QBrush();
}

// --- XML and DXF -----------------------------------------------------------------------------

FrameItem *Mullion::liveEnd(FrameItem *end)
{
    // An end waiting for deletion is still reachable through its QPointer. Writing its name would
    // leave the XML pointing at an item that no longer exists when it is read.
    return end && !end->isScheduledForDeletion() ? end : nullptr;
}

QList<FrameItem *> Mullion::liveConnected() const
{
    // An item deleted in this turn is still listed until it is destroyed. By name: the list's
    // order is the order of joining, which a rebuild does not repeat, and nothing reads it.
    QList<FrameItem *> items = connectedItems();
    items.removeIf([](const FrameItem *item) { return item->isScheduledForDeletion(); });
    FrameItem::sortByName(&items);
    return items;
}

// Writes the member's own elements before those of the base. Empty groups are left out, which
// processXML() reads as empty because it clears its lists first. dumpDataDom() builds the same
// elements in the same order, so a change here belongs there too.
void Mullion::dumpData(XmlWriter *writer)
{
    if (FrameItem *upper = liveEnd(m_upperEnd))
        writer->writeTextElement(QStringLiteral("UpperEnd"), upper->objectName());
    if (FrameItem *lower = liveEnd(m_lowerEnd))
        writer->writeTextElement(QStringLiteral("LowerEnd"), lower->objectName());
    const QList<FrameItem *> connected = liveConnected();
    if (!connected.isEmpty()) {
        writer->writeStartElement(QStringLiteral("ConnectedItems"));
        for (FrameItem *item : connected)
            writer->writeTextElement(QStringLiteral("Item"), item->objectName());
        writer->writeEndElement();
    }
    if (!m_gridPoints.isEmpty()) {
        writer->writeStartElement(QStringLiteral("GridPoints"));
        for (const GridPoint &point : m_gridPoints) {
            writer->writeStartElement(QStringLiteral("GridPoint"));
            writer->writeTextElement(QStringLiteral("Type"), point.type);
            writer->writeTextElement(QStringLiteral("XOffset"), formatShortest(point.xOffset));
            writer->writeTextElement(QStringLiteral("YOffset"), formatShortest(point.yOffset));
            writer->writeEndElement();
        }
        writer->writeEndElement();
    }
    if (!m_deletedMeasurements.isEmpty()) {
        writer->writeStartElement(QStringLiteral("DeletedMeasurements"));
        for (const QString &name : m_deletedMeasurements)
            writer->writeTextElement(QStringLiteral("Item"), name);
        writer->writeEndElement();
    }
    FrameItem::dumpData(writer);
}

void Mullion::dumpDataDom(QDomElement &element)
{
    // New nodes have to be made by the document that owns the element. QDomDocument is a shared
    // handle, so this copy works on the same tree.
    QDomDocument document = element.ownerDocument();
    const auto textElement = [&document](QDomElement &parent, const QString &name,
                                         const QString &text) {
        QDomElement e = document.createElement(name);
        e.appendChild(document.createTextNode(text));
        parent.appendChild(e);
    };
    if (FrameItem *upper = liveEnd(m_upperEnd))
        textElement(element, QStringLiteral("UpperEnd"), upper->objectName());
    if (FrameItem *lower = liveEnd(m_lowerEnd))
        textElement(element, QStringLiteral("LowerEnd"), lower->objectName());
    const QList<FrameItem *> connected = liveConnected();
    if (!connected.isEmpty()) {
        QDomElement items = document.createElement(QStringLiteral("ConnectedItems"));
        for (FrameItem *item : connected)
            textElement(items, QStringLiteral("Item"), item->objectName());
        element.appendChild(items);
    }
    if (!m_gridPoints.isEmpty()) {
        QDomElement points = document.createElement(QStringLiteral("GridPoints"));
        for (const GridPoint &point : m_gridPoints) {
            QDomElement p = document.createElement(QStringLiteral("GridPoint"));
            textElement(p, QStringLiteral("Type"), point.type);
            textElement(p, QStringLiteral("XOffset"), formatShortest(point.xOffset));
            textElement(p, QStringLiteral("YOffset"), formatShortest(point.yOffset));
            points.appendChild(p);
        }
        element.appendChild(points);
    }
    if (!m_deletedMeasurements.isEmpty()) {
        QDomElement deleted = document.createElement(QStringLiteral("DeletedMeasurements"));
        for (const QString &name : m_deletedMeasurements)
            textElement(deleted, QStringLiteral("Item"), name);
        element.appendChild(deleted);
    }
    FrameItem::dumpDataDom(element);
}

bool Mullion::processXML(const QDomElement &element)
{
    if (!FrameItem::processXML(element))
        return false;
    // A horizontal member takes its detail where the element names it, a vertical one once
    // the whole element (its component type with it) is read.
    const bool detailAtOnce = isHorizontal();
    QString detail;
    // The element holds the whole state (undo reads it again).
    m_gridPoints.clear();
    m_deletedMeasurements.clear();
    startReadingEnds(element);
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        // Only the names are kept at this point, since the items they name may not have been read
        // yet.
        if (readEnd(tag, child))
            continue;
        if (tag == QLatin1String("detail")) {
            if (detailAtOnce)
                setDetail(elementText(child));
            else
                detail = elementText(child);
        } else if (tag == QLatin1String("lock")) {
            // Exactly "true" locks the member; any other text unlocks it.
            m_lock = elementText(child) == QLatin1String("true");
        } else if (tag == QLatin1String("GridPoints") || tag == QLatin1String("GridPoint")) {
            readGridPoints(child);
        } else if (tag == QLatin1String("DeletedMeasurements")) {
            // Appended as they stand, so the names keep their saved order.
            for (QDomElement item = child.firstChildElement(QStringLiteral("Item"));
                 !item.isNull(); item = item.nextSiblingElement(QStringLiteral("Item")))
                m_deletedMeasurements.append(elementText(item));
        } else if (tag.compare(QLatin1String("componenttype"), Qt::CaseInsensitive) == 0) {
            // Matched without regard to case. For a vertical member this may come after the detail
            // element, because its detail is only applied once the loop is over.
            setComponentType(elementText(child));
        }
    }
    // A figure refused while reading, such as a grid point's offset, ends the read before the
    // place and length are applied.
    if (!readFault().isEmpty())
        return false;
    if (!detailAtOnce)
        setDetail(detail);
    // The base read the place; the length is the one size a member reads.
    const ItemPosition position = readPosition(isHorizontal() ? ItemPosition::W : ItemPosition::H);
    setPos(position.x, position.y);
    // Picks the one size that was asked for above: the width of a horizontal member, the height of
    // a vertical one.
    setLength(along().of(QSizeF(position.w, position.h)));
    // Comes last, so that listeners read the final place and length.
    emitAll();
    return true;
}

bool Mullion::postProcessXML()
{
    // Takes the type again from the stored element; an element that names none leaves the present
    // type alone.
    const QDomElement type = m_element.firstChildElement(QStringLiteral("componentType"));
    if (!type.isNull())
        setComponentType(type.text());
    return true;
}

void Mullion::forgetReadElements()
{
    FrameItem::forgetReadElements();
    // This handle shares its node with the element that was read, and would keep the node alive if
    // it were not let go too.
    m_endsElement = QDomElement();
}

void Mullion::writeDxf(DXF_Section *section)
{
    auto *item = new DXF_Item(section);
    // Scene y grows downwards and DXF y upwards, so both edges change sign and swap roles: a
    // member from top 100 to bottom 150 is drawn from y = -150 to y = -100.
    item->rectangle(left(), -bottom(), right(), -top());
}

// --- interaction -----------------------------------------------------------------------------

void Mullion::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // Vertical members show their detail's fill; a horizontal member's outline lies under its
    // overlong pieces, a vertical member's over them.
    const bool horizontal = isHorizontal();
    if (!horizontal) {
        painter->save();
        painter->fillRect(rect(), brushForDetail(m_detail));
        painter->restore();
    }
    painter->save();
    painter->setPen(pen());
    // Yellow covers the detail's fill but lies under the outline and the magenta pieces, so an
    // overlong piece still shows on a member that collides.
    if (collisions())
        painter->fillRect(rect(), Qt::yellow);
    if (horizontal)
        painter->drawRect(rect());
    paintOverlongPieces(painter);
    if (!horizontal)
        painter->drawRect(rect());
    // Drawn last, since the marks would otherwise be hidden by the fills above.
    paintEndMarks(painter);
    painter->restore();
}

void Mullion::paintOverlongPieces(QPainter *painter)
{
    // Pieces between the crossing cut lines that are longer than the stock, in magenta.
    const Axis axis = along();
    QList<qreal> cuts;
    for (GridLine *line : gridLines()) {
        // Only cut lines that cross the member divide it. Their centres are taken relative to the
        // member's start, because painting uses the item's own coordinates.
        if (line->orientation() != orientation() && line->isCut())
            cuts.append(axis.centre(line) - axis.start(this));
    }
    // The lines come in the order they were linked, while the loop needs them along the length.
    std::sort(cuts.begin(), cuts.end());
    qreal previous = 0;
    for (qreal k : cuts) {
        // A piece exactly as long as the stock still fits. With a start at 100, a length of 7000,
        // stock of 3500 and a cut line centred at 3100, the cut lies at 3000: the first piece of
        // 3000 passes and the last one of 4000 is painted.
        if (k - previous > m_maxStockLength)
            painter->fillRect(axis.rect(previous, 0, k - previous, width()), Qt::magenta);
        previous = k;
    }
    // The piece from the last cut to the far end, or the whole member when nothing cuts it.
    if (length() - previous > m_maxStockLength)
        painter->fillRect(axis.rect(previous, 0, length() - previous, width()), Qt::magenta);
}

namespace {

qreal round2(qreal value)
{
    return std::round(value * 100) / 100;
}

} // namespace

void Mullion::paintEndMarks(QPainter *painter)
{
    // At each end, a half-square on each side flush with the end; a thin bar where it is free.
    const Axis on = along();
    const Axis off = across();
    const qreal l = length();
    const qreal t = width();
    const QColor c = pen().color();
    // Compares edges across the member. For a horizontal one atEnd = false compares the tops and
    // atEnd = true the bottoms.
    const auto flush = [off, this](const FrameItem *end, bool atEnd) {
        return atEnd ? round2(off.end(this)) == round2(off.end(end))
                     : round2(off.start(this)) == round2(off.start(end));
    };
    // A mark is half the length by half the thickness. On a member of 1000 by 50 the lower end's
    // marks cover 0 to 500 and the upper end's 500 to 1000, each 25 thick, so a member flush on
    // both sides at both ends is filled completely.
    const auto marks = [&](const FrameItem *end, qreal from) {
        if (flush(end, false))
            painter->fillRect(on.rect(from, 0, l * 0.5, t * 0.5), c);
        if (flush(end, true))
            painter->fillRect(on.rect(from, t * 0.5, l * 0.5, t * 0.5), c);
    };
    // A free end gets a bar of 4 % of the length: 0 to 40 here and 960 to 1000 at the upper end of
    // a member 1000 long.
    if (m_lowerEnd)
        marks(m_lowerEnd, 0);
    else
        painter->fillRect(on.rect(0, 0, l / 25, t), c);
    if (m_upperEnd)
        marks(m_upperEnd, l * 0.5);
    else
        painter->fillRect(on.rect(l * 0.96, 0, l * 0.04, t), c);
}

void Mullion::findMenuGridLine(QPointF at)
{
    // Cleared first, so that a line found for an earlier click is not offered again.
    m_menuGridLine = nullptr;
    if (!scene())
        return;
    const QRectF square(at.x() - 50, at.y() - 50, 100, 100);
    // items() lists the topmost item first and the loop does not stop at a hit, so where several
    // lines meet the square the lowest in the stacking order is kept.
    for (QGraphicsItem *item : scene()->items(square, Qt::IntersectsItemShape)) {
        if (auto *line = dynamic_cast<GridLine *>(item)) {
            if (!line->isScheduledForDeletion())
                m_menuGridLine = line;
        }
    }
}

// Relies on contextMenuEvent() having set m_menuGridLine for this click; that line decides whether
// a grid entry appears and whether it links or unlinks.
void Mullion::fillContextMenu(QMenu *menu)
{
    menu->addAction(QStringLiteral("Adjust Size"), this, &Mullion::setSize);
    QMenu *parts = menu->addMenu(QStringLiteral("Change Part Type"));
    for (const QString &detail : detailList()) {
        QAction *action = parts->addAction(detail);
        action->setCheckable(true);
        action->setChecked(detail == m_detail);
        // The detail is captured by value, since the action fires long after the loop variable is
        // gone.
        QObject::connect(action, &QAction::triggered, this,
                         [this, detail] { recordEdit([this, detail] { changePart(detail); }); });
    }
    if (m_menuGridLine) {
        if (m_menuGridLine->isLinked(this))
            menu->addAction(QStringLiteral("Disconnect from Grid"), this,
                            &Mullion::gridDisconnect);
        else
            menu->addAction(QStringLiteral("Connect to Grid"), this, &Mullion::gridConnect);
    }
    // setLock() without an argument flips the flag, so one entry both locks and unlocks.
    QAction *locked = menu->addAction(QStringLiteral("Locked"), this,
                                      [this] { recordEdit([this] { setLock(); }); });
    locked->setCheckable(true);
    // setChecked() does not emit triggered(), so showing the present state does not run the edit
    // above.
    locked->setChecked(m_lock);
    FrameItem::fillContextMenu(menu);
}

void Mullion::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    // Has to come before the base handling, so that the menu is filled with the line near this
    // click.
    findMenuGridLine(event->scenePos());
    FrameItem::contextMenuEvent(event);
}

void Mullion::dragMoveEvent(QGraphicsSceneDragDropEvent *event)
{
    qCDebug(lcScene) << "Drag Move";
    // Only a drag carrying exactly this text is accepted; for others the member shows itself as no
    // drop target.
    if (event->mimeData()->hasText() &&
        event->mimeData()->text() == QLatin1String("Horizontal Measurement")) {
        event->accept();
        QGraphicsItem::update();
    } else {
        event->ignore();
    }
}

void Mullion::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    qCDebug(lcScene) << "DROPPED";
    if (event->mimeData()->hasText())
        qCDebug(lcScene) << "DROPPED";
    QGraphicsItem::update();
}

void nudgeItem(FrameItem *item, QKeyEvent *event)
{
    // Each press is one step.
    item->recordEdit([item, event] {
        QPointF p = item->pos();
        // An item without a window still moves, by the fixed step.
        const qreal step = item->window() ? item->window()->step() : 0.79375;
        switch (event->key()) {
        case Qt::Key_Left:
            p.rx() -= step;
            break;
        // Scene y grows downwards, so Up subtracts: from y = 10 with a step of 0.79375 the item
        // asks for 9.20625.
        case Qt::Key_Up:
            p.ry() -= step;
            break;
        case Qt::Key_Right:
            p.rx() += step;
            break;
        case Qt::Key_Down:
            p.ry() += step;
            break;
        default:
            break;
        }
        // Goes through the item's own position handling, which for a member applies its limits and
        // its lock, so the position reached can differ from p. The signals follow, so that
        // listeners read the position that stands.
        item->setPos(p);
        Q_EMIT item->ymoved();
        Q_EMIT item->xmoved();
    });
    event->accept();
}

void Mullion::keyPressEvent(QKeyEvent *event)
{
    nudgeItem(this, event);
}

void Mullion::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    FrameItem::mouseMoveEvent(event);
}

void Mullion::readGridPoints(const QDomElement &element)
{
    // Offsets no window has are not taken, and processXML() then leaves the member out.
    const auto add = [this](const QString &type, const QString &x, const QString &y) {
        const double dx = x.toDouble();
        const double dy = y.toDouble();
        // The point is added only when both offsets are accepted; a refused x offset leaves the y
        // offset unchecked.
        if (takeFigure(QStringLiteral("GridPoint XOffset"), x, dx) &&
            takeFigure(QStringLiteral("GridPoint YOffset"), y, dy))
            m_gridPoints.append({type, dx, dy});
    };
    // The older form holds everything in one text: "Top Left+5+-3" splits into a type and the
    // offsets 5 and -3. A text that does not give three parts is passed over.
    if (element.tagName() == QLatin1String("GridPoint")) {
        const QStringList parts = element.text().split(QLatin1Char('+'));
        if (parts.size() == 3)
            add(parts.at(0), parts.at(1), parts.at(2));
        return;
    }
    for (QDomElement point = element.firstChildElement(QStringLiteral("GridPoint"));
         !point.isNull(); point = point.nextSiblingElement(QStringLiteral("GridPoint"))) {
        add(point.firstChildElement(QStringLiteral("Type")).text(),
            point.firstChildElement(QStringLiteral("XOffset")).text(),
            point.firstChildElement(QStringLiteral("YOffset")).text());
    }
}

void Mullion::startReadingEnds(const QDomElement &element)
{
    // Remembers which element the names belong to, so that relinkEnds() can tell whether they are
    // current. Clearing them makes an end the element does not name come out as unset.
    m_endsElement = element;
    m_lowerEndName.clear();
    m_upperEndName.clear();
}

bool Mullion::readEnd(const QString &tag, const QDomElement &child)
{
    if (tag == QLatin1String("LowerEnd"))
        m_lowerEndName = elementText(child);
    else if (tag == QLatin1String("UpperEnd"))
        m_upperEndName = elementText(child);
    else
        return false;
    return true;
}

// Gives the member the ends its stored element names, once the window can find the items. The
// lower end is settled before the upper one, and each setter places the member again.
void Mullion::relinkEnds()
{
    // Elements compare by node and not by content, so names kept from another element are dropped
    // and this one is walked instead.
    if (m_endsElement != m_element) {
        startReadingEnds(m_element);
        for (QDomElement child = m_element.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement())
            readEnd(child.tagName(), child);
    }
    // Copies, so that nothing set off by placing the lower end can change the upper name halfway
    // through.
    const QString lowerName = m_lowerEndName;
    const QString upperName = m_upperEndName;
    const auto find = [this](const QString &name) -> FrameItem * {
        // An empty name, a missing window and the member's own name all count as no end.
        if (name.isEmpty() || !window())
            return nullptr;
        FrameItem *item = window()->findItem(name);
        return item == this ? nullptr : item;
    };
    FrameItem *lower = find(lowerName);
    // An end that is already right is left alone, which spares a needless placement. Where the
    // name found nothing, null goes to the setter and frees the old end.
    if (lower != m_lowerEnd)
        setLowerEnd(lower);
    // Also runs for an unchanged end; the connection is made only once, so asking again adds
    // nothing.
    followEnd(lower);
    FrameItem *upper = find(upperName);
    if (upper != m_upperEnd)
        setUpperEnd(upper);
    followEnd(upper);
}
