#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>

class Failures;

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

    // A statement that runs longer than this is stopped: 30 s. It holds for every statement on
    // the database, the catalogue's own and every query the program makes on it, counting the
    // statement's own time and not its rows' time with their caller. A catalogue statement
    // makes one table or index or inserts rows, and the slowest of a real catalogue or of a
    // query on it takes a second or two even on a slow, loaded machine, so only one that would
    // never end meets it (a catalogue view that recurses without end). A query stopped so fails
    // as a failed query does, and two boxes follow from the event loop: "ERROR" with the stop,
    // "SQL" with the query's start; run again with the same values on the same tables it is
    // stopped at once. Within a StatementRun the stop ends the run and is told once.
    static int statementLimitMs();
    // Tests shorten it; a value below 1 restores the standard limit.
    static void setStatementLimitForTests(int ms);
    // Called while a statement runs long (past 50 ms, then every 50 ms or so): it may repaint,
    // but nothing it runs may use this database (selects are refused meanwhile); false stops
    // the statement (a close). A catalogue script may bring its own.
    static void setStatementCheck(std::function<bool()> check);
    // True while that check runs.
    static bool isCheckingStatement();

    // Opens the connection (once; later calls keep the open one). Downloaded SQL may fill the
    // database but not reach files: ATTACH, DETACH (and VACUUM INTO, which attaches) are refused
    // for the connection's life and extension loading stays off.
    static bool open(QString *error = nullptr);
    static void close();
    static bool isOpen();

    // Runs catalogue SQL, one statement per line; blank lines are skipped. Returns the lines that
    // failed with the database's error text; the others have run. While a statement runs,
    // `keepGoing` (else the statement check) is called every 50 ms or so, as the statement check
    // is; when it answers false the statement is stopped and the rest of the script is not run.
    static QList<LineError> runScript(const QString &sql,
                                      const std::function<bool()> &keepGoing = {});
    // True while runScript runs.
    static bool isRunningScript();

    // The run of statements that a StatementRun opens and ends; false when one is open already,
    // which the new one then joins. With `failures` (a parts calculation's) the stop is told
    // there as a "Database Error:" that ends them, else by the statement's boxes.
    static bool beginRun(Failures *failures);
    static void endRun();
    // A statement of the open run was stopped: the rest of it is refused.
    static bool runStopped();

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
