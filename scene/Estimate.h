#pragma once

#include <QSqlDatabase>
#include <QString>

// The SQLite file behind the connection "Estimate": item attributes, the cost template
// and the jobs' costs.
class Estimate
{
public:
    // Opens (creating when missing) the file and its tables; false with the error text.
    static bool open(const QString &path, QString *error = nullptr);
    static void close();
    static bool isOpen();
    // The connection, open or not; invalid before the first open and after close.
    static QSqlDatabase database();
};
