#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>

// The in-memory SQLite database "Material" that holds the downloaded catalogues and the
// working tables (parts, TempParts, oversize, stock).
class Material
{
public:
    struct LineError
    {
        int line = 0; // 1-based line of the script
        QString statement;
        QString error;
        bool timedOut = false; // stopped after running past statementLimitMs()
    };

    // A script statement that runs longer than this is stopped: 30 s. A catalogue statement
    // makes one table or index or inserts rows; the slowest of a real catalogue takes a second
    // or two even on a slow, loaded machine, so only one that would never end meets it.
    static int statementLimitMs();
    // Tests shorten it; a value below 1 restores the standard limit.
    static void setStatementLimitForTests(int ms);

    // Opens the connection (once; later calls keep the open one). Downloaded SQL may fill the
    // database but not reach files: ATTACH, DETACH (and VACUUM INTO, which attaches) are refused
    // for the connection's life and extension loading stays off.
    static bool open(QString *error = nullptr);
    static void close();
    static bool isOpen();

    // Runs catalogue SQL, one statement per line; blank lines are skipped. Returns the lines that
    // failed with the database's error text; the others have run. While a statement runs,
    // `keepGoing` is called every 50 ms or so (it may let the event loop run, but nothing
    // it runs may use this database: selects are refused meanwhile); when it answers false
    // the statement is stopped and the rest of the script is not run.
    static QList<LineError> runScript(const QString &sql,
                                      const std::function<bool()> &keepGoing = {});
    // True while runScript runs.
    static bool isRunningScript();

    // The rows a catalogue select gives with `bindings` bound in order, each row's values as
    // QSqlQuery gives them; false, and no rows, when it cannot run (the error in `error`).
    // Every member of a detail asks the same as a window is read, window after window: the
    // rows are kept for as long as the database is as it was (the same connection, nothing
    // committed since and no transaction open, whose changes would not show).
    static bool select(const QString &sql, const QVariantList &bindings, QList<QVariantList> *rows,
                       QString *error = nullptr);
};

// The Material connection (invalid while it is not open).
QSqlDatabase materialDatabase();

// A text to bind to a statement. A null QString binds as SQL NULL, which equals nothing, so an
// unset detail or id would never match the catalogue's empty texts.
QString sqlText(const QString &text);
