// FrameItem: its parameters in the "Estimate" store, and what it looks up in the catalogue.
#include "scene/FrameItem.h"

#include "core/Failures.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "core/PreparedQuery.h"
#include "scene/Estimate.h"
#include "scene/ItemFactory.h"
#include "scene/Material.h"
#include "scene/PartsTable.h"
#include "scene/Window.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

// --- attribute store (connection "Estimate") -----------------------------------------------

namespace {

// Stores an item's attributes as rows in the Estimate database and answers its questions to the
// material catalogue: defaults, attribute rules, connection sets, details and counted parts. The
// four attribute methods find rows by job, window and the item's present object name, and leave
// m_parameters alone. loadDefaultParameters fills that map and checkAttributeRules reads it, so
// the defaults must be loaded before rules that depend on them are checked. A closed Estimate
// connection becomes an invalid handle here, which the attribute methods take as the sign to do
// nothing.
QSqlDatabase estimateDb()
{
    QSqlDatabase db = Estimate::database();
    return db.isOpen() ? db : QSqlDatabase();
}

} // namespace

// Overwriting relies on a unique key in the attributes table: "insert or replace" drops an old row
// only when the new one collides with it, and otherwise adds another. Failures go to the log
// alone, so the caller learns nothing of them.
void FrameItem::setParameter(const QString &parameter, const QString &value)
{
    QSqlDatabase db = estimateDb();
    if (!db.isValid() || !m_window)
        return;
    PreparedQuery q(db);
    if (!q.prepare(QStringLiteral("insert or replace into attributes "
                                  "(jobID, windowID, section_name, parameter, value) "
                                  "values (?, ?, ?, ?, ?)"))) {
        qCDebug(lcScene) << "setParameter:" << q.lastError().text();
        return;
    }
    // The placeholders are positional, so the values must be bound in the order of the column list
    // above.
    q.addBindValue(m_window->jobId());
    q.addBindValue(sqlText(m_window->windowID()));
    q.addBindValue(sqlText(objectName()));
    q.addBindValue(sqlText(parameter));
    q.addBindValue(sqlText(value));
    if (!q.exec())
        qCDebug(lcScene) << "setParameter:" << q.lastError().text();
}

// An empty string stands for no window, a closed store, a failed query, a missing row and a stored
// empty value alike; callers cannot tell them apart. The parameter map is not consulted as a
// fallback.
QString FrameItem::getParameter(const QString &parameter)
{
    QSqlDatabase db = estimateDb();
    if (!db.isValid() || !m_window)
        return QString();
    PreparedQuery q(db);
    if (!q.prepare(QStringLiteral("select value from attributes where jobID = ? "
                                  "and windowID = ? and section_name = ? and parameter = ?")))
        return QString();
    q.addBindValue(m_window->jobId());
    q.addBindValue(sqlText(m_window->windowID()));
    q.addBindValue(sqlText(objectName()));
    q.addBindValue(sqlText(parameter));
    if (!q.exec() || !q.next())
        return QString();
    return q.value(0).toString();
}

// Deleting a parameter that has no row simply matches nothing, so callers need not look first. A
// value of the same name in m_parameters stays.
void FrameItem::removeParameter(const QString &parameter)
{
    QSqlDatabase db = estimateDb();
    if (!db.isValid() || !m_window)
        return;
    PreparedQuery q(db);
    if (!q.prepare(QStringLiteral("delete from attributes where jobID = ? and windowID = ? "
                                  "and section_name = ? and parameter = ?")))
        return;
    q.addBindValue(m_window->jobId());
    q.addBindValue(sqlText(m_window->windowID()));
    q.addBindValue(sqlText(objectName()));
    q.addBindValue(sqlText(parameter));
    q.exec();
}

// Uses the key of removeParameter without the parameter name, so it takes every row stored under
// the item's present name in this window and job.
void FrameItem::removeAllParameters()
{
    QSqlDatabase db = estimateDb();
    if (!db.isValid() || !m_window)
        return;
    PreparedQuery q(db);
    if (!q.prepare(QStringLiteral(
            "delete from attributes where jobID = ? and windowID = ? and section_name = ?")))
        return;
    q.addBindValue(m_window->jobId());
    q.addBindValue(sqlText(m_window->windowID()));
    q.addBindValue(sqlText(objectName()));
    q.exec();
}

// --- catalogue lookups (connection "Material") ----------------------------------------------

void FrameItem::loadDefaultParameters()
{
    // The two passes must keep this order: defaults of the component type go in first, then those
    // of the exact detail replace entries of the same name. If the first gives an attribute the
    // value 1 and the second gives it 2, the map ends with 2. The map is not cleared beforehand,
    // so entries neither query names survive.
    QSqlDatabase db = materialDatabase();
    PreparedQuery q(db);
    if (q.prepare(QStringLiteral(
            "select Attribute, DefaultValue from partAttributes where PartType = ?"))) {
        q.addBindValue(sqlText(m_componentType));
        q.exec();
    }
    // A query whose prepare or exec failed is not active, so its loop is skipped and the next pass
    // still runs.
    if (q.isActive()) {
        while (q.next()) {
            qCDebug(lcScene) << q.value(0).toString() << q.value(1).toString();
            m_parameters.insert(q.value(0).toString(), q.value(1).toString());
        }
    }
    // Series and supplier come from the window; an item without one keeps just the defaults of its
    // type.
    if (!m_window)
        return;
    PreparedQuery d(db);
    if (d.prepare(QStringLiteral("select Attribute, value from detailAttributes "
                                 "where seriesName = ? and detailName = ? and supplier = ? "
                                 "and type = ?"))) {
        d.addBindValue(sqlText(m_window->series()));
        d.addBindValue(sqlText(detail()));
        d.addBindValue(sqlText(m_window->supplier()));
        d.addBindValue(sqlText(m_componentType));
        d.exec();
    }
    if (d.isActive()) {
        while (d.next()) {
            qCDebug(lcScene) << d.value(0).toString() << d.value(1).toString();
            m_parameters.insert(d.value(0).toString(), d.value(1).toString());
        }
    }
}

// The item complies when every rule row for this reference and role matches its parameters; a
// reference with no rows therefore complies.
bool FrameItem::checkAttributeRules(int attreference, const QString &role)
{
    if (role != QLatin1String("this") && role != QLatin1String("connecting"))
        return false;
    const QString sql = QStringLiteral(
        "select attribute, value from attributerules where part = ? and attreference = ?");
    qCDebug(lcScene) << sql;
    PreparedQuery q(materialDatabase());
    // Checking prepare keeps its error: exec() of an unprepared query reports a parameter count.
    bool ok = q.prepare(sql);
    if (ok) {
        q.addBindValue(role);
        q.addBindValue(attreference);
        ok = q.exec();
    }
    if (!ok) {
        // A query that fails is shown to the user and counts as not complying.
        Messages::warning(nullptr, QString(), Messages::excerpt(q.lastError().text()));
        return false;
    }
    while (q.next()) {
        const QString attribute = q.value(0).toString();
        const QString wanted = q.value(1).toString();
        // A parameter the item lacks reads as empty text, so it breaks a rule that wants a value
        // and meets one that wants an empty value.
        const QString mine = m_parameters.value(attribute).toString();
        qCDebug(lcScene) << "ATTRIBUTE COMPLY" << attribute << mine << "EQUALS" << wanted;
        if (mine.compare(wanted, Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// Looks for a set from the most specific pair of types to the most general, and reports the rule
// reference of the match through attreference, which may be null.
QString FrameItem::connectionSet(FrameItem *other, const QString &direction, int *attreference)
{
    if (!m_window || !other)
        return QString();
    int dummy = 0;
    // The loop below tests this number to know when to stop, so it needs somewhere to live even
    // when the caller does not want it.
    int *reference = attreference ? attreference : &dummy;
    const QString supplier = m_window->supplier();
    const QString series = m_window->series();
    const QString mine = m_componentType;
    const QString theirs = other->componentType();
    const auto isMullion = [](const FrameItem *item) {
        return item->type() == HMullionType || item->type() == VMullionType;
    };
    const bool thisIsMullion = isMullion(this);
    const bool otherIsMullion = isMullion(other);
    const QString mullion = QStringLiteral("Mullion");
    const QString any = QStringLiteral("Any");

    struct Step
    {
        bool applies;
        QString partType;
        QString conType;
        QString direction;
    };
    // Each pair is tried with the given direction before "Any", and real component types before
    // the generic "Mullion". For a mullion meeting an item that is not one, steps 1, 2, 5 and 6
    // apply; for two mullions, all eight do.
    const Step steps[] = {
        {true, mine, theirs, direction},
        {true, mine, theirs, any},
        {otherIsMullion, mine, mullion, direction},
        {otherIsMullion, mine, mullion, any},
        {thisIsMullion, mullion, theirs, direction},
        {thisIsMullion, mullion, theirs, any},
        {thisIsMullion && otherIsMullion, mullion, mullion, direction},
        {thisIsMullion && otherIsMullion, mullion, mullion, any},
    };
    QString result;
    for (const Step &step : steps) {
        if (!step.applies)
            continue;
        result = ItemFactory::findConnectionSet(supplier, series, step.partType, step.conType,
                                                step.direction, this, other, reference);
        // A nonzero reference, not the returned text, marks a match. Without one, the result is
        // that of the last lookup tried.
        if (*reference != 0)
            break;
    }
    return result;
}

// Each detail appears once, however many connections use it. An empty list can mean no window, a
// failed query or no details.
QStringList FrameItem::detailList() const
{
    QStringList details;
    if (!m_window)
        return details;
    PreparedQuery q(materialDatabase());
    if (!q.prepare(QStringLiteral("select distinct detail from assemblyconnections "
                                  "where series = ? and partType = ? order by detail asc")))
        return details;
    q.addBindValue(sqlText(m_window->series()));
    q.addBindValue(sqlText(m_componentType));
    if (!q.exec())
        return details;
    while (q.next())
        details << q.value(0).toString();
    return details;
}

QStringList FrameItem::calcParts(Failures &)
{
    return QStringList{
        QStringLiteral("<ITEM TYPE=\"%1\" NAME=\"%2\">").arg(m_className, objectName()),
        QStringLiteral("NEEDS IMPLEMENTING")};
}

// calcParts leaves its ITEM element open and the closing line is added here, so an override that
// closed it too would unbalance the output.
QStringList FrameItem::partsList(Failures &failures)
{
    QStringList lines = calcParts(failures);
    lines << QStringLiteral("</ITEM>");
    return lines;
}

void FrameItem::insertSetCountParts(const QString &, FrameItem *, const QString &assemblySet,
                                    Failures &failures)
{
    if (!m_window || assemblySet.isEmpty())
        return;
    const QString sql = setProductSelect(QStringLiteral("Count"));
    PreparedQuery q(materialDatabase());
    bool ok = q.prepare(sql);
    if (ok) {
        // The catalogue key joins supplier and set with a bar: supplier S and set A1 give S|A1.
        q.addBindValue(m_window->supplier() + QLatin1Char('|') + assemblySet);
        ok = q.exec();
    }
    if (!ok) {
        reportSelectFailure(q, sql, failures);
        return;
    }
    while (q.next()) {
        bool ok = false;
        const double value = q.value(1).toDouble(&ok);
        // Column 1 holds the quantity. Text that is not a number, zero and negative quantities are
        // passed over without a failure, and the next row is tried.
        if (!ok || value <= 0)
            continue;
        PartRow row = PartRow::fromResult(this, q);
        // These parts are counted rather than measured, so the quantity goes into count and the
        // length is zero.
        row.length = 0;
        row.count = value;
        // Stops at the first row that cannot be inserted; rows inserted before it are not taken
        // back here.
        if (!insertPartRowOrWarn(row, m_window->count(), QStringLiteral("Database Error:"),
                                 failures))
            return;
    }
}
