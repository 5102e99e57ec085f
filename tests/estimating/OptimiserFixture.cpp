/*
 * Fills and resets the parts table that the optimiser's tests cut, working on the Material
 * database. The tests start from clearRuns and then add their rows with addRow. A failed statement
 * is recorded as a test failure with the database's message.
 */
#include "tests/estimating/OptimiserFixture.h"

#include "tests/support/Catalogue.h"

#include "scene/Material.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace OptimiserFixture {

void exec(const QString &sql)
{
    QString error;
    // QFAIL returns from this function, not from the test that called it.
    if (!FramorTest::execMaterial(sql, &error))
        QFAIL(qPrintable(sql + ": " + error));
}

void addRow(const QString &partnum, const QString &supplier, const QString &window, double length,
            const QVariant &count, const QVariant &width, const QString &extension)
{
    QSqlQuery q(materialDatabase());
    q.prepare("insert into parts (section_name, partnum, jobID, windowID, length, count, width, "
              "supplier, category, description, extension) "
              "values ('Jamb', ?, 7, ?, ?, ?, ?, ?, 'Aluminum', 'Jamb profile', ?)");
    // The values follow the placeholders, not the parameter list: the supplier comes second in the
    // call but is bound after the width.
    q.addBindValue(partnum);
    q.addBindValue(window);
    q.addBindValue(length);
    q.addBindValue(count);
    q.addBindValue(width);
    q.addBindValue(supplier);
    q.addBindValue(extension);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

void clearRuns()
{
    exec("delete from parts");
    exec("delete from TempParts");
    exec("update products set stocksize = 6400 where partnum = 'P-1'");
    // The condition lets this run when no test has created the trigger.
    exec("drop trigger if exists refuse_piece");
}

} // namespace OptimiserFixture
