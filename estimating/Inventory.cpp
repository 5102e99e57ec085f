#include "estimating/Inventory.h"

#include "core/OwnerOnly.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

namespace {
const QString connectionName = QStringLiteral("Inventory");
}

QString Inventory::defaultPath()
{
    const QString directory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (directory.isEmpty() || !QDir().mkpath(directory))
        return QString();
    return QDir(directory).filePath(QStringLiteral("inventory.db"));
}

bool Inventory::open(const QString &path, QString *error)
{
    close();
    // Made for the user alone before SQLite would make it open to all; its journals then take
    // the file's mode.
    if (!makeOwnerOnlyFile(path, error))
        return false;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(path);
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            // The key is the columns by which Delete finds a piece, so that Add/Modify's
            // "replace" changes the count of a piece rather than adding a second row.
            ok = q.exec(QStringLiteral(
                "create table if not exists stock (supplier TEXT NOT NULL, partnum TEXT NOT "
                "NULL, count INTEGER NOT NULL, color TEXT NOT NULL, length REAL NOT NULL, "
                "UNIQUE (supplier, partnum, color, length))"));
            if (!ok && error)
                *error = q.lastError().text();
        }
    }
    if (!ok)
        close();
    return ok;
}

void Inventory::close()
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

bool Inventory::isOpen()
{
    return QSqlDatabase::contains(connectionName) &&
           QSqlDatabase::database(connectionName, false).isOpen();
}
