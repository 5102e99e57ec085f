/*
 * Writes a pane's material rows into the shared parts table and shows them in the window's parts
 * viewer. The calculation writes sized rows for the pane itself, then its main set's counted
 * parts, then the parts toward each neighbour that is set. Toward a neighbour, a connection set
 * supplies the parts; without one the series' default assembly rows do. Sizes start from the
 * pane's height and width and take offsets from item parameters or catalogue tables. The viewer
 * runs the same steps one group at a time, emptying the table between groups. Problems mostly
 * collect in a Failures object passed down through the calls.
 */
#include "infills/Glass.h"

#include "core/Failures.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "core/NumberFormat.h"
#include "core/PreparedQuery.h"
#include "members/GridLine.h"
#include "members/HMullion.h"
#include "scene/ItemFactory.h"
#include "scene/Material.h"
#include "scene/PartsSavepoint.h"
#include "scene/PartsTable.h"
#include "scene/PartsView.h"
#include "scene/StatementRun.h"
#include "scene/Window.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>

#include <cmath>

// The pane's part calculation: its sized rows, its main set and the parts toward each
// neighbour, and the parts viewer.

namespace {

// Empties the whole table, not just this pane's rows, so a caller must first protect whatever rows
// of other items have to survive, as showParts does with its savepoint.
void clearParts()
{
    QSqlQuery q(materialDatabase());
    if (!q.exec(QStringLiteral("delete from parts")))
        qCDebug(lcParts) << q.lastError().text();
}

// The size of an offset row: whole millimetres in a metric window, else whole 32nds of an inch.
double roundedSize(double size, bool metric)
{
    // Adding 0.5 before truncating rounds to the nearest millimetre: 914.4 gives 914 and 914.5
    // gives 915.
    if (metric)
        return std::trunc(size + 0.5);
    // The size is counted in 32nds and turned back into millimetres, so the result stays in
    // millimetres here too: 915 mm is 1152.76 32nds, rounds to 1153 and returns as 915.19375 mm.
    const double n = std::trunc(size / 25.4 * 32 + 0.5);
    return n * 0.03125 * 25.4;
}

// The number that a sized row's text (four decimals) reads back as.
double fourDecimals(double value)
{
    // Going through the text removes digits beyond the fourth decimal, so 914.39996 is stored as
    // 914.4.
    return formatFixed(value, 4).toDouble();
}

// On text that is no number `number` is set to 0, so callers must look at the result before they
// use the value.
bool isNumber(const QVariant &value, double *number)
{
    bool ok = false;
    *number = value.toString().toDouble(&ok);
    return ok;
}

// Dropping the rows as well as the cells matters: cleared contents alone would leave blank lines
// standing. The column headers stay.
void clearTable(QTableWidget *table)
{
    table->clearContents();
    table->setRowCount(0);
}

QString unableToInsert()
{
    return QStringLiteral("Unable to insert into parts table");
}

} // namespace

// --- parts viewer ----------------------------------------------------------------------------

void Glass::showParts()
{
    Window *w = window();
    if (!w)
        return;
    // What the display writes to parts must not reach a run of the reports wizard.
    const PartsSavepoint keepParts;
    // Collected over all the groups and shown once at the end, so that one display does not raise
    // a message per part.
    Failures failures;
    StatementRun run(failures);
    // The viewer is created at the first display and then belongs to the window's state; later
    // displays, also of other panes, reuse it and must overwrite each of its tables.
    if (!w->partsView())
        w->setPartsView(new PartsView(nullptr));
    PartsView *view = w->partsView();
    view->show();
    view->setMetric(w->isMetric());

    // loadParts is told only which table widget to fill, not which pane or side, so the parts
    // table must hold the rows of a single group whenever it is called.
    clearParts();
    calcAssemblyParts(QString(), failures);
    insertMainSetParts(failures);
    view->loadParts(view->mainParts());
    clearParts();

    // The order must match that of `tables` below, since one index picks both the side and the
    // widget that shows it.
    const std::pair<FrameItem *, QString> sides[] = {{m_bottomItem, Direction::down},
                                                     {m_topItem, Direction::up},
                                                     {m_leftItem, Direction::left},
                                                     {m_rightItem, Direction::right}};
    QTableWidget *const tables[] = {view->downParts(), view->upParts(), view->leftParts(),
                                    view->rightParts()};
    for (int i = 0; i < 4; ++i) {
        if (sides[i].first) {
            insertConnectionParts(sides[i].second, sides[i].first, failures);
            view->loadParts(tables[i]);
        } else {
            // The viewer is the window's: the last item's rows would stand there otherwise.
            clearTable(tables[i]);
        }
        // Without this the next side's table would also show the parts of the sides before it.
        clearParts();
    }
    view->setVisible(true);
    run.end();
    failures.showWarnings();
}

// --- part calculation ------------------------------------------------------------------------

QStringList Glass::calcParts(Failures &failures)
{
    // Unlike showParts this does not empty the table: the rows add to those already there, which
    // insertDloOffsetParts relies on to find and shorten a neighbour's rows.
    calcAssemblyParts(QString(), failures);
    insertMainSetParts(failures);
    const std::pair<FrameItem *, QString> sides[] = {{m_bottomItem, Direction::down},
                                                     {m_topItem, Direction::up},
                                                     {m_leftItem, Direction::left},
                                                     {m_rightItem, Direction::right}};
    for (const auto &side : sides) {
        if (side.first)
            insertConnectionParts(side.second, side.first, failures);
    }
    // The results are the rows in parts and the entries in `failures`; the returned list is always
    // empty.
    return QStringList();
}

// The pane passes itself as the neighbour, which stands for parts that belong to it whatever
// surrounds it.
void Glass::insertMainSetParts(Failures &failures)
{
    const QString mainSet = ItemFactory::mainAssemblySet(this);
    insertSetCountParts(Direction::any, this, mainSet, failures);
    ItemFactory::insertSetCountPerFootParts(this, Direction::any, mainSet, failures);
}

void Glass::insertConnectionParts(const QString &direction, FrameItem *neighbour,
                                  Failures &failures)
{
    int reference = 0;
    const QString set = connectionSet(neighbour, direction, &reference);
    // A connection set replaces the defaults entirely; the two sources are not mixed. Without a
    // set, four kinds of default rows are tried: absolute, offset, counted and per foot.
    if (set.isEmpty()) {
        ItemFactory::insertAbsoluteParts(this, direction, neighbour, failures);
        insertOffsetParts(direction, neighbour, failures);
        insertCountParts(direction, neighbour, failures);
        ItemFactory::insertCountPerFootParts(this, direction, neighbour, failures);
    } else {
        ItemFactory::insertSetCountPerFootParts(this, direction, set, failures);
        insertSetCountParts(direction, neighbour, set, failures);
        insertDloOffsetParts(direction, neighbour, set, failures);
    }
}

QString Glass::joiningComponent(const FrameItem *neighbour) const
{
    // "Main Part" is the value the catalogue's joining column holds for parts that join nothing
    // else; calcGlassParts and calcAssemblyParts have it written into their queries.
    if (neighbour == this)
        return QStringLiteral("Main Part");
    return neighbour ? neighbour->componentType() : QString();
}

QString Glass::effectivePartsDetail()
{
    // This runs the exception lookups again at each call, as nothing is cached; getOffset asks for
    // it once per part and side.
    const QString name = partsDetail();
    return name.isEmpty() ? m_detail : name;
}

// --- sized rows ------------------------------------------------------------------------------

void Glass::calcAssemblyParts(const QString &, Failures &failures)
{
    Window *w = window();
    if (!w)
        return;
    // Built once, before the rows, because it depends on the neighbours and not on the part.
    const QString extension = sizedNameExtension();

    // Shared by the count and the select below so that both judge the same rows; its three
    // placeholders take `keys` in order: series, component type, detail.
    static const QString where =
        QStringLiteral("from assemblyconnections where series = ? and partType = ? and detail = ? "
                       "and joinPartType = 'Main Part' and direction = 'Any Direction' "
                       "and assemblySet is not null");
    const QVariantList keys{w->series(), componentType(), m_detail};
    const QString countSql = QStringLiteral("select count(*) ") + where;
    PreparedQuery count(materialDatabase());
    if (!runBound(count, countSql, keys) || !count.next()) {
        qCDebug(lcParts) << countSql;
        failures.add(QStringLiteral("Database Error"),
                     QStringLiteral("Unable to get parts for Glass"));
        return;
    }
    // Exactly one set must match. With 0 as with 2 the calculation adds a mismatch and writes no
    // sized rows, rather than pick a set at random.
    if (count.value(0).toInt() != 1) {
        failures.add(QStringLiteral("COMPONENTS MISMATCH"),
                     QStringLiteral("More than one assembly set matches"));
        return;
    }
    const QString setSql = QStringLiteral("select assemblySet ") + where;
    PreparedQuery set(materialDatabase());
    if (!runBound(set, setSql, keys) || !set.next()) {
        qCDebug(lcParts) << setSql;
        failures.add(QStringLiteral("Database Error"),
                     QStringLiteral("Unable to get parts for Glass"));
        return;
    }
    // The inner join leaves out set members that have no product row. The column order is what
    // writeSizedRows reads by index: part number, supplier, category, description.
    static const QString memberSql = QStringLiteral(
        "select s.partnum, s.supplier, p.catagory, p.description from assemblyset s "
        "join products p on s.supplier = p.supplier and s.partnum = p.partnum "
        "where s.refid = ?");
    PreparedQuery members(materialDatabase());
    // Sets are keyed by supplier and set name joined with a bar: supplier "S" and set "A1" are
    // looked up as "S|A1".
    if (!runBound(members, memberSql,
                  {w->supplier() + QLatin1Char('|') + set.value(0).toString()})) {
        failures.add(QStringLiteral("ERROR"), memberSql);
        return;
    }
    writeSizedRows(members, extension, failures);
}

void Glass::calcGlassParts(const QString &, Failures &failures)
{
    Window *w = window();
    if (!w)
        return;
    const QString extension = sizedNameExtension();
    // Same column order as the member query of calcAssemblyParts, since writeSizedRows serves
    // both. This one also leaves out products marked invisible.
    static const QString sql =
        QStringLiteral("select a.partnum, a.supplier, p.catagory, p.description from assembly a "
                       "join products p on a.partnum = p.partnum and a.supplier = p.supplier "
                       "where p.invisible = '0' and a.series_name = ? and a.component = ? "
                       "and a.joining_component = 'Main Part' and a.direction = 'Any Direction' "
                       "and a.joining_detail = '' and a.type = 'Length' and a.detail = ?");
    PreparedQuery parts(materialDatabase());
    if (!runBound(parts, sql, {w->series(), componentType(), m_detail})) {
        qCDebug(lcParts) << sql;
        failures.add(QStringLiteral("Database Error"),
                     QStringLiteral("Unable to get parts for Glass"));
        return;
    }
    writeSizedRows(parts, extension, failures);
}

QString Glass::sizedNameExtension() const
{
    QString extension;
    // The order becomes part of the stored name, so changing it would rename parts. The pieces
    // follow each other without a separator: "U-a" from the top and "R-b" from the right give
    // "U-aR-b".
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
    // A side without a neighbour keeps offset 0, so the sized row ends at the pane's own edge
    // there.
    if (m_topItem)
        offsets.top = getOffset(m_topItem, Direction::up, partnum);
    if (m_bottomItem)
        offsets.bottom = getOffset(m_bottomItem, Direction::down, partnum);
    if (m_leftItem)
        offsets.left = getOffset(m_leftItem, Direction::left, partnum);
    if (m_rightItem)
        offsets.right = getOffset(m_rightItem, Direction::right, partnum);
    return offsets;
}

void Glass::writeSizedRows(PreparedQuery &members, const QString &extension, Failures &failures)
{
    Window *w = window();
    static const QString insert = QStringLiteral(
        "insert into parts (section_name, partnum, jobID, windowID, length, count, width, "
        "supplier, category, description) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    while (members.next()) {
        const QString partnum = members.value(0).toString();
        // The label only replaces the shown name; offsets are still looked up by part number.
        // Label "G1" with extension "U-a" is stored as "G1:U-a".
        QString name = m_label.isEmpty() ? partnum : m_label;
        if (!extension.isEmpty())
            name += QLatin1Char(':') + extension;
        const SizingOffsets offsets = sizingOffsets(partnum);
        // Positive offsets enlarge the part beyond the pane: a height of 1000 with 12 at top and
        // bottom gives 1024.
        double length = this->length() + offsets.top + offsets.bottom;
        double width = this->width() + offsets.left + offsets.right;
        // Metric sized rows are cut down to whole millimetres, not rounded as offset rows are:
        // 914.7 becomes 914. Other windows keep four decimals.
        if (w->isMetric()) {
            // 914.4 + 0.3 + 0.3 is 914.9999999999999 in doubles: not a millimetre less.
            length = std::trunc(length + 1e-6);
            width = std::trunc(width + 1e-6);
        }
        // A separate query per row, because `members` is still being read by the loop.
        PreparedQuery q(materialDatabase());
        if (!runBound(q, insert,
                      {objectName(), name, w->jobId(), w->windowID(), fourDecimals(length),
                       w->count(), fourDecimals(width), members.value(1).toString(),
                       members.value(2).toString(), members.value(3).toString()})) {
            qCDebug(lcParts) << insert;
            // The first failed insert ends the loop; rows written before it stay in the table.
            failures.add(QStringLiteral("Database Error"), unableToInsert());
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
    // Parameters can override the sizing table only for the component type "Glass"; other kinds of
    // infill go straight to the table.
    if (componentType() == QLatin1String("Glass")) {
        double value = 0;
        // A part with "back" anywhere in its number, in any case, takes the pane's own
        // BackpanOffset. Here 0 counts as an answer. Without a numeric value the table decides,
        // and the neighbour's parameters are not consulted.
        if (partnum.contains(QLatin1String("back"), Qt::CaseInsensitive)) {
            const auto own = parameters().constFind(QStringLiteral("BackpanOffset"));
            if (own != parameters().constEnd() && isNumber(*own, &value))
                return value;
        } else if (neighbour) {
            const QMap<QString, QVariant> &p = neighbour->parameters();
            // The parameter is chosen by its presence, not its value, the one for the direction
            // before the general one. With GlassVOffset 0 and GlassOffset 5, the offset toward the
            // top comes from the table, not from the 5.
            const bool vertical = direction == Direction::up || direction == Direction::down;
            const bool horizontal = direction == Direction::left || direction == Direction::right;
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
    // Several rows can match, as 'Any' stands for every value, but only the first is used. The
    // descending text order decides, detail weighing most: a row for "Sill" comes before one for
    // 'Any'.
    static const QString sql = QStringLiteral(
        "select partnum, offset from sizing where series_name = ? and component = ? "
        "and (joining_component = ? or joining_component = 'Any') "
        "and (joining_detail = ? or joining_detail = 'Any') "
        "and (direction = ? or direction = 'Any Direction') "
        "and (detail = ? or detail = 'Any') and (partnum = ? or partnum = 'Any') "
        "order by detail desc, joining_component desc, joining_detail desc, direction desc, "
        "partnum desc");
    PreparedQuery q(materialDatabase());
    // A failed query and a missing row both give 0, and neither is reported: the part is then as
    // large as the pane on that side.
    if (!runBound(q, sql,
                  {w->series(), componentType(),
                   neighbour ? neighbour->componentType() : QString(),
                   neighbour ? neighbour->detail() : QString(), direction, detail, partnum}) ||
        !q.next())
        return 0;
    return q.value(1).toDouble();
}

QString Glass::partsDetail()
{
    // Connected items are tried before the four neighbours. An item in both lists is merely looked
    // up twice, since the first name found ends the search.
    QList<FrameItem *> candidates = connectedItems();
    for (FrameItem *n :
         {m_leftItem.data(), m_rightItem.data(), m_topItem.data(), m_bottomItem.data()}) {
        if (n)
            candidates.append(n);
    }
    const QString any = QStringLiteral("Any");
    for (FrameItem *candidate : candidates) {
        // The direction toward the candidate is also the one in which the candidate is asked for
        // its own connected item, so the lookup can depend on what lies next to the neighbour.
        const QString direction = directionTo(candidate);
        const FrameItem *adjacent = candidate->findConnected(direction, this);
        const QString adjacentComponent = adjacent ? adjacent->componentType() : QString();
        const QString adjacentDetail = adjacent ? adjacent->detail() : QString();
        // From the closest match to the loosest; the candidate's own component and detail must fit
        // in each. All three are tried before the next candidate, so a loose match on an earlier
        // candidate beats an exact one on a later.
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
    // Here a failure becomes the name "Error". partsDetail calls exceptionLookup itself so that it
    // can tell a failure from a name.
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
    // All seven columns are compared exactly. 'Any' is no wildcard in this query: it matches only
    // rows that hold that word, which is why partsDetail passes it as a separate try.
    static const QString sql =
        QStringLiteral("select newname from exceptions where component = ? and detail = ? "
                       "and joiningcomponent = ? and joiningdetail = ? and direction = ? "
                       "and adjacentcomponent = ? and adjacentdetail = ?");
    PreparedQuery q(materialDatabase());
    if (!runBound(q, sql,
                  {componentType(), detail, joiningComponent, joiningDetail, direction,
                   adjacentComponent, adjacentDetail})) {
        qCDebug(lcParts) << q.lastError().text();
        *failed = true;
        return QString();
    }
    *failed = false;
    // No matching row is a normal outcome: an empty name with `failed` false.
    return q.next() ? q.value(0).toString() : QString();
}

QString Glass::nameExtension(FrameItem *neighbour) const
{
    Window *w = window();
    if (!w || !neighbour)
        return QString();
    // The tests are not exclusive and the last match wins: an item that is both top and right
    // neighbour gets "R-". An item on none of the four sides gets no prefix.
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
    PreparedQuery q(materialDatabase());
    // Without a row even the prefix is left out, so a side with no extension leaves no trace in
    // the part's name.
    if (!runBound(q, sql,
                  {w->series(), neighbour->componentType(), neighbour->detail(), detail(),
                   componentType()}) ||
        !q.next())
        return QString();
    return prefix + q.value(0).toString();
}

// --- inserters -------------------------------------------------------------------------------

bool Glass::offsetPartsQuery(PreparedQuery &query, const QString &series, const QString &component,
                             const QString &joiningComponent, const QString &direction,
                             const QString &detail, const QString &joiningDetail)
{
    static const QString sql = QStringLiteral(
        "select a.partnum, a.offset, a.supplier, p.catagory, p.description from assembly a "
        "join products p on a.partnum = p.partnum and a.supplier = p.supplier "
        "where p.invisible = '0' and a.series_name = ? and a.component = ? "
        "and a.joining_component = ? and a.detail = ? and a.joining_detail = ? "
        "and (a.direction = ? or a.direction = 'Any Direction') and a.type = 'Length'");
    if (!runBound(query, sql,
                  {series, component, joiningComponent, detail, joiningDetail, direction}) ||
        !query.next())
        return false;
    // The check above consumed the first row; stepping back lets the caller's next() loop start
    // with it. The query must therefore not be forward-only.
    query.seek(QSql::BeforeFirstRow);
    return true;
}

void Glass::insertCountParts(const QString &direction, FrameItem *neighbour, Failures &failures)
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
    PreparedQuery q(materialDatabase());
    // Run with the neighbour's detail first and again with an empty one. A statement that fails is
    // reported here, and the caller then gives up without trying the other detail.
    const auto lookup = [&](const QString &joiningDetail) {
        if (runBound(
                q, sql,
                {w->series(), joiningComponent(neighbour), direction, m_detail, joiningDetail}))
            return true;
        reportSelectFailure(q, sql, failures);
        return false;
    };
    if (!lookup(neighbour->detail()))
        return;
    // Rows for no particular joining detail count only when the neighbour's own detail has none;
    // the two are never added together.
    if (!q.next()) {
        if (!lookup(QString()) || !q.next())
            return;
    }
    // The query already stands on its first row, so a loop starting with next() would skip a part.
    do {
        // A catalogue count of 2.7 in a window made 3 times gives 2 * 3 = 6.
        PartRow row = PartRow::fromResult(this, q);
        // A whole number: what the catalogue holds, truncated.
        row.count = std::trunc(q.value(1).toDouble()) * w->count();
        // The window's count is already in row.count, hence the 1; insertOffsetRows leaves
        // row.count at 1 and passes the window's count instead.
        if (!insertPartRowOrWarn(row, 1, QStringLiteral("Database Error"), failures))
            return;
    } while (q.next());
}

void Glass::insertOffsetParts(const QString &direction, FrameItem *neighbour, Failures &failures)
{
    Window *w = window();
    if (!w || !neighbour)
        return;
    const QString partsDetail = effectivePartsDetail();
    const QString joining = joiningComponent(neighbour);
    const QString neighbourDetail = neighbour->detail();
    // The neighbour's detail weighs more than the pane's. With exception name X, detail D and
    // neighbour detail N the order is X/N, D/N, X/none, D/none; without an exception X equals D
    // and two pairs remain.
    QList<std::pair<QString, QString>> pairs{{partsDetail, neighbourDetail}};
    if (partsDetail != m_detail)
        pairs.append({m_detail, neighbourDetail});
    pairs.append({partsDetail, QString()});
    if (partsDetail != m_detail)
        pairs.append({m_detail, QString()});
    PreparedQuery q(materialDatabase());
    bool found = false;
    // The first pair that has a row supplies all the parts; rows of later pairs are not added.
    for (const auto &pair : pairs) {
        if (offsetPartsQuery(q, w->series(), componentType(), joining, direction, pair.first,
                             pair.second)) {
            found = true;
            break;
        }
    }
    if (!found)
        return;
    insertOffsetRows(q, direction, failures);
}

bool Glass::insertOffsetRows(PreparedQuery &offsets, const QString &direction, Failures &failures)
{
    Window *w = window();
    // Parts toward the left and right run along the pane's height, those toward the top and bottom
    // along its width.
    const bool along = direction == Direction::left || direction == Direction::right;
    while (offsets.next()) {
        PartRow row = PartRow::fromResult(this, offsets);
        // A width of 1000 with an offset of -6.4 is 993.6, which a metric window stores as 994.
        row.length =
            roundedSize((along ? length() : width()) + offsets.value(1).toDouble(), w->isMetric());
        row.count = 1;
        if (!insertPartRowOrWarn(row, w->count(), QStringLiteral("Database Error"), failures,
                                 unableToInsert()))
            return false;
    }
    return true;
}

QStringList Glass::connectedLengthParts(FrameItem *neighbour, const QString &assemblySet,
                                        Failures &failures)
{
    Window *w = window();
    if (!w)
        return QStringList();
    static const QString sql =
        QStringLiteral("select partnum, value, supplier from assemblyset where refid = ? "
                       "and calctype = 'Connected/Length'");
    PreparedQuery q(materialDatabase());
    if (!runBound(q, sql, {w->supplier() + QLatin1Char('|') + assemblySet})) {
        qCDebug(lcParts) << sql;
        failures.add(QStringLiteral("Database Error:"),
                     QStringLiteral("Error getting informating for parts"));
        return QStringList();
    }
    // A horizontal member is covered along the pane's width, any other neighbour along its height.
    const bool across = qgraphicsitem_cast<const HMullion *>(neighbour) != nullptr;
    // A flat list, three entries per part; insertDloOffsetParts depends on that order and steps
    // through it by threes.
    QStringList triples;
    while (q.next()) {
        // The catalogue value is subtracted, not added as in offset rows: a width of 1000 with a
        // value of 12 gives 988.
        const double length = (across ? width() : this->length()) - q.value(1).toDouble();
        triples << q.value(0).toString() << formatGeneral(length) << q.value(2).toString();
    }
    return triples;
}

void Glass::insertDloOffsetParts(const QString &direction, FrameItem *neighbour,
                                 const QString &assemblySet, Failures &failures)
{
    Window *w = window();
    if (!w || !neighbour)
        return;
    const QStringList shortening = connectedLengthParts(neighbour, assemblySet, failures);
    PreparedQuery q(materialDatabase());
    // A failed insert ends the method before any shortening. A select that fails only skips the
    // inserts, and the neighbour's rows are still shortened.
    if (runBound(q, setProductSelect(QStringLiteral("Offset from DLO")),
                 {w->supplier() + QLatin1Char('|') + assemblySet}) &&
        !insertOffsetRows(q, direction, failures))
        return;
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
    // Each update shortens all the neighbour's rows of that part: with 988 covered, a row of 6000
    // becomes 5012. It subtracts from what is stored, so running it twice on the same rows would
    // shorten them twice.
    for (int i = 0; i + 2 < shortening.size(); i += 3) {
        PreparedQuery u(materialDatabase());
        // A failed update is only logged; it adds nothing to `failures`, and the remaining parts
        // are still tried.
        if (!runBound(u, update,
                      {shortening.at(i + 1).toDouble(), w->jobId(), w->windowID(),
                       neighbour->objectName(), shortening.at(i)}))
            qCDebug(lcParts) << u.lastError().text();
    }
}
