#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// Holds every statement run on one SQLite connection, wherever it is run from, to a limit of
// its own running time. SQLite calls in every few thousand steps of a statement; the time the
// code that asked for it works on its rows does not count. A statement that runs long calls
// the check now and then, which may let the window repaint and answers false to stop it.
// A statement stopped at the limit is remembered by its text and the values bound to it: run
// again so on the same tables, it is stopped at its first call rather than waited for once
// more. With other values it is another statement, and runs.
class StatementWatch
{
public:
    // TimedOut: past the limit; Again: refused, as stopped at the limit before with the same
    // values or as a statement of a run that was stopped; Abandoned: the check answered false.
    enum class Stop { None, TimedOut, Again, Abandoned };

    // The check is first called once a statement has run this long, then this often.
    static constexpr qint64 askEveryMs = 50;

    void install(sqlite3 *handle);
    void uninstall(sqlite3 *handle);

    void setLimitMs(qint64 ms) { m_limitMs = ms; }
    qint64 limitMs() const { return m_limitMs; }
    void setCheck(std::function<bool()> check) { m_check = std::move(check); }
    std::function<bool()> check() const { return m_check; }
    // Told of each statement stopped at the limit, and of the refused one that stops a run, as
    // it stops: it must not use the connection.
    void setStopped(std::function<void(const QString &statement)> told)
    {
        m_told = std::move(told);
    }

    // A run: one piece of work whose statements share the limit. The first of them stopped at
    // the limit, or refused as stopped before, stops the run: each later statement is stopped at
    // its first call (one that ends before it is a moment old still runs) until the run ends.
    void beginRun() { m_run = Run::Open; }
    void endRun() { m_run = Run::None; }
    bool runStopped() const { return m_run == Run::Stopped; }

    // How the last statement that was stopped ended, and its text; cleared by takeStop().
    Stop lastStop() const { return m_stop; }
    QString stoppedStatement() const { return m_stoppedStatement; }
    void takeStop();
    // True while the check runs: nothing it runs may use the connection.
    bool isChecking() const { return m_checking; }
    // The tables changed: a statement stopped before may now end.
    void forgetStopped() { m_stoppedTexts.clear(); }

private:
    enum class Run { None, Open, Stopped };

    struct Running
    {
        sqlite3_stmt *statement = nullptr;
        qint64 spentNs = 0; // its own time so far
        qint64 askedNs = 0; // its time when the check was last called
        bool doomed = false;
    };

    qsizetype indexOf(const sqlite3_stmt *statement) const;
    static int onProgress(void *watch);
    static int onTrace(unsigned int type, void *watch, void *statement, void *detail);
    int progress();
    void started(sqlite3_stmt *statement);
    void yieldedRow(sqlite3_stmt *statement);
    void ended(sqlite3_stmt *statement);
    int stop(const Running &running, Stop how);

    qint64 m_limitMs = 30000;
    std::function<bool()> m_check;
    std::function<void(const QString &)> m_told;
    Run m_run = Run::None;
    // Started and not yet ended, the one running now last.
    QList<Running> m_running;
    qint64 m_lastNs = 0;
    bool m_handedBack = true; // a statement started or ended since the last call
    bool m_rowGiven = false;  // a row went to its caller since the last call
    qint64 m_rowNs = 0;       // when the last one did
    bool m_checking = false;
    Stop m_stop = Stop::None;
    QString m_stoppedStatement;
    QSet<QByteArray> m_stoppedTexts; // with their values
};
