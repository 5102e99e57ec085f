#include "scene/Material.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

namespace {

const QString connectionName = QStringLiteral("Material");

int authorize(void *, int action, const char *, const char *name, const char *, const char *)
{
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        if (name && sqlite3_stricmp(name, "load_extension") == 0)
            return SQLITE_DENY;
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

} // namespace

bool Material::open(QString *error)
{
    if (isOpen())
        return true;
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    sqlite3 *handle = sqliteHandle(db);
    if (!handle) {
        db.close();
        if (error)
            *error = QStringLiteral("The SQLite driver gives no database handle.");
        return false;
    }
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    if (sqlite3_set_authorizer(handle, authorize, nullptr) != SQLITE_OK) {
        db.close();
        if (error)
            *error = QStringLiteral("Cannot install the database authorizer.");
        return false;
    }
    return true;
}

void Material::close()
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

bool Material::isOpen()
{
    return QSqlDatabase::contains(connectionName) &&
           QSqlDatabase::database(connectionName, false).isOpen();
}

QList<Material::LineError> Material::runScript(const QString &sql)
{
    QList<LineError> errors;
    QSqlDatabase db = materialDatabase();
    QSqlQuery query(db);
    int lineNumber = 0;
    for (QStringView line : QStringView(sql).split(QLatin1Char('\n'))) {
        ++lineNumber;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QString statement = line.toString();
        if (!query.exec(statement))
            errors.append({lineNumber, statement, query.lastError().text()});
    }
    return errors;
}

QSqlDatabase materialDatabase()
{
    if (!QSqlDatabase::contains(connectionName))
        return QSqlDatabase();
    return QSqlDatabase::database(connectionName, false);
}

QString sqlText(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}
