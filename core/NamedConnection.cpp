/*
 * Opens, finds and closes a SQLite connection in Qt's registry of named connections. The object
 * holds nothing but the name, so its methods are const, and two objects with one name share one
 * connection. open() starts with close() and on a failure ends with it, so the name stays
 * registered only when every statement ran.
 */
#include "core/NamedConnection.h"

#include "core/OwnerOnly.h"
#include "core/PreparedQuery.h"

#include <QSqlError>
#include <QSqlQuery>

NamedConnection::NamedConnection(const QString &name)
    : m_name(name)
{
}

bool NamedConnection::open(const QString &databaseName, const QStringList &statements,
                           QString *error) const
{
    close();
    bool ok = false;
    {
        // The handle and the query must be gone before close() below, since removeDatabase()
        // expects no user of the connection to be left; the inner block sees to that.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(databaseName);
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            ok = true;
            for (const QString &statement : statements) {
                if (!q.exec(statement)) {
                    ok = false;
                    if (error)
                        *error = q.lastError().text();
                    break;
                }
            }
        }
    }
    if (!ok)
        close();
    return ok;
}

bool NamedConnection::openPrivateFile(const QString &path, const QStringList &statements,
                                      QString *error) const
{
    // Any earlier connection goes before the file is touched, as it may have the same file open.
    close();
    if (!makeOwnerOnlyFile(path, error))
        return false;
    return open(path, statements, error);
}

void NamedConnection::close() const
{
    PreparedQuery::dropConnection(m_name);
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        // The false keeps database() from opening a closed connection, which it does by default.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool NamedConnection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase NamedConnection::database() const
{
    if (!QSqlDatabase::contains(m_name))
        return QSqlDatabase();
    return QSqlDatabase::database(m_name, false);
}
