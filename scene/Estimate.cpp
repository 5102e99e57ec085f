/*
 * Keeps one named SQLite connection for the whole program and passes each call on to it. The
 * methods are static and share that connection, so opening or closing it affects every user at
 * once.
 */
#include "scene/Estimate.h"

#include "core/NamedConnection.h"

namespace {
const NamedConnection connection(QStringLiteral("Estimate"));
}

// The tables are created only if missing, so an existing file keeps its own, even where their
// columns differ from those listed here.
bool Estimate::open(const QString &path, QString *error)
{
    // "insert or replace" needs the unique key to replace rather than add.
    return connection.openPrivateFile(
        path,
        {QStringLiteral("create table if not exists attributes (jobID INTEGER, "
                        "windowID TEXT, section_name TEXT, parameter TEXT, value TEXT, "
                        "UNIQUE (jobID, windowID, section_name, parameter))"),
         QStringLiteral("create table if not exists costtemplate (category TEXT, "
                        "itemlabel TEXT, tax1exempt INTEGER, tax2exempt INTEGER, "
                        "UNIQUE (category, itemlabel))"),
         QStringLiteral("create table if not exists costs (jobid INTEGER, "
                        "category TEXT, itemlabel TEXT, amount REAL, "
                        "UNIQUE (jobid, category, itemlabel))")},
        error);
}

void Estimate::close()
{
    connection.close();
}

bool Estimate::isOpen()
{
    return connection.isOpen();
}

QSqlDatabase Estimate::database()
{
    return connection.database();
}
