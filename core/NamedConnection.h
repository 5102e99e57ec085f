#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// One named connection of Qt's SQLite driver, as the stores keep theirs: opened afresh, reached
// by its name, closed and removed so that the name can be opened again.
class NamedConnection
{
public:
    explicit NamedConnection(const QString &name);

    // Opens `databaseName` (a file or ":memory:") on the name, dropping any earlier connection,
    // and runs `statements` in turn. On a failure the connection is closed again and `error`
    // holds the driver's text.
    bool open(const QString &databaseName, const QStringList &statements = {},
              QString *error = nullptr) const;
    // The same on a file made for the user alone first: SQLite would make it open to all, and
    // its journals take the file's mode.
    bool openPrivateFile(const QString &path, const QStringList &statements,
                         QString *error = nullptr) const;
    void close() const;
    bool isOpen() const;
    // The connection, open or not; invalid when the name has none.
    QSqlDatabase database() const;

private:
    QString m_name;
};
