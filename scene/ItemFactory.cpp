/*
 * Keeps two process-wide tables, one of item builders by tag and one of drop steps by name, and
 * turns catalogue rows into part rows. Loading goes from an element's tag to its builder, then the
 * new item reads its own state from the element. The part calculators query the material database
 * by the window's series or supplier, work out a count or length, and insert one row per match.
 * Kinds and steps must be registered before they are looked up; an unknown one gives null.
 */
#include "scene/ItemFactory.h"

#include "core/Failures.h"
#include "core/Logging.h"
#include "core/PreparedQuery.h"
#include "scene/FrameItem.h"
#include "scene/Material.h"
#include "scene/PartsTable.h"
#include "scene/Window.h"

#include <QDomElement>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace {

QHash<QString, ItemFactory::Builder> &registry()
{
    // Built on the first call, so a registration made during static initialisation elsewhere still
    // finds a live table.
    static QHash<QString, ItemFactory::Builder> kinds;
    return kinds;
}

QHash<QString, ItemFactory::DropStep> &dropSteps()
{
    static QHash<QString, ItemFactory::DropStep> steps;
    return steps;
}

// A count per span: the span in millimetres over the span of one piece. A missing, zero or
// negative span per piece means the catalogue line counts nothing.
bool countForSpan(double span, const QVariant &perPiece, double *count)
{
    // The test is written as a negation so that NaN is refused along with zero and negatives. The
    // result is whole pieces: a span of 1000 at 300 a piece is 3.33, giving 3. A span of 250 gives
    // 0 and still returns true, so the callers go on to insert a row with count 0.
    bool ok = false;
    const double each = perPiece.toDouble(&ok);
    if (!ok || !(each > 0))
        return false;
    *count = std::trunc(span / each);
    return true;
}

// Picks the side of the item that the pieces are spread along: its width for the exact words "Up"
// and "Down", its length for all other directions, including unknown ones.
double spanFor(FrameItem *item, const QString &direction)
{
    if (direction == QLatin1String("Up") || direction == QLatin1String("Down"))
        return item->rectWidth();
    return item->length();
}

} // namespace

void ItemFactory::registerKind(const QString &tag, Builder builder)
{
    registry().insert(tag, std::move(builder));
}

void ItemFactory::unregisterKind(const QString &tag)
{
    registry().remove(tag);
}

bool ItemFactory::hasKind(const QString &tag)
{
    const auto it = registry().constFind(tag);
    // A kind registered with an empty std::function counts as unknown, here and in construct,
    // because calling it would throw.
    return it != registry().constEnd() && *it;
}

FrameItem *ItemFactory::construct(const QString &tag, Window *window)
{
    const auto it = registry().constFind(tag);
    if (it == registry().constEnd() || !*it)
        return nullptr;
    return (*it)(window);
}

// The item is built with default state first and then reads the element. A false return from
// processXML is not enough to reject it: only a non-empty readFault does that, so an item that
// returns false without naming a fault is still handed to the caller.
FrameItem *ItemFactory::createItem(Window *window, const QDomElement &element, QString *fault)
{
    FrameItem *item = construct(element.tagName(), window);
    qCDebug(lcScene) << element.tagName();
    if (!item)
        return nullptr;
    // An item with a figure no window holds has taken none of them: it goes unused.
    if (!item->processXML(element) && !item->readFault().isEmpty()) {
        // Copied before the delete, since the text comes from the item.
        if (fault)
            *fault = item->readFault();
        delete item;
        return nullptr;
    }
    return item;
}

void ItemFactory::registerDropStep(const QString &name, DropStep step)
{
    dropSteps().insert(name, std::move(step));
}

void ItemFactory::unregisterDropStep(const QString &name)
{
    dropSteps().remove(name);
}

// The pointer leads into the table itself, so don't keep it across a later register or unregister
// call. A step without a create function is treated as absent, which lets callers use create
// unchecked.
const ItemFactory::DropStep *ItemFactory::dropStep(const QString &name)
{
    const auto it = dropSteps().constFind(name);
    return it == dropSteps().constEnd() || !it->create ? nullptr : &*it;
}

// --- per-foot parts of the assembly ---------------------------------------------------------

void ItemFactory::insertCountPerFootParts(FrameItem *item, const QString &direction,
                                          FrameItem *joining, Failures &failures)
{
    Window *window = item ? item->window() : nullptr;
    if (!window)
        return;
    // Both stay empty when there is no joining item. An item joined to itself stands for the main
    // part, looked up here with an empty joining detail, whereas insertAbsoluteParts uses the
    // item's own detail in that case.
    QString joiningComponent;
    QString joiningDetail;
    if (joining == item) {
        joiningComponent = QStringLiteral("Main Part");
    } else if (joining) {
        joiningComponent = joining->componentType();
        joiningDetail = joining->detail();
    }

    static const QString sql = QStringLiteral(
        "select a.partnum, a.countperft, a.supplier, p.catagory, p.description "
        "from assembly a join products p on a.partnum = p.partnum and a.supplier = p.supplier "
        "where a.series_name = ? and a.component = ? and a.direction = ? "
        "and a.type = 'Count / ft' and a.detail = ? and a.joining_detail = ? "
        "and a.joining_component = ? and p.invisible = '0'");
    // Prepares afresh on each run, so the second attempt starts with no values left from the
    // first. The values are positional and must be added in the order of the question marks in the
    // select.
    const auto run = [&](PreparedQuery &q, const QString &jd, const QString &jc) {
        if (!q.prepare(sql))
            return false;
        q.addBindValue(sqlText(window->series()));
        q.addBindValue(sqlText(item->componentType()));
        q.addBindValue(sqlText(direction));
        q.addBindValue(sqlText(item->detail()));
        q.addBindValue(sqlText(jd));
        q.addBindValue(sqlText(jc));
        return q.exec();
    };

    PreparedQuery q(materialDatabase());
    if (!run(q, joiningDetail, joiningComponent)) {
        reportSelectFailure(q, sql, failures);
        return;
    }
    // The first next() decides between three cases. A row found leaves the query valid and falls
    // through to the loop. No row with a joining item tries again, this time by the joining item's
    // class name and an empty joining detail. No row and no joining item ends here through the
    // isValid test.
    if (!q.next() && joining) {
        if (!run(q, QString(), joining->className())) {
            reportSelectFailure(q, sql, failures);
            return;
        }
        if (!q.next())
            return;
    } else if (!q.isValid()) {
        return;
    }

    const double span = spanFor(item, direction);
    // The query already stands on its first row, so the body runs before next(); a while loop
    // would lose that row. A continue still reaches the next() in the condition.
    do {
        double count = 0;
        if (!countForSpan(span, q.value(1), &count))
            continue;
        PartRow row = PartRow::fromResult(item, q);
        row.count = count;
        // A failed insert ends the whole calculation, and the remaining rows are not tried.
        if (!insertPartRowOrWarn(row, window->count(),
                                 QStringLiteral("Unable to insert into parts table"), failures))
            return;
    } while (q.next());
}

void ItemFactory::insertSetCountPerFootParts(FrameItem *item, const QString &direction,
                                             const QString &assemblySet, Failures &failures)
{
    Window *window = item ? item->window() : nullptr;
    if (!window || assemblySet.isEmpty())
        return;
    const QString sql = setProductSelect(QStringLiteral("Count/ft"));
    PreparedQuery q(materialDatabase());
    bool ok = q.prepare(sql);
    if (ok) {
        // The set is keyed by supplier and set name joined with a bar: supplier S and set 12 bind
        // as S|12.
        q.addBindValue(window->supplier() + QLatin1Char('|') + assemblySet);
        ok = q.exec();
    }
    if (!ok) {
        reportSelectFailure(q, sql, failures);
        return;
    }
    const double span = spanFor(item, direction);
    // Nothing has been fetched yet here, unlike in the other two calculators, so a plain while
    // loop reads the first row too.
    while (q.next()) {
        double count = 0;
        if (!countForSpan(span, q.value(1), &count))
            continue;
        PartRow row = PartRow::fromResult(item, q);
        row.count = count;
        if (!insertPartRowOrWarn(row, window->count(),
                                 QStringLiteral("Unable to insert into parts table"), failures))
            return;
    }
}

void ItemFactory::insertAbsoluteParts(FrameItem *item, const QString &direction,
                                      FrameItem *joining, Failures &failures)
{
    Window *window = item ? item->window() : nullptr;
    if (!window)
        return;
    QString joiningComponent;
    QString joiningDetail;
    if (joining == item) {
        joiningComponent = QStringLiteral("Main Part");
        joiningDetail = item->detail();
    } else if (joining) {
        joiningComponent = joining->className();
        joiningDetail = joining->detail();
    }

    // Lists its columns in the same order as the per-foot select, with the length in place of the
    // count, as both results go through PartRow::fromResult. Rows for 'Any Direction' match
    // whatever direction is asked for.
    static const QString sql = QStringLiteral(
        "select p.partnum, a.absolutelength, p.supplier, p.catagory, p.description "
        "from assembly a join products p on a.partnum = p.partnum and a.supplier = p.supplier "
        "where a.series_name = ? and a.component = ? and a.joining_component = ? "
        "and p.invisible = '0' and (a.direction = ? or a.direction = 'Any Direction') "
        "and a.type = 'Absolute' and a.detail = ? and a.joining_detail = ?");
    const auto run = [&](PreparedQuery &q, const QString &jd) {
        if (!q.prepare(sql))
            return false;
        q.addBindValue(sqlText(window->series()));
        q.addBindValue(sqlText(item->componentType()));
        q.addBindValue(sqlText(joiningComponent));
        q.addBindValue(sqlText(direction));
        q.addBindValue(sqlText(item->detail()));
        q.addBindValue(sqlText(jd));
        return q.exec();
    };

    PreparedQuery q(materialDatabase());
    if (!run(q, joiningDetail)) {
        reportSelectFailure(q, sql, failures);
        return;
    }
    // The exact joining detail wins; only when it has no rows is an empty one tried, with the
    // joining component unchanged.
    if (!q.next()) {
        if (!run(q, QString())) {
            reportSelectFailure(q, sql, failures);
            return;
        }
        if (!q.next())
            return;
    }
    do {
        PartRow row = PartRow::fromResult(item, q);
        row.length = q.value(1).toDouble();
        // The window count goes into the row itself and 1 is passed below; the per-foot
        // calculators put the pieces in the row and pass the window count.
        row.count = window->count();
        if (!insertPartRowOrWarn(row, 1, QStringLiteral("Database Error"), failures))
            return;
    } while (q.next());
}

// --- sets and connection sets ---------------------------------------------------------------

QString ItemFactory::mainAssemblySet(FrameItem *item)
{
    Window *window = item ? item->window() : nullptr;
    if (!window)
        return QString();
    PreparedQuery q(materialDatabase());
    bool ok = q.prepare(QStringLiteral(
        "select assemblySet from assemblyconnections where series = ? and partType = ? "
        "and detail = ? and joinPartType = 'Main Part' and direction = 'Any Direction'"));
    if (ok) {
        q.addBindValue(sqlText(window->series()));
        q.addBindValue(sqlText(item->componentType()));
        q.addBindValue(sqlText(item->detail()));
        ok = q.exec();
    }
    if (!ok) {
        qCDebug(lcParts) << q.lastError().text();
        return QString();
    }
    QStringList sets;
    while (q.next())
        sets << q.value(0).toString();
    // Only a single matching row gives an answer. With none, or with two or more even if they name
    // the same set, the result is empty.
    return sets.size() == 1 ? sets.first() : QString();
}

double ItemFactory::assemblySetWidth(const QString &refid)
{
    PreparedQuery q(materialDatabase());
    bool ok = q.prepare(
        QStringLiteral("select sum(p.width) from assemblyset s join products p "
                       "on s.partnum = p.partnum and s.supplier = p.supplier where s.refid = ?"));
    if (ok) {
        q.addBindValue(sqlText(refid));
        ok = q.exec();
    }
    if (!ok) {
        qCDebug(lcParts) << q.lastError().text();
        return 0;
    }
    // A sum over no rows still returns one row, holding null, so the null test is what catches an
    // unknown set.
    if (!q.next() || q.value(0).isNull())
        return 0;
    return q.value(0).toDouble();
}

QString ItemFactory::findConnectionSet(const QString &supplier, const QString &series,
                                       const QString &partType, const QString &conType,
                                       const QString &direction, FrameItem *thisItem,
                                       FrameItem *connecting, int *attreference)
{
    PreparedQuery q(materialDatabase());
    bool ok = q.prepare(QStringLiteral(
        "select ConnectionSet, Attreference from attributeconnections where supplier = ? "
        "and seriesName = ? and parttype = ? and ConType = ? and direction = ? "
        "order by sortorder asc"));
    if (ok) {
        q.addBindValue(sqlText(supplier));
        q.addBindValue(sqlText(series));
        q.addBindValue(sqlText(partType));
        q.addBindValue(sqlText(conType));
        q.addBindValue(sqlText(direction));
        ok = q.exec();
    }
    if (!ok) {
        qCDebug(lcParts) << q.lastError().text();
        return QString();
    }
    // With no item to test, the first row by sortorder wins and attreference is left unwritten.
    if (!thisItem && !connecting)
        return q.next() ? q.value(0).toString() : QString();
    // Rows are tried in sortorder, and the first whose rules hold for each item given is taken. A
    // null item skips its own check.
    while (q.next()) {
        const int reference = q.value(1).toInt();
        if (thisItem && !thisItem->checkAttributeRules(reference, QStringLiteral("this")))
            continue;
        if (connecting &&
            !connecting->checkAttributeRules(reference, QStringLiteral("connecting")))
            continue;
        if (attreference)
            *attreference = reference;
        return q.value(0).toString();
    }
    return QString();
}
