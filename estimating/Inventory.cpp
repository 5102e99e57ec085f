#include "estimating/Inventory.h"

#include "core/NamedConnection.h"
#include "core/PrivateFiles.h"

#include <QDir>
#include <QStandardPaths>

namespace {
const NamedConnection connection(QStringLiteral("Inventory"));
}

QString Inventory::defaultPath()
{
    const QString directory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (directory.isEmpty() || !makePrivatePath(directory))
        return QString();
    return QDir(directory).filePath(QStringLiteral("inventory.db"));
}

bool Inventory::open(const QString &path, QString *error)
{
    // The key is the columns by which Delete finds a piece, so that Add/Modify's "replace"
    // changes the count of a piece rather than adding a second row.
    return connection.openPrivateFile(
        path,
        {QStringLiteral("create table if not exists stock (supplier TEXT NOT NULL, partnum TEXT "
                        "NOT NULL, count INTEGER NOT NULL, color TEXT NOT NULL, length REAL NOT "
                        "NULL, UNIQUE (supplier, partnum, color, length))")},
        error);
}

void Inventory::close()
{
    connection.close();
}

bool Inventory::isOpen()
{
    return connection.isOpen();
}

QSqlDatabase Inventory::database()
{
    return connection.database();
}
