#include "members/Mullion.h"

#include "app/Dialogs.h"
#include "app/Messages.h"
#include "dxf/DXF_Item.h"
#include "members/GridLine.h"
#include "members/MullionMeasurements.h"
#include "members/ReferencePointGUI.h"
#include "scene/ItemFactory.h"
#include "scene/Logging.h"
#include "scene/Material.h"
#include "scene/NumberFormat.h"
#include "scene/PartsTable.h"
#include "scene/PartsView.h"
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
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

QString typeCode(const QString &componentType)
{
    if (componentType == QLatin1String("VMullion"))
        return QStringLiteral("VM");
    if (componentType == QLatin1String("Jamb"))
        return QStringLiteral("J");
    if (componentType == QLatin1String("Head"))
        return QStringLiteral("HH");
    if (componentType == QLatin1String("Sill"))
        return QStringLiteral("HS");
    if (componentType == QLatin1String("HMullion"))
        return QStringLiteral("HM");
    return QString();
}

// A length as it enters the catalogue statements: six significant digits, read back.
double sixDigits(double value)
{
    return formatGeneral(value).toDouble();
}

} // namespace

Mullion::Mullion(QGraphicsItem *parent, Window *window)
    : FrameItem(parent, window)
{
    setFlag(ItemIsMovable);
    setAcceptDrops(true);
}

Mullion::~Mullion()
{
    m_destroying = true;
    for (const QPointer<GridLine> &line : std::as_const(m_gridLines)) {
        if (line)
            line->forgetMullion(this);
    }
    m_gridLines.clear();
    Window *w = window();
    if (w && !w->isTearingDown()) {
        w->removeFrameMember(this);
        w->setFrameRect(nullptr);
        if (w->redItem() == this)
            w->MainSelect(nullptr);
    }
    setEnd(&m_lowerEnd, nullptr);
    setEnd(&m_upperEnd, nullptr);
}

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
    return line && gridLines().contains(const_cast<GridLine *>(line));
}

void Mullion::forgetGridLine(GridLine *line)
{
    m_gridLines.removeIf([line](const QPointer<GridLine> &l) { return !l || l == line; });
    QGraphicsItem::update();
}

// --- ends and links --------------------------------------------------------------------------

void Mullion::setLowerEnd(FrameItem *item)
{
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
    if (!isLinkedTo(line))
        m_gridLines.append(line);
    findCutSizes();
    QGraphicsItem::update();
}

void Mullion::removeGridLine(GridLine *line)
{
    if (line)
        line->removeFrameItem(this);
    m_gridLines.removeIf([line](const QPointer<GridLine> &l) { return !l || l == line; });
    findCutSizes();
    QGraphicsItem::update();
}

void Mullion::gridConnect()
{
    if (m_menuGridLine)
        m_menuGridLine->addFrameItem(this);
}

void Mullion::gridDisconnect()
{
    if (m_menuGridLine)
        m_menuGridLine->removeFrameItem(this);
}

void Mullion::createMeasurement()
{
    MullionMeasurements::create(this);
}

void Mullion::setReferencePoint()
{
    ReferencePointGUI dialog;
    if (Dialogs::exec(&dialog) != QDialog::Accepted)
        return;
    m_gridPoints.append({dialog.referencePoint(), dialog.xOffset(), dialog.yOffset()});
}

void Mullion::showParts()
{
    Window *w = window();
    if (!w)
        return;
    PartsView *viewer = w->partsView();
    if (!viewer) {
        viewer = new PartsView;
        w->setPartsView(viewer);
    }
    viewer->setMetric(w->isMetric());
    viewer->show();
    const auto clear = [] {
        QSqlQuery(materialDatabase()).exec(QStringLiteral("delete from parts"));
    };
    clear();

    // Both connection sets before the main part, as the part calculation has them.
    const QString mainSet = ItemFactory::mainAssemblySet(this);
    if (m_upperEnd) {
        int reference = 0;
        m_upperConnectionSet = connectionSet(m_upperEnd, upperDirection(), &reference);
    }
    if (m_lowerEnd) {
        int reference = 0;
        m_lowerConnectionSet = connectionSet(m_lowerEnd, lowerDirection(), &reference);
    }
    const QString any = QStringLiteral("Any Direction");
    insertSetCountParts(any, this, mainSet);
    ItemFactory::insertSetCountPerFootParts(this, any, mainSet);
    insertSetLengthParts(any, this, mainSet);
    viewer->loadParts(viewer->mainParts());
    clear();

    const bool horizontal = isHorizontal();
    insertEndParts(upperDirection(), m_upperEnd, m_upperConnectionSet);
    viewer->loadParts(horizontal ? viewer->rightParts() : viewer->downParts());
    clear();
    insertEndParts(lowerDirection(), m_lowerEnd, m_lowerConnectionSet);
    viewer->loadParts(horizontal ? viewer->leftParts() : viewer->upParts());
    clear();
    viewer->loadParts(horizontal ? viewer->upParts() : viewer->leftParts());
    viewer->loadParts(horizontal ? viewer->downParts() : viewer->rightParts());
    viewer->setVisible(true);
}

// --- detail ----------------------------------------------------------------------------------

void Mullion::setDetail(const QString &detail)
{
    m_detail = detail;
    Window *w = window();
    // While the window rebuilds itself, members of one detail share the catalogue's answers.
    const QString key = QStringLiteral("Mullion|%1|%2").arg(componentType(), detail);
    if (w && w->reloading()) {
        const QVariantList answer = w->reloadAnswers().value(key).toList();
        if (answer.size() == 3) {
            setWidth(answer.at(0).toDouble());
            m_maxStockLength = answer.at(1).toDouble();
            setToolTip(detail);
            const QVariantList parameters = answer.at(2).toList();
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
    const QMap<QString, QVariant> before = m_parameters;
    m_parameters.clear();
    loadDefaultParameters();
    QVariantList parameters;
    for (auto it = m_parameters.cbegin(); it != m_parameters.cend(); ++it)
        parameters << it.key() << it.value();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!m_parameters.contains(it.key()))
            m_parameters.insert(it.key(), it.value());
    }
    if (w && w->reloading())
        w->reloadAnswers().insert(key, QVariantList{width, maxSize, parameters});
}

void Mullion::changePart(const QString &detail)
{
    setDetail(detail);
    itemChange(ItemPositionChange, pos());
}

double Mullion::assemblyWidth(Window *window, const QString &partType, const QString &detail)
{
    if (!window)
        return 50;
    QSqlQuery q(materialDatabase());
    q.prepare(QStringLiteral(
        "select sum(p.width) from products p, assemblyset s, assemblyconnections c "
        "where s.supplier = p.supplier and s.partnum = p.partnum and c.supplier = ? "
        "and c.series = ? and c.partType = ? and c.joinPartType = 'Main Part' "
        "and c.detail = ? and s.refid = ? || '|' || c.assemblySet"));
    q.addBindValue(sqlText(window->supplier()));
    q.addBindValue(sqlText(window->series()));
    q.addBindValue(sqlText(partType));
    q.addBindValue(sqlText(detail));
    q.addBindValue(sqlText(window->supplier()));
    if (!q.exec() || !q.next())
        return 50;
    return q.value(0).isNull() ? 0 : q.value(0).toDouble();
}

double Mullion::maxStockSize()
{
    m_maxStockLength = 0;
    Window *w = window();
    if (!w)
        return 0;
    QSqlQuery q(materialDatabase());
    q.prepare(QStringLiteral(
        "select min(p.stocksize) from products p where exists (select 1 from assemblyset s "
        "join assemblyconnections c on s.refid = c.supplier || '|' || c.assemblySet "
        "where c.series = ? and c.partType = ? and c.joinPartType = 'Main Part' "
        "and s.calctype = 'Offset from DLO' and c.detail = ? and c.supplier = ? "
        "and s.partnum = p.partnum and s.supplier = p.supplier)"));
    q.addBindValue(sqlText(w->series()));
    q.addBindValue(sqlText(componentType()));
    q.addBindValue(sqlText(m_detail));
    q.addBindValue(sqlText(w->supplier()));
    if (!q.exec()) {
        qCDebug(lcParts) << q.lastError().text();
        return 0;
    }
    if (q.next())
        m_maxStockLength = q.value(0).toDouble();
    return m_maxStockLength;
}

void Mullion::loadDefaultParameters()
{
    Window *w = window();
    QSqlQuery q(materialDatabase());
    q.prepare(QStringLiteral("select Attribute, DefaultValue from partAttributes "
                             "where PartType = ? or PartType = 'Mullion' order by rowid"));
    q.addBindValue(sqlText(componentType()));
    if (q.exec()) {
        while (q.next()) {
            qCDebug(lcScene) << q.value(0).toString() << q.value(1).toString();
            m_parameters.insert(q.value(0).toString(), q.value(1).toString());
        }
    }
    if (!w)
        return;
    QSqlQuery d(materialDatabase());
    d.prepare(QStringLiteral("select Attribute, value from detailAttributes where seriesName = ? "
                             "and detailName = ? and supplier = ? order by rowid"));
    d.addBindValue(sqlText(w->series()));
    d.addBindValue(sqlText(m_detail));
    d.addBindValue(sqlText(w->supplier()));
    if (d.exec()) {
        while (d.next()) {
            qCDebug(lcScene) << d.value(0).toString() << d.value(1).toString();
            m_parameters.insert(d.value(0).toString(), d.value(1).toString());
        }
    }
}

QBrush Mullion::brushForDetail(const QString &detail)
{
    QSqlQuery q(materialDatabase());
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

// --- part calculation ------------------------------------------------------------------------

QStringList Mullion::calcParts()
{
    Window *w = window();
    if (!w)
        return QStringList();
    const QString upper = upperDirection();
    const QString lower = lowerDirection();
    const QString mainSet = ItemFactory::mainAssemblySet(this);
    if (m_upperEnd) {
        int reference = 0;
        m_upperConnectionSet = connectionSet(m_upperEnd, upper, &reference);
    }
    if (m_lowerEnd) {
        int reference = 0;
        m_lowerConnectionSet = connectionSet(m_lowerEnd, lower, &reference);
    }
    const QString any = QStringLiteral("Any Direction");
    insertSetCountParts(any, this, mainSet);
    ItemFactory::insertSetCountPerFootParts(this, any, mainSet);
    insertSetLengthParts(any, this, mainSet);
    insertJointPrep();
    insertAnchorPrep();
    insertEndParts(upper, m_upperEnd, m_upperConnectionSet);
    insertEndParts(lower, m_lowerEnd, m_lowerConnectionSet);
    return QStringList();
}

void Mullion::insertEndParts(const QString &direction, FrameItem *end, const QString &set)
{
    if (!end)
        return;
    if (set.isEmpty()) {
        ItemFactory::insertAbsoluteParts(this, direction, end);
        insertLengthParts(direction, end);
        insertCountParts(direction, end);
        ItemFactory::insertCountPerFootParts(this, direction, end);
    } else {
        ItemFactory::insertSetCountPerFootParts(this, direction, set);
        insertSetCountParts(direction, end, set);
        insertSetLengthParts(direction, end, set);
    }
}

void Mullion::insertLengthParts(const QString &direction, FrameItem *other)
{
    Window *w = window();
    if (!w || !other)
        return;
    // Only this end's joint: the other end's detail would bring that joint's parts here.
    static const QString select = QStringLiteral(
        "select p.partnum, sum(a.offset), a.supplier, p.catagory, p.description "
        "from assembly a join products p on a.supplier = p.supplier and a.partnum = p.partnum "
        "where a.series_name = ? and a.component = ? and p.invisible = '0' "
        "and a.joining_component = ? and (a.joining_detail = ? or a.joining_detail = '') "
        "and (a.direction = ? or a.direction = 'Any Direction') and a.type = 'Length' "
        "and a.detail = ? group by p.partnum");
    const QList<QVariant> bindings{w->series(),     componentType(), other->componentType(),
                                   other->detail(), direction,       m_detail};
    insertCutLengthRows(select, bindings, other, true);
}

void Mullion::insertSetLengthParts(const QString &, FrameItem *other, const QString &assemblySet)
{
    Window *w = window();
    if (!w || !other || assemblySet.isEmpty())
        return;
    const QList<QVariant> bindings{w->supplier() + QLatin1Char('|') + assemblySet};
    insertCutLengthRows(setProductSelect(QStringLiteral("Offset from DLO")), bindings, other,
                        false);
}

void Mullion::insertCutLengthRows(const QString &select, const QList<QVariant> &bindings,
                                  FrameItem *other, bool logLengths)
{
    Window *w = window();
    findCutSizes();
    const bool mainPart = other == this;
    const QString code = typeCode(componentType());
    const bool vertical =
        componentType() == QLatin1String("VMullion") || componentType() == QLatin1String("Jamb");
    QString letters;
    if (m_lowerEnd)
        letters += vertical ? QStringLiteral("T") : QStringLiteral("L");
    if (m_upperEnd)
        letters += vertical ? QStringLiteral("B") : QStringLiteral("R");
    const QList<FrameItem *> connected = connectedItems();

    for (int i = 0; i < m_cutPieces.size(); ++i) {
        QString ends;
        if (mainPart) {
            if (i == m_cutPieces.size() - 1 && m_upperEnd)
                ends += nameExtension(m_upperEnd);
            if (i == 0 && m_lowerEnd)
                ends += nameExtension(m_lowerEnd);
        }
        const double raw = m_cutPieces.at(i).second - m_cutPieces.at(i).first;
        const double rounded = w->isMetric() ? std::floor(raw + 0.5)
                                             : std::floor(raw / 25.4 * 32 + 0.5) * 0.03125 * 25.4;
        if (logLengths)
            qCDebug(lcParts) << "TMP_LENGTH BEFORE: " << raw << "TMP_LENGTH AFTER: " << rounded;
        const QString extension = code + letters + QLatin1Char(' ') + ends;

        QSqlQuery q(materialDatabase());
        q.prepare(select);
        for (const QVariant &value : bindings)
            q.addBindValue(value.typeId() == QMetaType::QString
                               ? QVariant(sqlText(value.toString()))
                               : value);
        if (!q.exec()) {
            qCDebug(lcParts) << q.lastError().text();
            continue;
        }
        const double length = sixDigits(rounded);
        while (q.next()) {
            const QString partnum = q.value(0).toString();
            const double selected = q.value(1).toDouble() + length;
            double allowance = 0;
            for (FrameItem *item : connected)
                allowance += connectedLengthOffset(item, partnum);
            if (i == 0) {
                if (m_lowerEnd && !m_lowerConnectionSet.isEmpty())
                    allowance += mainPartLength(
                        w->supplier() + QLatin1Char('|') + m_lowerConnectionSet, partnum);
                if (m_upperEnd && !m_upperConnectionSet.isEmpty())
                    allowance += mainPartLength(
                        w->supplier() + QLatin1Char('|') + m_upperConnectionSet, partnum);
            }
            if (selected + allowance < 1)
                continue;
            PartRow row = PartRow::forItem(this);
            row.partnum = partnum;
            row.length = selected + allowance;
            row.count = 1;
            row.extension = extension;
            row.supplier = q.value(2).toString();
            row.category = q.value(3).toString();
            row.description = q.value(4).toString();
            QString statement;
            QString error;
            if (!insertPartRow(row, w->count(), &statement, &error)) {
                qCDebug(lcParts) << statement;
                Messages::warning(nullptr, QStringLiteral("Database Error:"), error);
                return;
            }
        }
    }
}

QString Mullion::nameExtension(FrameItem *other) const
{
    Window *w = window();
    if (!w || !other)
        return QString();
    const QString prefix = other == m_lowerEnd ? QStringLiteral("L-") : QStringLiteral("R-");
    const auto lookup = [&](const QString &detail, const QString &component, QString *value) {
        QSqlQuery q(materialDatabase());
        q.prepare(QStringLiteral(
            "select name_extenstion from nameextensions where series_name = ? "
            "and joining_component = ? and joining_detail = ? and detail = ? and component = ? "
            "limit 1"));
        q.addBindValue(sqlText(w->series()));
        q.addBindValue(sqlText(other->componentType()));
        q.addBindValue(sqlText(other->detail()));
        q.addBindValue(sqlText(detail));
        q.addBindValue(sqlText(component));
        if (!q.exec() || !q.next())
            return false;
        *value = q.value(0).toString();
        return true;
    };
    QString value;
    if (lookup(m_detail, componentType(), &value) ||
        lookup(QStringLiteral("Any"), QStringLiteral("Any"), &value))
        return prefix + value;
    return QString();
}

double Mullion::mainPartLength(const QString &refid, const QString &partnum) const
{
    QSqlQuery q(materialDatabase());
    q.prepare(QStringLiteral("select sum(value) from assemblyset where refid = ? and partnum = ? "
                             "and calctype = 'MainPart/Length'"));
    q.addBindValue(sqlText(refid));
    q.addBindValue(sqlText(partnum));
    if (!q.exec() || !q.next())
        return 0;
    return q.value(0).toDouble();
}

double Mullion::connectedLengthOffset(FrameItem *item, const QString &partnum) const
{
    Window *w = window();
    if (!w || !item)
        return 0;
    const QString direction = item->directionTo(this);
    const auto lookup = [&](bool withJoiningDetail, double *offset) {
        QString sql = QStringLiteral(
            "select offset from assembly where supplier = ? and series_name = ? "
            "and component = ? and detail = ? and joining_component = ? and partnum = ? "
            "and type = 'Connected/Length' and direction = ?");
        if (withJoiningDetail)
            sql += QStringLiteral(" and joining_detail = ?");
        sql += QStringLiteral(" limit 1");
        qCDebug(lcParts) << sql;
        QSqlQuery q(materialDatabase());
        q.prepare(sql);
        q.addBindValue(sqlText(w->supplier()));
        q.addBindValue(sqlText(w->series()));
        q.addBindValue(sqlText(item->componentType()));
        q.addBindValue(sqlText(item->detail()));
        q.addBindValue(sqlText(componentType()));
        q.addBindValue(sqlText(partnum));
        q.addBindValue(sqlText(direction));
        if (withJoiningDetail)
            q.addBindValue(sqlText(m_detail));
        if (!q.exec() || !q.next())
            return false;
        *offset = q.value(0).toDouble();
        return true;
    };
    double offset = 0;
    if (!lookup(true, &offset) && !lookup(false, &offset))
        return 0;
    if (item->inherits("Glass")) {
        const bool across = direction == QLatin1String("Up") || direction == QLatin1String("Down");
        return offset - (across ? item->width() : item->length());
    }
    return offset;
}

void Mullion::insertCountParts(const QString &direction, FrameItem *other)
{
    Window *w = window();
    if (!w || !other)
        return;
    static const QString sql = QStringLiteral(
        "select p.partnum, a.count, a.supplier, p.catagory, p.description "
        "from assembly a join products p on a.partnum = p.partnum and a.supplier = p.supplier "
        "where p.invisible = '0' and a.series_name = ? and a.component = ? "
        "and a.joining_component = ? and (a.direction = ? or a.direction = 'Any Direction') "
        "and a.type = 'Count' and a.detail = ? and a.joining_detail = ?");
    QSqlQuery q(materialDatabase());
    const auto run = [&](const QString &joiningDetail) {
        q.prepare(sql);
        q.addBindValue(sqlText(w->series()));
        q.addBindValue(sqlText(componentType()));
        q.addBindValue(sqlText(other->componentType()));
        q.addBindValue(sqlText(direction));
        q.addBindValue(sqlText(m_detail));
        q.addBindValue(sqlText(joiningDetail));
        if (q.exec())
            return true;
        qCDebug(lcParts) << sql;
        Messages::warning(nullptr, QStringLiteral("Database Error:"), q.lastError().text());
        return false;
    };
    if (!run(other->detail()))
        return;
    if (!q.next()) {
        if (!run(QString()) || !q.next())
            return;
    }
    do {
        PartRow row = PartRow::forItem(this);
        row.partnum = q.value(0).toString();
        // A whole number: what the catalogue holds, truncated (toInt would round 2.5 up).
        row.count = std::trunc(q.value(1).toDouble());
        row.supplier = q.value(2).toString();
        row.category = q.value(3).toString();
        row.description = q.value(4).toString();
        QString statement;
        QString error;
        if (!insertPartRow(row, w->count(), &statement, &error)) {
            qCDebug(lcParts) << statement;
            Messages::warning(nullptr, QStringLiteral("Database Error:"), error);
            return;
        }
    } while (q.next());
}

void Mullion::insertJointPrep()
{
    Window *w = window();
    if (!w)
        return;
    PartRow row = PartRow::forItem(this);
    row.partnum = QStringLiteral("joint");
    row.count = ((m_lowerEnd ? 1 : 0) + (m_upperEnd ? 1 : 0)) * w->count();
    row.extension = QString(QLatin1String(""));
    row.supplier = QString(QLatin1String(""));
    row.category = QStringLiteral("Joint");
    row.description = QStringLiteral("Joint Prep");
    QString statement;
    QString error;
    if (!insertPartRow(row, 1, &statement, &error))
        qCDebug(lcParts) << error;
}

void Mullion::insertAnchorPrep()
{
    Window *w = window();
    if (!w)
        return;
    int anchored = 0;
    for (GridLine *line : gridLines()) {
        if (line->isAnchor())
            ++anchored;
    }
    PartRow row = PartRow::forItem(this);
    row.partnum = QStringLiteral("anchor");
    row.count = anchored * w->count();
    row.extension = QString(QLatin1String(""));
    row.supplier = QString(QLatin1String(""));
    row.category = QStringLiteral("Anchor");
    row.description = QStringLiteral("Anchor Prep");
    QString statement;
    QString error;
    if (!insertPartRow(row, 1, &statement, &error))
        qCDebug(lcParts) << error;
}

// --- XML and DXF -----------------------------------------------------------------------------

FrameItem *Mullion::liveEnd(FrameItem *end)
{
    return end && !end->isScheduledForDeletion() ? end : nullptr;
}

QList<FrameItem *> Mullion::liveConnected() const
{
    // An item deleted in this turn is still listed until it is destroyed. By name: the list's
    // order is the order of joining, which a rebuild does not repeat, and nothing reads it.
    QList<FrameItem *> items = connectedItems();
    items.removeIf([](const FrameItem *item) { return item->isScheduledForDeletion(); });
    std::stable_sort(items.begin(), items.end(), [](const FrameItem *a, const FrameItem *b) {
        return a->objectName() < b->objectName();
    });
    return items;
}

QStringList Mullion::dumpData(QXmlStreamWriter *writer)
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
    FrameItem::dumpData(writer);
    return QStringList{QString()};
}

void Mullion::dumpDataDom(QDomElement &element)
{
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
    FrameItem::dumpDataDom(element);
}

bool Mullion::postProcessXML()
{
    const QDomElement type = m_element.firstChildElement(QStringLiteral("componentType"));
    if (!type.isNull())
        setComponentType(type.text());
    return true;
}

void Mullion::writeDxf(DXF_Section *section)
{
    auto *item = new DXF_Item(section);
    item->rectangle(left(), -bottom(), right(), -top());
}

// --- interaction -----------------------------------------------------------------------------

void Mullion::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    painter->fillRect(rect(), brushForDetail(m_detail));
    painter->restore();
}

void Mullion::findMenuGridLine(QPointF at)
{
    m_menuGridLine = nullptr;
    if (!scene())
        return;
    const QRectF square(at.x() - 50, at.y() - 50, 100, 100);
    for (QGraphicsItem *item : scene()->items(square, Qt::IntersectsItemShape)) {
        if (auto *line = dynamic_cast<GridLine *>(item)) {
            if (!line->isScheduledForDeletion())
                m_menuGridLine = line;
        }
    }
}

void Mullion::fillContextMenu(QMenu *menu)
{
    menu->addAction(QStringLiteral("Adjust Size"), this, &Mullion::setSize);
    QMenu *parts = menu->addMenu(QStringLiteral("Change Part Type"));
    for (const QString &detail : detailList()) {
        QAction *action = parts->addAction(detail);
        action->setCheckable(true);
        action->setChecked(detail == m_detail);
        QObject::connect(action, &QAction::triggered, this,
                         [this, detail] { changePart(detail); });
    }
    if (m_menuGridLine) {
        if (m_menuGridLine->isLinked(this))
            menu->addAction(QStringLiteral("Disconnect from Grid"), this,
                            &Mullion::gridDisconnect);
        else
            menu->addAction(QStringLiteral("Connect to Grid"), this, &Mullion::gridConnect);
    }
    QAction *locked =
        menu->addAction(QStringLiteral("Locked"), this, qOverload<>(&Mullion::setLock));
    locked->setCheckable(true);
    locked->setChecked(m_lock);
    FrameItem::fillContextMenu(menu);
}

void Mullion::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    findMenuGridLine(event->scenePos());
    FrameItem::contextMenuEvent(event);
}

void Mullion::dragMoveEvent(QGraphicsSceneDragDropEvent *event)
{
    qCDebug(lcScene) << "Drag Move";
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
    QPointF p = item->pos();
    const qreal step = item->window() ? item->window()->step() : 0.79375;
    switch (event->key()) {
    case Qt::Key_Left:
        p.rx() -= step;
        break;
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
    item->setPos(p);
    Q_EMIT item->ymoved();
    Q_EMIT item->xmoved();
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

QVariant Mullion::itemChange(GraphicsItemChange change, const QVariant &value)
{
    const QVariant result = FrameItem::itemChange(change, value);
    // After the move as well: on ItemPositionChange the old position still stands.
    if ((change == ItemPositionChange || change == ItemPositionHasChanged) && scene() &&
        window() && !m_destroying)
        window()->setFrameRect(this);
    if (change == ItemPositionHasChanged) {
        const bool x = std::exchange(m_movedX, false);
        const bool y = std::exchange(m_movedY, false);
        if (x)
            Q_EMIT xmoved();
        if (y)
            Q_EMIT ymoved();
    }
    return result;
}

// --- geometry shared by both members ---------------------------------------------------------

QList<Mullion *> Mullion::crossingConnected() const
{
    const char *crossing = isHorizontal() ? "VMullion" : "HMullion";
    QList<Mullion *> members;
    const QList<FrameItem *> connected = connectedItems();
    for (auto it = connected.crbegin(); it != connected.crend(); ++it) {
        if ((*it)->inherits(crossing))
            members.append(static_cast<Mullion *>(*it));
    }
    return members; // last connected first
}

qreal Mullion::dloStart() const
{
    bool any = false;
    qreal start = lengthStart();
    for (Mullion *m : crossingConnected()) {
        const qreal edge = isHorizontal() ? m->right() : m->bottom();
        if (!any || edge > start)
            start = edge;
        any = true;
    }
    return start;
}

qreal Mullion::dloEnd() const
{
    bool any = false;
    qreal end = lengthEnd();
    for (Mullion *m : crossingConnected()) {
        const qreal edge = isHorizontal() ? m->left() : m->top();
        if (!any || edge < end)
            end = edge;
        any = true;
    }
    return end;
}

qreal Mullion::moveLimitMin(bool *found) const
{
    bool any = false;
    qreal limit = 0;
    for (Mullion *r : crossingConnected()) {
        qreal candidate = 0;
        if (r->upperEnd() == this) {
            candidate = r->dloStart();
        } else if (r->lowerEnd() == this) {
            if (r->dloEnd() == r->lengthEnd())
                continue;
            candidate = r->dloStart() - (r->length() + width());
        } else {
            continue;
        }
        if (!any || candidate > limit)
            limit = candidate;
        any = true;
    }
    if (found)
        *found = any;
    return limit;
}

qreal Mullion::moveLimitMax(bool *found) const
{
    bool any = false;
    qreal limit = 0;
    for (Mullion *r : crossingConnected()) {
        qreal candidate = 0;
        if (r->lowerEnd() == this) {
            candidate = r->dloEnd();
        } else if (r->upperEnd() == this) {
            if (r->dloStart() == r->lengthStart())
                continue;
            candidate = r->dloEnd() + r->length() + width();
        } else {
            continue;
        }
        if (!any || candidate < limit)
            limit = candidate;
        any = true;
    }
    if (found)
        *found = any;
    return limit;
}

void Mullion::findCutSizes()
{
    m_cutPieces.clear();
    m_cutPieces.append(qMakePair(lengthStart(), lengthEnd()));
    // Lines in order along the member, so piece 0 is at the lower end whatever the link order.
    QList<GridLine *> cuts;
    for (GridLine *line : gridLines()) {
        if (line->isCut())
            cuts.append(line);
    }
    const bool horizontal = isHorizontal();
    const auto start = [horizontal](const FrameItem *i) {
        return horizontal ? i->left() : i->top();
    };
    const auto end = [horizontal](const FrameItem *i) {
        return horizontal ? i->right() : i->bottom();
    };
    std::stable_sort(cuts.begin(), cuts.end(),
                     [&](const GridLine *a, const GridLine *b) { return start(a) < start(b); });
    for (GridLine *line : cuts) {
        for (int i = 0; i < m_cutPieces.size(); ++i) {
            const auto piece = m_cutPieces.at(i);
            if (start(line) > piece.first && end(line) < piece.second) {
                m_cutPieces[i] = qMakePair(piece.first, start(line));
                m_cutPieces.append(qMakePair(end(line), piece.second));
                break;
            }
        }
    }
}

bool Mullion::markCollisions(const QRectF &proposed)
{
    for (const QPointer<FrameItem> &item : std::as_const(m_collisionSet)) {
        if (item && item->scene() == scene()) {
            item->setCollisions(false);
            item->QGraphicsItem::update();
        }
    }
    m_collisionSet.clear();
    setCollisions(false);
    if (!scene())
        return false;
    const QList<FrameItem *> connected = connectedItems();
    for (QGraphicsItem *item : scene()->items(proposed, Qt::IntersectsItemShape)) {
        if (item == this || item == m_lowerEnd.data() || item == m_upperEnd.data())
            continue;
        auto *frameItem = dynamic_cast<FrameItem *>(item);
        if (!frameItem || connected.contains(frameItem) || frameItem->isScheduledForDeletion())
            continue;
        if (item->data(0).toString() != QLatin1String("MVObject"))
            continue;
        frameItem->setCollisions(true);
        frameItem->QGraphicsItem::update();
        setCollisions(true);
        m_collisionSet.append(frameItem);
    }
    return collisions();
}

void Mullion::followEnd(FrameItem *end)
{
    if (!end)
        return;
    if (isHorizontal())
        QObject::connect(end, &FrameItem::xmoved, this, &Mullion::calcPos, Qt::UniqueConnection);
    else
        QObject::connect(end, &FrameItem::ymoved, this, &Mullion::calcPos, Qt::UniqueConnection);
}

void Mullion::readGridPoints(const QDomElement &element)
{
    if (element.tagName() == QLatin1String("GridPoint")) {
        const QStringList parts = element.text().split(QLatin1Char('+'));
        if (parts.size() == 3)
            m_gridPoints.append({parts.at(0), parts.at(1).toDouble(), parts.at(2).toDouble()});
        return;
    }
    for (QDomElement point = element.firstChildElement(QStringLiteral("GridPoint"));
         !point.isNull(); point = point.nextSiblingElement(QStringLiteral("GridPoint"))) {
        m_gridPoints.append(
            {point.firstChildElement(QStringLiteral("Type")).text(),
             point.firstChildElement(QStringLiteral("XOffset")).text().toDouble(),
             point.firstChildElement(QStringLiteral("YOffset")).text().toDouble()});
    }
}

void Mullion::relinkEnds()
{
    QString lowerName;
    QString upperName;
    for (QDomElement child = m_element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (child.tagName() == QLatin1String("LowerEnd"))
            lowerName = child.text();
        else if (child.tagName() == QLatin1String("UpperEnd"))
            upperName = child.text();
    }
    const auto find = [this](const QString &name) -> FrameItem * {
        if (name.isEmpty() || !window())
            return nullptr;
        FrameItem *item = window()->findItem(name);
        return item == this ? nullptr : item;
    };
    FrameItem *lower = find(lowerName);
    if (lower != m_lowerEnd)
        setLowerEnd(lower);
    followEnd(lower);
    FrameItem *upper = find(upperName);
    if (upper != m_upperEnd)
        setUpperEnd(upper);
    followEnd(upper);
}
