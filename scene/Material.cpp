#include "scene/Material.h"

#include "core/NamedConnection.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

namespace {

const NamedConnection connection(QStringLiteral("Material"));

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
    if (!connection.open(QStringLiteral(":memory:"), {}, error))
        return false;
    sqlite3 *handle = sqliteHandle(connection.database());
    if (!handle) {
        connection.close();
        if (error)
            *error = QStringLiteral("The SQLite driver gives no database handle.");
        return false;
    }
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    if (sqlite3_set_authorizer(handle, authorize, nullptr) != SQLITE_OK) {
        connection.close();
        if (error)
            *error = QStringLiteral("Cannot install the database authorizer.");
        return false;
    }
    return true;
}

void Material::close()
{
    connection.close();
}

bool Material::isOpen()
{
    return connection.isOpen();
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
    return connection.database();
}

QString sqlText(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}
