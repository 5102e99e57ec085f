/*
 * Fills the Material database from SQL fixtures and gives tests direct access to it, along with
 * the exact texts they compare results against. loadFixtureCatalogue comes first, since the later
 * queries and triggers act on whatever database Material has open. partsInsert, partsStopBox and
 * makeEndlessPartsTrigger belong together: the trigger makes the insert run on until it is
 * stopped, and the box text is what that stop should show.
 */
#include "tests/support/Catalogue.h"

#include "core/Failures.h"
#include "core/Messages.h"
#include "scene/FrameItem.h"
#include "scene/Material.h"
#include "scene/StatementRun.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace FramorTest {

bool loadFixtureCatalogue(const QString &name, QString *error)
{
    // Closed first, so that the script does not run into a database left open by an earlier test.
    Material::close();
    QString openError;
    if (!Material::open(&openError)) {
        if (error)
            *error = openError;
        return false;
    }
    QFile file(QStringLiteral(FRAMOR_FIXTURES_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QList<Material::LineError> errors =
        Material::runScript(QString::fromUtf8(file.readAll()));
    if (!errors.isEmpty() && error) {
        QStringList lines;
        for (const Material::LineError &e : errors)
            lines << QStringLiteral("line %1: %2 (%3)").arg(e.line).arg(e.statement, e.error);
        *error = lines.join(QLatin1Char('\n'));
    }
    return errors.isEmpty();
}

bool execMaterial(const QString &sql, QString *error)
{
    QSqlQuery q(materialDatabase());
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

bool tableExists(const QString &name)
{
    // count(*) gives one row whether or not the table exists, so the value decides. A query that
    // fails also reads as false. The name is compared case-sensitively here, unlike SQLite's own
    // lookup of tables.
    QSqlQuery q(materialDatabase());
    q.prepare(QStringLiteral("select count(*) from sqlite_master where type = 'table' and "
                             "name = ?"));
    q.addBindValue(name);
    return q.exec() && q.next() && q.value(0).toInt() == 1;
}

QStringList calcParts(FrameItem *item)
{
    Failures failures;
    StatementRun run(failures);
    const QStringList lines = item->calcParts(failures);
    // Ended by hand because the destructor of run would come only after the warnings had been
    // shown.
    run.end();
    failures.showWarnings();
    return lines;
}

QString driverText(const QString &sql)
{
    QString text;
    int next = 0;
    for (const QChar c : sql) {
        // Each question mark counts, even one inside a quoted text: "values (?, ?)" becomes
        // "values (:0, :1)".
        if (c == u'?')
            text += QLatin1Char(':') + QString::number(next++);
        else
            text += c;
    }
    return text;
}

QString partsStopBox(const QString &sql)
{
    // The excerpt is taken after the placeholders are renamed, because that makes the text longer
    // and would move the place of a cut.
    return QStringLiteral("warning: Database Error: / The statement was stopped: it ran for more "
                          "than 0.3 s.\nThe parts calculation was stopped with it: the parts "
                          "list is incomplete.\n") +
           Messages::excerpt(driverText(sql));
}

QString partsInsert()
{
    return QStringLiteral(
        "insert into parts (section_name, partnum, jobID, windowID, length, count, width, "
        "supplier, category, description, extension) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
}

bool makeEndlessPartsTrigger(QString *error)
{
    // The recursion has no end condition and count(*) has to read every row, so an insert that
    // fires the trigger cannot finish by itself. The view may exist already, but a second call
    // fails on the trigger, which has no "if not exists".
    return execMaterial(QStringLiteral("create view if not exists forever as with recursive "
                                       "c(n) as (select 1 union all select n + 1 from c) "
                                       "select n from c"),
                        error) &&
           execMaterial(QStringLiteral("create trigger endless_parts after insert on parts "
                                       "begin select count(*) from forever; end"),
                        error);
}

} // namespace FramorTest
