/*
 * Reads products from the catalogue and writes rows into the working table `parts`. The select of
 * setProductSelect has its columns where PartRow::fromResult reads them, and insertPartRow binds a
 * filled row in the order of its own column list, numbers rounded by partsNumber. Failures come
 * back as false with the database's error; reportSelectFailure and insertPartRowOrWarn pass them
 * on to the log and to Failures.
 */
#include "scene/PartsTable.h"

#include "core/Failures.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "core/NumberFormat.h"
#include "core/PreparedQuery.h"
#include "scene/FrameItem.h"
#include "scene/Material.h"
#include "scene/Window.h"

#include <QSqlError>
#include <QSqlQuery>

void reportSelectFailure(const PreparedQuery &q, const QString &sql, Failures &failures)
{
    qCDebug(lcParts) << sql;
    failures.add(QStringLiteral("Database Error:"), Messages::excerpt(q.lastError().text()));
}

bool runBound(PreparedQuery &q, const QString &sql, const QVariantList &values)
{
    // On false the reason stays in q, where reportSelectFailure reads it with lastError().
    if (!q.prepare(sql))
        return false;
    for (const QVariant &value : values)
        q.addBindValue(value.typeId() == QMetaType::QString ? QVariant(sqlText(value.toString()))
                                                            : value);
    return q.exec();
}

PartRow PartRow::forItem(const FrameItem *item)
{
    PartRow row;
    row.section = item->objectName();
    // An item in no window keeps job id 0 and an unset window id.
    if (const Window *window = item->window()) {
        row.jobId = window->jobId();
        row.windowId = window->windowID();
    }
    return row;
}

PartRow PartRow::fromResult(const FrameItem *item, const PreparedQuery &result)
{
    PartRow row = forItem(item);
    // Column 1 is passed over: in setProductSelect it is the set line's value. Length, count,
    // width and extension stay at their defaults here.
    row.partnum = result.value(0).toString();
    row.supplier = result.value(2).toString();
    row.category = result.value(3).toString();
    row.description = result.value(4).toString();
    return row;
}

bool insertPartRowOrWarn(const PartRow &row, int times, const QString &title, Failures &failures,
                         const QString &text)
{
    QString statement;
    QString error;
    if (insertPartRow(row, times, &statement, &error))
        return true;
    qCDebug(lcParts) << statement;
    failures.add(title, text.isEmpty() ? Messages::excerpt(error) : text);
    return false;
}

QVariant partsNumber(double value)
{
    // 12.0 gives "12" and is bound as an integer; 1234.5678 gives "1234.57", a double. 1234567
    // gives "1.23457e+06", which is no integer text, so it becomes the double 1234570.
    const QString text = formatGeneral(value);
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    return text.toDouble();
}

bool insertPartRow(const PartRow &row, int times, QString *statement, QString *error)
{
    static const QString sql = QStringLiteral(
        "insert into parts (section_name, partnum, jobID, windowID, length, count, width, "
        "supplier, category, description, extension) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    PreparedQuery q(materialDatabase());
    // Prepared once and run `times` times. With `times` at 0 or below nothing is inserted and the
    // result is true, provided the statement prepares.
    if (!q.prepare(sql)) {
        if (statement)
            *statement = sql;
        if (error)
            *error = q.lastError().text();
        return false;
    }
    for (int i = 0; i < times; ++i) {
        q.bindValue(0, sqlText(row.section));
        q.bindValue(1, sqlText(row.partnum));
        q.bindValue(2, row.jobId);
        q.bindValue(3, sqlText(row.windowId));
        q.bindValue(4, partsNumber(row.length));
        q.bindValue(5, partsNumber(row.count));
        q.bindValue(6, row.width.isNull() ? QVariant() : partsNumber(row.width.toDouble()));
        q.bindValue(7, sqlText(row.supplier));
        q.bindValue(8, sqlText(row.category));
        q.bindValue(9, sqlText(row.description));
        q.bindValue(10, row.extension);
        if (!q.exec()) {
            if (statement)
                *statement = sql;
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

// The coalesce picks one product rowid for each set line. With a part listed by supplier Y at
// rowid 3 and X at rowid 7, a line of X takes 7 and a line of Z falls back to 3. The visibility
// test comes after that choice, so a line whose chosen product is invisible drops out rather than
// taking another supplier's.
QString setProductSelect(const QString &calctype)
{
    // calctype is one of our fixed words, never outside text.
    return QStringLiteral("select s.partnum, s.value, p.supplier, p.catagory, p.description "
                          "from assemblyset s join products p on p.rowid = coalesce("
                          "(select p1.rowid from products p1 where p1.partnum = s.partnum "
                          "and p1.supplier = s.supplier order by p1.rowid limit 1), "
                          "(select p2.rowid from products p2 where p2.partnum = s.partnum "
                          "order by p2.rowid limit 1)) "
                          "where s.calctype = '%1' and s.refid = ? and p.invisible = '0' "
                          "order by s.rowid")
        .arg(calctype);
}
