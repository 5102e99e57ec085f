#include "scene/Estimate.h"

#include "core/OwnerOnly.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {
const QString connectionName = QStringLiteral("Estimate");
}

bool Estimate::open(const QString &path, QString *error)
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
            // "insert or replace" needs the unique key to replace rather than add.
            const QString tables[] = {
                QStringLiteral("create table if not exists attributes (jobID INTEGER, "
                               "windowID TEXT, section_name TEXT, parameter TEXT, value TEXT, "
                               "UNIQUE (jobID, windowID, section_name, parameter))"),
                QStringLiteral("create table if not exists costtemplate (category TEXT, "
                               "itemlabel TEXT, tax1exempt INTEGER, tax2exempt INTEGER, "
                               "UNIQUE (category, itemlabel))"),
                QStringLiteral("create table if not exists costs (jobid INTEGER, "
                               "category TEXT, itemlabel TEXT, amount REAL, "
                               "UNIQUE (jobid, category, itemlabel))"),
            };
            ok = true;
            for (const QString &statement : tables) {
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

void Estimate::close()
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

bool Estimate::isOpen()
{
    return QSqlDatabase::contains(connectionName) &&
           QSqlDatabase::database(connectionName, false).isOpen();
}
