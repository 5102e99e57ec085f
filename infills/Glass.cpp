#include "infills/Glass.h"

#include "core/XmlWriter.h"
#include "scene/ElevationView.h"
#include "scene/PartsSavepoint.h"

#include "app/service/Job.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "core/NumberFormat.h"
#include "core/XmlText.h"
#include "dxf/DXF_Item.h"
#include "members/GridLine.h"
#include "members/HMullion.h"
#include "members/Mullion.h"
#include "members/VMullion.h"
#include "scene/ItemFactory.h"
#include "scene/Material.h"
#include "scene/PartsTable.h"
#include "scene/PartsView.h"
#include "scene/Window.h"
#include "scene/commands/AddItem_Command.h"
#include "scene/commands/WindowEdit_Command.h"

#include <QDomDocument>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace {

const QString anyDirection = QStringLiteral("Any Direction");
const QString up = QStringLiteral("Up");
const QString down = QStringLiteral("Down");
const QString leftWord = QStringLiteral("Left");
const QString rightWord = QStringLiteral("Right");

// Prepares, binds (texts through sqlText, so an unset text is '' and not NULL) and runs.
bool run(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    if (!q.prepare(sql))
        return false;
    for (const QVariant &value : values)
        q.addBindValue(value.typeId() == QMetaType::QString ? QVariant(sqlText(value.toString()))
                                                            : value);
    return q.exec();
}

void clearParts()
{
    QSqlQuery q(materialDatabase());
    if (!q.exec(QStringLiteral("delete from parts")))
        qCDebug(lcParts) << q.lastError().text();
}

// The size of an offset row: whole millimetres in a metric window, else whole 32nds of an inch.
double roundedSize(double size, bool metric)
{
    if (metric)
        return std::trunc(size + 0.5);
    const double n = std::trunc(size / 25.4 * 32 + 0.5);
    return n * 0.03125 * 25.4;
}

// The number that a sized row's text (four decimals) reads back as.
double fourDecimals(double value)
{
    return formatFixed(value, 4).toDouble();
}

bool isNumber(const QVariant &value, double *number)
{
    bool ok = false;
    *number = value.toString().toDouble(&ok);
    return ok;
}

void clearTable(QTableWidget *table)
{
    table->clearContents();
    table->setRowCount(0);
}

} // namespace

Glass::Glass(QGraphicsItem *parent, Window *window)
    : FrameItem(parent, window)
{
    setClassName(QStringLiteral("Glass"));
    setNAME(QString());
    if (window) {
        QObject::connect(window, &Window::setFontSize, this, &Glass::setFontSize);
        m_fontSize = window->fontSize();
    }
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
    const QRectF r = rect();
    setRect(QRectF(r.topLeft(), QSizeF(r.width(), length)));
}

void Glass::setWidth(qreal width)
{
    const QRectF r = rect();
    setRect(QRectF(r.topLeft(), QSizeF(width, r.height())));
}

bool Glass::connect()
{
    Window *w = window();
    if (!w)
        return false;
    const QRectF sceneRect(pos(), rect().size());
    struct Side
    {
        char direction;
        int type;
        QPointer<FrameItem> *slot;
    };
    const Side sides[] = {{'d', HMullion::Type, &m_bottomItem},
                          {'u', HMullion::Type, &m_topItem},
                          {'l', VMullion::Type, &m_leftItem},
                          {'r', VMullion::Type, &m_rightItem}};
    for (const Side &side : sides) {
        FrameItem *found =
            w->itemOfClassInDirection(QLatin1Char(side.direction), sceneRect, this, {side.type});
        // The same neighbour again keeps its place in the member's list.
        if (!found || found == side.slot->data())
            continue;
        if (FrameItem *old = *side.slot) {
            // Connections made from member pointers are not found by slot name.
            QObject::disconnect(old, &FrameItem::xmoved, this, &Glass::calcPos);
            QObject::disconnect(old, &FrameItem::ymoved, this, &Glass::calcPos);
        }
        setEnd(side.slot, found);
    }
    for (FrameItem *n : {m_bottomItem.data(), m_topItem.data()}) {
        if (n)
            QObject::connect(n, &FrameItem::ymoved, this, &Glass::calcPos, Qt::UniqueConnection);
    }
    for (FrameItem *n : {m_leftItem.data(), m_rightItem.data()}) {
        if (n)
            QObject::connect(n, &FrameItem::xmoved, this, &Glass::calcPos, Qt::UniqueConnection);
    }
    calcPos();
    return m_topItem && m_bottomItem && m_leftItem && m_rightItem;
}

void Glass::calcPos()
{
    if (!m_topItem || !m_bottomItem || !m_leftItem || !m_rightItem || isScheduledForDeletion())
        return;
    prepareGeometryChange();
    const qreal w = m_rightItem->left() - m_leftItem->right();
    const qreal h = m_bottomItem->top() - m_topItem->bottom();
    setRect(QRectF(0, 0, w, h));
    setPos(m_leftItem->right(), m_topItem->bottom());
    // The marking again: a resize without a move changes the overlaps too.
    itemChange(ItemPositionChange, pos());
    fitLabelFont();
}

void Glass::releaseNeighbours()
{
    for (const QPointer<FrameItem> &n : {m_bottomItem, m_topItem, m_leftItem, m_rightItem}) {
        if (!n)
            continue;
        n->disconnectItem(this);
        QObject::disconnect(n, nullptr, this, nullptr);
    }
}

// --- detail and caption ----------------------------------------------------------------------

void Glass::setDetail(const QString &detail)
{
    if (const Job *job = currentJob()) {
        for (const QString &type : std::as_const(job->glassTypes)) {
            const QStringList parts = type.split(QStringLiteral("::"), Qt::KeepEmptyParts);
            if (parts.size() >= 2 && parts.at(0) == detail)
                m_label = parts.at(1);
        }
    }
    m_detail = detail;
    setToolTip(caption());
    calcPos();
    loadDefaultParameters();
    update();
}

void Glass::setFontSize(qreal size)
{
    m_fontSize = size;
    calcPos();
    update();
}

void Glass::fitLabelFont()
{
    fitLabelFontTo({caption()});
}

void Glass::fitLabelFontTo(const QStringList &lines)
{
    const qreal available = rect().width();
    int size = int(m_fontSize);
    QFont font(QStringLiteral("Helvetica"));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    // A window text size made very small must not give the font a size it refuses.
    const auto apply = [&font](int points) { font.setPointSize(std::max(points, 1)); };
    apply(size);
    qreal advance = 0;
    do {
        const QFontMetricsF metrics(font);
        advance = 0;
        for (const QString &line : lines)
            advance = std::max(advance, metrics.horizontalAdvance(line));
        size -= 2;
        apply(size);
    } while (size >= 10 && available < advance);
    m_labelFont = font;
    const QFontMetricsF metrics(font);
    m_labelHeight = metrics.ascent() + metrics.descent() + 1;
}

void Glass::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    const QString text = caption();
    painter->setPen(pen());
    painter->setFont(m_labelFont);
    const QColor fill = collisions() ? QColor(Qt::yellow) : QColor(250, 250, 250);
    const qreal w = rect().width();
    const qreal h = rect().height();
    painter->fillRect(QRectF(0, 0, w, h), fill);
    const int advance = int(QFontMetricsF(m_labelFont).horizontalAdvance(text));
    painter->drawText(QPointF(w / 2 - advance / 2, h / 2 + m_labelHeight / 2), text);
    painter->restore();
}

// --- collisions ------------------------------------------------------------------------------

QVariant Glass::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && scene())
        markCollisions();
    return FrameItem::itemChange(change, value);
}

void Glass::markCollisions()
{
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
    setCollisions(false);
    const QList<FrameItem *> connected = connectedItems();
    for (FrameItem *item : colliding) {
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
    walkRow(true);
    walkRow(false);
}

void Glass::walkRow(bool rightwards)
{
    Window *w = window();
    if (!w)
        return;
    const QList<int> vertical{VMullion::Type};
    const QList<int> horizontal{HMullion::Type};
    QPointer<Glass> current = this;
    for (;;) {
        FrameItem *side = rightwards ? current->rightItem() : current->leftItem();
        if (!side)
            break;
        const QPointF probe(rightwards ? side->right() + 2 : side->left() - 2,
                            current->top() + (current->bottom() - current->top()) / 2);
        if (!w->itemInDirection(QLatin1Char(rightwards ? 'r' : 'l'), probe, vertical) ||
            !w->itemInDirection(QLatin1Char('u'), probe, horizontal) ||
            !w->itemInDirection(QLatin1Char('d'), probe, horizontal))
            break;
        if (w->itemAt(probe, QTransform()))
            break;
        // Through the view when there is one, so every kind reaches its own branch.
        const QString type = current->className(); // the kind's own tag: a vent makes vents
        Glass *next = nullptr;
        if (ElevationView *view = w->elevation())
            next = qobject_cast<Glass *>(view->addItem(type, current->detail(), probe));
        else
            next = addToOpening(w, type, current->detail(), probe);
        if (!next)
            break;
        current = next;
    }
}

// --- creation hooks --------------------------------------------------------------------------

Glass *Glass::createInOpening(Window *window, const QString &type, const QString &detail,
                              QPointF scenePos, bool *movedMember)
{
    if (movedMember)
        *movedMember = false;
    if (!window)
        return nullptr;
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
    pane->setPos(scenePos);
    pane->connect();
    pane->setDetail(detail);
    if (!pane->topItem() || !pane->bottomItem() || !pane->leftItem() || !pane->rightItem()) {
        delete pane;
        return nullptr;
    }
    if (tag == QLatin1String("Glass"))
        pane->setSelected(true);
    double height = 0;
    if (isNumber(pane->parameters().value(QStringLiteral("InitialVSize")), &height) &&
        height > 0) {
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
    const QString before = window->toXml();
    bool moved = false;
    Glass *pane = createInOpening(window, type, detail, scenePos, &moved);
    if (!pane)
        return nullptr;
    if (moved) {
        window->pushUndo(false);
        window->undoStack()->push(
            new WindowEdit_Command(window, QStringLiteral("Add Item"), before, window->toXml()));
    } else {
        ElevationView::recordAddition(window, pane, type, detail, scenePos);
    }
    return pane;
}

bool Glass::acceptsDropAt(Window *window, const QString &palette, QPointF p)
{
    if (!window)
        return false;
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
    for (const auto &link : links) {
        if (link.second)
            writer->writeTextElement(QString::fromLatin1(link.first),
                                     xmlSafeText(link.second->objectName()));
    }
    FrameItem::dumpData(writer);
}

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
    const bool result = FrameItem::processXML(element);
    qreal x = 0;
    qreal y = 0;
    qreal h = 0;
    qreal w = 0;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("detail")) {
            setDetail(child.text());
        } else if (tag == QLatin1String("Position")) {
            x = child.attribute(QStringLiteral("X")).toDouble();
            y = child.attribute(QStringLiteral("Y")).toDouble();
            h = child.attribute(QStringLiteral("H")).toDouble();
            w = child.attribute(QStringLiteral("W")).toDouble();
        }
    }
    setPos(x, y);
    setRect(QRectF(0, 0, w, h));
    return result;
}

bool Glass::postProcessXML()
{
    const auto name = [this](const char *tag) {
        return m_element.firstChildElement(QString::fromLatin1(tag)).text();
    };
    const QString left = name("Left");
    const QString right = name("Right");
    const QString top = name("Top");
    const QString bottom = name("Bottom");
    if (!window() || left.isEmpty())
        return true;
    // The names only check that the neighbours still exist; connect() finds them by place.
    for (const QString &n : {left, bottom, top, right}) {
        if (!n.isEmpty() && !window()->topItemNamed(n))
            return true;
    }
    connect();
    // Placed before its neighbours were known, it may have marked them as overlapping.
    markCollisions();
    return true;
}

// --- DXF -------------------------------------------------------------------------------------

void Glass::writeDxf(DXF_Section *section)
{
    auto *outline = new DXF_Item(section);
    outline->rectangle(left(), -bottom(), right(), -top());
    const QString text = caption();
    if (text.isEmpty())
        return;
    auto *item = new DXF_Item(section);
    item->text(left() + (right() - left()) / 2, -(top() + (bottom() - top()) / 2), text,
               0.75 * (right() - left()) / text.size());
}

// --- parts viewer ----------------------------------------------------------------------------

void Glass::showParts()
{
    Window *w = window();
    if (!w)
        return;
    // What the display writes to parts must not reach a run of the reports wizard.
    const PartsSavepoint keepParts;
    if (!w->partsView())
        w->setPartsView(new PartsView(nullptr));
    PartsView *view = w->partsView();
    view->show();
    view->setMetric(w->isMetric());

    clearParts();
    calcAssemblyParts(QString());
    insertMainSetParts();
    view->loadParts(view->mainParts());
    clearParts();

    const std::pair<FrameItem *, QString> sides[] = {
        {m_bottomItem, down}, {m_topItem, up}, {m_leftItem, leftWord}, {m_rightItem, rightWord}};
    QTableWidget *const tables[] = {view->downParts(), view->upParts(), view->leftParts(),
                                    view->rightParts()};
    for (int i = 0; i < 4; ++i) {
        if (sides[i].first) {
            insertConnectionParts(sides[i].second, sides[i].first);
            view->loadParts(tables[i]);
        } else {
            // The viewer is the window's: the last item's rows would stand there otherwise.
            clearTable(tables[i]);
        }
        clearParts();
    }
    view->setVisible(true);
}

// --- part calculation ------------------------------------------------------------------------

QStringList Glass::calcParts()
{
    calcAssemblyParts(QString());
    insertMainSetParts();
    const std::pair<FrameItem *, QString> sides[] = {
        {m_bottomItem, down}, {m_topItem, up}, {m_leftItem, leftWord}, {m_rightItem, rightWord}};
    for (const auto &side : sides) {
        if (side.first)
            insertConnectionParts(side.second, side.first);
    }
    return QStringList();
}

void Glass::insertMainSetParts()
{
    const QString mainSet = ItemFactory::mainAssemblySet(this);
    insertSetCountParts(anyDirection, this, mainSet);
    ItemFactory::insertSetCountPerFootParts(this, anyDirection, mainSet);
}

void Glass::insertConnectionParts(const QString &direction, FrameItem *neighbour)
{
    int reference = 0;
    const QString set = connectionSet(neighbour, direction, &reference);
    if (set.isEmpty()) {
        ItemFactory::insertAbsoluteParts(this, direction, neighbour);
        insertOffsetParts(direction, neighbour);
        insertCountParts(direction, neighbour);
        ItemFactory::insertCountPerFootParts(this, direction, neighbour);
    } else {
        ItemFactory::insertSetCountPerFootParts(this, direction, set);
        insertSetCountParts(direction, neighbour, set);
        insertDloOffsetParts(direction, neighbour, set);
    }
}

QString Glass::joiningComponent(const FrameItem *neighbour) const
{
    if (neighbour == this)
        return QStringLiteral("Main Part");
    return neighbour ? neighbour->componentType() : QString();
}

QString Glass::effectivePartsDetail()
{
    const QString name = partsDetail();
    return name.isEmpty() ? m_detail : name;
}

// --- sized rows ------------------------------------------------------------------------------

void Glass::calcAssemblyParts(const QString &)
{
    Window *w = window();
    if (!w)
        return;
    const QString extension = sizedNameExtension();

    static const QString where =
        QStringLiteral("from assemblyconnections where series = ? and partType = ? and detail = ? "
                       "and joinPartType = 'Main Part' and direction = 'Any Direction' "
                       "and assemblySet is not null");
    const QVariantList keys{w->series(), componentType(), m_detail};
    const QString countSql = QStringLiteral("select count(*) ") + where;
    QSqlQuery count(materialDatabase());
    if (!run(count, countSql, keys) || !count.next()) {
        qCDebug(lcParts) << countSql;
        Messages::warning(nullptr, QStringLiteral("Database Error"),
                          QStringLiteral("Unable to get parts for Glass"));
        return;
    }
    if (count.value(0).toInt() != 1) {
        Messages::warning(nullptr, QStringLiteral("COMPONENTS MISMATCH"),
                          QStringLiteral("More than one assembly set matches"));
        return;
    }
    const QString setSql = QStringLiteral("select assemblySet ") + where;
    QSqlQuery set(materialDatabase());
    if (!run(set, setSql, keys) || !set.next()) {
        qCDebug(lcParts) << setSql;
        Messages::warning(nullptr, QStringLiteral("Database Error"),
                          QStringLiteral("Unable to get parts for Glass"));
        return;
    }
    static const QString memberSql = QStringLiteral(
        "select s.partnum, s.supplier, p.catagory, p.description from assemblyset s "
        "join products p on s.supplier = p.supplier and s.partnum = p.partnum "
        "where s.refid = ?");
    QSqlQuery members(materialDatabase());
    if (!run(members, memberSql, {w->supplier() + QLatin1Char('|') + set.value(0).toString()})) {
        Messages::warning(nullptr, QStringLiteral("ERROR"), memberSql);
        return;
    }
    writeSizedRows(members, extension);
}

void Glass::calcGlassParts(const QString &)
{
    Window *w = window();
    if (!w)
        return;
    const QString extension = sizedNameExtension();
    static const QString sql =
        QStringLiteral("select a.partnum, a.supplier, p.catagory, p.description from assembly a "
                       "join products p on a.partnum = p.partnum and a.supplier = p.supplier "
                       "where p.invisible = '0' and a.series_name = ? and a.component = ? "
                       "and a.joining_component = 'Main Part' and a.direction = 'Any Direction' "
                       "and a.joining_detail = '' and a.type = 'Length' and a.detail = ?");
    QSqlQuery parts(materialDatabase());
    if (!run(parts, sql, {w->series(), componentType(), m_detail})) {
        qCDebug(lcParts) << sql;
        Messages::warning(nullptr, QStringLiteral("Database Error"),
                          QStringLiteral("Unable to get parts for Glass"));
        return;
    }
    writeSizedRows(parts, extension);
}

QString Glass::sizedNameExtension() const
{
    QString extension;
    for (FrameItem *n :
         {m_topItem.data(), m_bottomItem.data(), m_rightItem.data(), m_leftItem.data()}) {
        if (n)
            extension += nameExtension(n);
    }
    return extension;
}

Glass::SizingOffsets Glass::sizingOffsets(const QString &partnum)
{
    SizingOffsets offsets;
    if (m_topItem)
        offsets.top = getOffset(m_topItem, up, partnum);
    if (m_bottomItem)
        offsets.bottom = getOffset(m_bottomItem, down, partnum);
    if (m_leftItem)
        offsets.left = getOffset(m_leftItem, leftWord, partnum);
    if (m_rightItem)
        offsets.right = getOffset(m_rightItem, rightWord, partnum);
    return offsets;
}

void Glass::writeSizedRows(QSqlQuery &members, const QString &extension)
{
    Window *w = window();
    static const QString insert = QStringLiteral(
        "insert into parts (section_name, partnum, jobID, windowID, length, count, width, "
        "supplier, category, description) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    while (members.next()) {
        const QString partnum = members.value(0).toString();
        QString name = m_label.isEmpty() ? partnum : m_label;
        if (!extension.isEmpty())
            name += QLatin1Char(':') + extension;
        const SizingOffsets offsets = sizingOffsets(partnum);
        double length = this->length() + offsets.top + offsets.bottom;
        double width = this->width() + offsets.left + offsets.right;
        if (w->isMetric()) {
            // 914.4 + 0.3 + 0.3 is 914.9999999999999 in doubles: not a millimetre less.
            length = std::trunc(length + 1e-6);
            width = std::trunc(width + 1e-6);
        }
        QSqlQuery q(materialDatabase());
        if (!run(q, insert,
                 {objectName(), name, w->jobId(), w->windowID(), fourDecimals(length), w->count(),
                  fourDecimals(width), members.value(1).toString(), members.value(2).toString(),
                  members.value(3).toString()})) {
            qCDebug(lcParts) << insert;
            Messages::warning(nullptr, QStringLiteral("Database Error"),
                              QStringLiteral("Unable to insert into parts table"));
            return;
        }
    }
}

// --- sizing and parts detail -----------------------------------------------------------------

double Glass::getOffset(FrameItem *neighbour, const QString &direction, const QString &partnum)
{
    Window *w = window();
    if (!w)
        return 0;
    const QString detail = effectivePartsDetail();
    if (componentType() == QLatin1String("Glass")) {
        double value = 0;
        if (partnum.contains(QLatin1String("back"), Qt::CaseInsensitive)) {
            const auto own = parameters().constFind(QStringLiteral("BackpanOffset"));
            if (own != parameters().constEnd() && isNumber(*own, &value))
                return value;
        } else if (neighbour) {
            const QMap<QString, QVariant> &p = neighbour->parameters();
            const bool vertical = direction == up || direction == down;
            const bool horizontal = direction == leftWord || direction == rightWord;
            QString name;
            if (p.contains(QStringLiteral("GlassVOffset")) && vertical)
                name = QStringLiteral("GlassVOffset");
            else if (p.contains(QStringLiteral("GlassHOffset")) && horizontal)
                name = QStringLiteral("GlassHOffset");
            else if (p.contains(QStringLiteral("GlassOffset")))
                name = QStringLiteral("GlassOffset");
            // A parameter that applies but is 0 or no number leaves it to the sizing table.
            if (!name.isEmpty() && isNumber(p.value(name), &value) && value != 0)
                return value;
        }
    }
    static const QString sql = QStringLiteral(
        "select partnum, offset from sizing where series_name = ? and component = ? "
        "and (joining_component = ? or joining_component = 'Any') "
        "and (joining_detail = ? or joining_detail = 'Any') "
        "and (direction = ? or direction = 'Any Direction') "
        "and (detail = ? or detail = 'Any') and (partnum = ? or partnum = 'Any') "
        "order by detail desc, joining_component desc, joining_detail desc, direction desc, "
        "partnum desc");
    QSqlQuery q(materialDatabase());
    if (!run(q, sql,
             {w->series(), componentType(), neighbour ? neighbour->componentType() : QString(),
              neighbour ? neighbour->detail() : QString(), direction, detail, partnum}) ||
        !q.next())
        return 0;
    return q.value(1).toDouble();
}

QString Glass::partsDetail()
{
    QList<FrameItem *> candidates = connectedItems();
    for (FrameItem *n :
         {m_leftItem.data(), m_rightItem.data(), m_topItem.data(), m_bottomItem.data()}) {
        if (n)
            candidates.append(n);
    }
    const QString any = QStringLiteral("Any");
    for (FrameItem *candidate : candidates) {
        const QString direction = directionTo(candidate);
        const FrameItem *adjacent = candidate->findConnected(direction, this);
        const QString adjacentComponent = adjacent ? adjacent->componentType() : QString();
        const QString adjacentDetail = adjacent ? adjacent->detail() : QString();
        const struct
        {
            QString detail;
            QString adjacentDetail;
        } tries[] = {{detail(), adjacentDetail}, {detail(), any}, {any, any}};
        for (const auto &attempt : tries) {
            bool failed = false;
            const QString name =
                exceptionLookup(attempt.detail, candidate->componentType(), candidate->detail(),
                                direction, adjacentComponent, attempt.adjacentDetail, &failed);
            if (failed) {
                // Without a usable exceptions table every pane would be detail "Error".
                qCDebug(lcParts) << "exceptions lookup failed; no parts detail";
                return QString();
            }
            if (!name.isEmpty())
                return name;
        }
    }
    return QString();
}

QString Glass::exceptionName(const QString &detail, const QString &joiningComponent,
                             const QString &joiningDetail, const QString &direction,
                             const QString &adjacentComponent, const QString &adjacentDetail) const
{
    bool failed = false;
    const QString name = exceptionLookup(detail, joiningComponent, joiningDetail, direction,
                                         adjacentComponent, adjacentDetail, &failed);
    return failed ? QStringLiteral("Error") : name;
}

QString Glass::exceptionLookup(const QString &detail, const QString &joiningComponent,
                               const QString &joiningDetail, const QString &direction,
                               const QString &adjacentComponent, const QString &adjacentDetail,
                               bool *failed) const
{
    static const QString sql =
        QStringLiteral("select newname from exceptions where component = ? and detail = ? "
                       "and joiningcomponent = ? and joiningdetail = ? and direction = ? "
                       "and adjacentcomponent = ? and adjacentdetail = ?");
    QSqlQuery q(materialDatabase());
    if (!run(q, sql,
             {componentType(), detail, joiningComponent, joiningDetail, direction,
              adjacentComponent, adjacentDetail})) {
        qCDebug(lcParts) << q.lastError().text();
        *failed = true;
        return QString();
    }
    *failed = false;
    return q.next() ? q.value(0).toString() : QString();
}

QString Glass::nameExtension(FrameItem *neighbour) const
{
    Window *w = window();
    if (!w || !neighbour)
        return QString();
    QString prefix;
    if (neighbour == m_topItem)
        prefix = QStringLiteral("U-");
    if (neighbour == m_bottomItem)
        prefix = QStringLiteral("D-");
    if (neighbour == m_leftItem)
        prefix = QStringLiteral("L-");
    if (neighbour == m_rightItem)
        prefix = QStringLiteral("R-");
    static const QString sql = QStringLiteral(
        "select name_extenstion from nameextensions where series_name = ? "
        "and (joining_component = ? or joining_component = 'Any') "
        "and (joining_detail = ? or joining_detail = 'Any') "
        "and (detail = ? or detail = 'Any') and (component = ? or component = 'Any') "
        "order by series_name asc, detail desc, component desc, joining_component desc, "
        "joining_detail desc");
    QSqlQuery q(materialDatabase());
    if (!run(q, sql,
             {w->series(), neighbour->componentType(), neighbour->detail(), detail(),
              componentType()}) ||
        !q.next())
        return QString();
    return prefix + q.value(0).toString();
}

// --- inserters -------------------------------------------------------------------------------

bool Glass::offsetPartsQuery(QSqlQuery &query, const QString &series, const QString &component,
                             const QString &joiningComponent, const QString &direction,
                             const QString &detail, const QString &joiningDetail)
{
    static const QString sql = QStringLiteral(
        "select a.partnum, a.offset, a.supplier, p.catagory, p.description from assembly a "
        "join products p on a.partnum = p.partnum and a.supplier = p.supplier "
        "where p.invisible = '0' and a.series_name = ? and a.component = ? "
        "and a.joining_component = ? and a.detail = ? and a.joining_detail = ? "
        "and (a.direction = ? or a.direction = 'Any Direction') and a.type = 'Length'");
    if (!run(query, sql,
             {series, component, joiningComponent, detail, joiningDetail, direction}) ||
        !query.next())
        return false;
    query.seek(QSql::BeforeFirstRow);
    return true;
}

void Glass::insertCountParts(const QString &direction, FrameItem *neighbour)
{
    Window *w = window();
    if (!w || !neighbour)
        return;
    // Every infill counts its parts as 'Glass', as the catalogues are written.
    static const QString sql = QStringLiteral(
        "select a.partnum, a.count, a.supplier, p.catagory, p.description from assembly a "
        "join products p on a.partnum = p.partnum and a.supplier = p.supplier "
        "where a.series_name = ? and a.component = 'Glass' and a.joining_component = ? "
        "and (a.direction = ? or a.direction = 'Any Direction') and a.type = 'Count' "
        "and a.detail = ? and a.joining_detail = ?");
    QSqlQuery q(materialDatabase());
    const auto lookup = [&](const QString &joiningDetail) {
        if (run(q, sql,
                {w->series(), joiningComponent(neighbour), direction, m_detail, joiningDetail}))
            return true;
        qCDebug(lcParts) << sql;
        Messages::warning(nullptr, QStringLiteral("Database Error:"), q.lastError().text());
        return false;
    };
    if (!lookup(neighbour->detail()))
        return;
    if (!q.next()) {
        if (!lookup(QString()) || !q.next())
            return;
    }
    do {
        PartRow row = PartRow::forItem(this);
        row.partnum = q.value(0).toString();
        // A whole number: what the catalogue holds, truncated.
        row.count = std::trunc(q.value(1).toDouble()) * w->count();
        row.supplier = q.value(2).toString();
        row.category = q.value(3).toString();
        row.description = q.value(4).toString();
        QString statement;
        QString error;
        if (!insertPartRow(row, 1, &statement, &error)) {
            qCDebug(lcParts) << statement;
            Messages::warning(nullptr, QStringLiteral("Database Error"), error);
            return;
        }
    } while (q.next());
}

void Glass::insertOffsetParts(const QString &direction, FrameItem *neighbour)
{
    Window *w = window();
    if (!w || !neighbour)
        return;
    const QString partsDetail = effectivePartsDetail();
    const QString joining = joiningComponent(neighbour);
    const QString neighbourDetail = neighbour->detail();
    QList<std::pair<QString, QString>> pairs{{partsDetail, neighbourDetail}};
    if (partsDetail != m_detail)
        pairs.append({m_detail, neighbourDetail});
    pairs.append({partsDetail, QString()});
    if (partsDetail != m_detail)
        pairs.append({m_detail, QString()});
    QSqlQuery q(materialDatabase());
    bool found = false;
    for (const auto &pair : pairs) {
        if (offsetPartsQuery(q, w->series(), componentType(), joining, direction, pair.first,
                             pair.second)) {
            found = true;
            break;
        }
    }
    if (!found)
        return;
    const bool along = direction == leftWord || direction == rightWord;
    while (q.next()) {
        const double offset = q.value(1).toDouble();
        PartRow row = PartRow::forItem(this);
        row.partnum = q.value(0).toString();
        row.length = roundedSize((along ? length() : width()) + offset, w->isMetric());
        row.count = 1;
        row.supplier = q.value(2).toString();
        row.category = q.value(3).toString();
        row.description = q.value(4).toString();
        QString statement;
        QString error;
        if (!insertPartRow(row, w->count(), &statement, &error)) {
            qCDebug(lcParts) << statement;
            Messages::warning(nullptr, QStringLiteral("Database Error"),
                              QStringLiteral("Unable to insert into parts table"));
            return;
        }
    }
}

QStringList Glass::connectedLengthParts(FrameItem *neighbour, const QString &assemblySet)
{
    Window *w = window();
    if (!w)
        return QStringList();
    static const QString sql =
        QStringLiteral("select partnum, value, supplier from assemblyset where refid = ? "
                       "and calctype = 'Connected/Length'");
    QSqlQuery q(materialDatabase());
    if (!run(q, sql, {w->supplier() + QLatin1Char('|') + assemblySet})) {
        qCDebug(lcParts) << sql;
        Messages::warning(nullptr, QStringLiteral("Database Error:"),
                          QStringLiteral("Error getting informating for parts"));
        return QStringList();
    }
    const bool across = qgraphicsitem_cast<const HMullion *>(neighbour) != nullptr;
    QStringList triples;
    while (q.next()) {
        const double length = (across ? width() : this->length()) - q.value(1).toDouble();
        triples << q.value(0).toString() << formatGeneral(length) << q.value(2).toString();
    }
    return triples;
}

void Glass::insertDloOffsetParts(const QString &direction, FrameItem *neighbour,
                                 const QString &assemblySet)
{
    Window *w = window();
    if (!w || !neighbour)
        return;
    const QStringList shortening = connectedLengthParts(neighbour, assemblySet);
    QSqlQuery q(materialDatabase());
    if (run(q, setProductSelect(QStringLiteral("Offset from DLO")),
            {w->supplier() + QLatin1Char('|') + assemblySet})) {
        const bool along = direction == leftWord || direction == rightWord;
        while (q.next()) {
            PartRow row = PartRow::forItem(this);
            row.partnum = q.value(0).toString();
            row.length =
                roundedSize((along ? length() : width()) + q.value(1).toDouble(), w->isMetric());
            row.count = 1;
            row.supplier = q.value(2).toString();
            row.category = q.value(3).toString();
            row.description = q.value(4).toString();
            QString statement;
            QString error;
            if (!insertPartRow(row, w->count(), &statement, &error)) {
                qCDebug(lcParts) << statement;
                Messages::warning(nullptr, QStringLiteral("Database Error"),
                                  QStringLiteral("Unable to insert into parts table"));
                return;
            }
        }
    }
    // The neighbour's rows of those parts are shorter by what the pane covers of them; only
    // rows it has already written are there to change.
    static const QString update =
        QStringLiteral("update parts set length = length - ? where jobID = ? and windowID = ? "
                       "and section_name = ? and partnum = ?");
    if (shortening.size() >= 3) {
        // Without an index every shortening scans the whole table.
        QSqlQuery(materialDatabase())
            .exec(QStringLiteral("create index if not exists parts_by_section "
                                 "on parts (section_name, partnum)"));
    }
    for (int i = 0; i + 2 < shortening.size(); i += 3) {
        QSqlQuery u(materialDatabase());
        if (!run(u, update,
                 {shortening.at(i + 1).toDouble(), w->jobId(), w->windowID(),
                  neighbour->objectName(), shortening.at(i)}))
            qCDebug(lcParts) << u.lastError().text();
    }
}
