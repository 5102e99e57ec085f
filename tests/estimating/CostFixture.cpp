/*
 * Puts the cost store of the estimating tests into a known state, reads it back as plain strings
 * and types into the amount fields of a sheet. A test opens the store first, since the helpers
 * that run SQL use the connection as it stands. Rows go in and come out as fields joined by bars,
 * so a test can compare a whole table with a string list. A failed write returns false, while a
 * failed read returns the single row "unreadable", which no expected list matches by accident.
 */
#include "tests/estimating/CostFixture.h"

#include "estimating/CostItem.h"
#include "scene/Estimate.h"

#include <QDir>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <cmath>

namespace FramorTest {

namespace {

QString storePath()
{
    return QDir(QDir::tempPath()).absoluteFilePath(QStringLiteral("Estimate"));
}

QSqlDatabase db()
{
    // The false keeps Qt from opening the connection here, so a query made before the store is
    // open fails instead of opening a file on its own.
    return QSqlDatabase::database(QStringLiteral("Estimate"), false);
}

} // namespace

bool openCostStore(QString *error)
{
    Estimate::close();
    // The file is removed after the connection is closed and before it is opened again, so no row
    // of an earlier test survives.
    QFile::remove(storePath());
    return Estimate::open(storePath(), error);
}

bool reopenCostStore(QString *error)
{
    Estimate::close();
    return Estimate::open(storePath(), error);
}

bool runSql(const QString &statement)
{
    QSqlQuery q(db());
    return q.exec(statement);
}

bool setTemplate(const QStringList &rows)
{
    if (!runSql(QStringLiteral("delete from costtemplate")))
        return false;
    for (const QString &row : rows) {
        const QStringList f = row.split(QLatin1Char('|'));
        QSqlQuery q(db());
        q.prepare(QStringLiteral("insert into costtemplate values (?, ?, ?, ?)"));
        // The fields are bound as text in column order, so a row needs four of them to match the
        // four placeholders.
        for (const QString &value : f)
            q.addBindValue(value);
        if (!q.exec())
            return false;
    }
    return true;
}

bool addCosts(const QStringList &rows)
{
    for (const QString &row : rows) {
        const QStringList f = row.split(QLatin1Char('|'));
        QSqlQuery q(db());
        q.prepare(QStringLiteral("insert into costs values (?, ?, ?, ?)"));
        // The job and the amount are bound as numbers, unlike the template's fields; at() needs
        // all four fields to be there.
        q.addBindValue(f.at(0).toInt());
        q.addBindValue(f.at(1));
        q.addBindValue(f.at(2));
        q.addBindValue(f.at(3).toDouble());
        if (!q.exec())
            return false;
    }
    return true;
}

QStringList storedCosts()
{
    QStringList rows;
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("select jobid, category, itemlabel, amount from costs "
                               "order by jobid, category, itemlabel")))
        return {QStringLiteral("unreadable")};
    while (q.next())
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString())
                    .arg(std::llround(q.value(3).toDouble() * 100));
    return rows;
}

QStringList templateRows()
{
    QStringList rows;
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("select category, itemlabel, tax1exempt, tax2exempt "
                               "from costtemplate order by category, itemlabel")))
        return {QStringLiteral("unreadable")};
    while (q.next())
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                         q.value(3).toString());
    return rows;
}

void setTaxes(const QString &name1, const QString &rate1, const QString &name2,
              const QString &rate2)
{
    // The rates are stored as text, which lets a test set one that isn't a number, such as "abc".
    QSettings settings(QStringLiteral("framor"), QStringLiteral("user"));
    settings.setValue(QStringLiteral("setting/tax1"), name1);
    settings.setValue(QStringLiteral("setting/taxrate1"), rate1);
    settings.setValue(QStringLiteral("setting/tax2"), name2);
    settings.setValue(QStringLiteral("setting/taxrate2"), rate2);
}

CostItem *amountField(const QWidget *sheet, const QString &category, const QString &label)
{
    const auto fields = sheet->findChildren<CostItem *>();
    for (CostItem *field : fields)
        if (field->property("category").toString() == category &&
            field->property("itemLabel").isValid() &&
            field->property("itemLabel").toString() == label)
            return field;
    return nullptr;
}

void enterAmount(CostItem *field, const QString &text)
{
    // Keys, unlike setText, pass through the field's validator, and Return finishes the edit.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace FramorTest
