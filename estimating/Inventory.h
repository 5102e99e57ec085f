#pragma once

#include <QSqlDatabase>
#include <QString>

// The SQLite file behind the connection "Inventory": the estimator's own stock pieces, which
// the stock inventory editor keeps. Apart from the wizard's downloaded stock; nothing syncs
// the two.
class Inventory
{
public:
    // inventory.db in the application data directory (made when missing); empty when the
    // directory cannot be had.
    static QString defaultPath();
    // Opens (creating when missing) the file and its table; false with the error text.
    static bool open(const QString &path, QString *error = nullptr);
    static void close();
    static bool isOpen();
    // The connection, open or not; invalid before the first open and after close.
    static QSqlDatabase database();
};
