#include "scene/StatementWatch.h"

#include <QElapsedTimer>

#include <sqlite3.h>

#include <ctime>

namespace {

// SQLite calls the watch every this many virtual machine steps: a few hundred microseconds.
constexpr int watchInstructions = 10000;
constexpr qint64 nsPerMs = 1000000;
constexpr qint64 rowWorkNs = 10 * nsPerMs;

// Read at every row a statement gives: the coarse clock costs a few nanoseconds, and its few
// milliseconds of grain are nothing against the limits counted with it.
qint64 nowNs()
{
#ifdef CLOCK_MONOTONIC_COARSE
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
#else
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.nsecsElapsed();
#endif
}

// The statement's text with the values bound to it.
QByteArray boundText(sqlite3_stmt *statement)
{
    char *expanded = sqlite3_expanded_sql(statement);
    if (!expanded)
        return QByteArray(sqlite3_sql(statement));
    const QByteArray text(expanded);
    sqlite3_free(expanded);
    return text;
}

} // namespace

void StatementWatch::install(sqlite3 *handle)
{
    m_running.clear();
    m_handedBack = true;
    sqlite3_progress_handler(handle, watchInstructions, &StatementWatch::onProgress, this);
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW | SQLITE_TRACE_PROFILE,
                     &StatementWatch::onTrace, this);
}

void StatementWatch::uninstall(sqlite3 *handle)
{
    sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    m_running.clear();
}

void StatementWatch::takeStop()
{
    m_stop = Stop::None;
    m_stoppedStatement.clear();
}

int StatementWatch::onProgress(void *watch)
{
    return static_cast<StatementWatch *>(watch)->progress();
}

int StatementWatch::onTrace(unsigned int type, void *watch, void *statement, void *detail)
{
    auto *self = static_cast<StatementWatch *>(watch);
    auto *stmt = static_cast<sqlite3_stmt *>(statement);
    switch (type) {
    case SQLITE_TRACE_STMT: {
        // A trigger's program starts within its statement ("-- " and the trigger's name).
        const char *text = static_cast<const char *>(detail);
        if (!(text && text[0] == '-' && text[1] == '-'))
            self->started(stmt);
        break;
    }
    case SQLITE_TRACE_ROW:
        self->yieldedRow(stmt);
        break;
    case SQLITE_TRACE_PROFILE:
        self->ended(stmt);
        break;
    default:
        break;
    }
    return 0;
}

qsizetype StatementWatch::indexOf(const sqlite3_stmt *statement) const
{
    for (qsizetype i = m_running.size() - 1; i >= 0; --i) {
        if (m_running.at(i).statement == statement)
            return i;
    }
    return -1;
}

void StatementWatch::started(sqlite3_stmt *statement)
{
    const qsizetype again = indexOf(statement);
    if (again >= 0)
        m_running.removeAt(again);
    Running running;
    running.statement = statement;
    // The set is nearly always empty: most statements cost no look-up.
    running.doomed = !m_stoppedTexts.isEmpty() && m_stoppedTexts.contains(boundText(statement));
    m_running.append(running);
    m_handedBack = true;
}

void StatementWatch::yieldedRow(sqlite3_stmt *statement)
{
    m_rowGiven = true;
    m_rowNs = nowNs();
    // The statement that gave a row is the one its caller steps next, as a rule.
    const qsizetype at = indexOf(statement);
    if (at >= 0 && at != m_running.size() - 1)
        m_running.move(at, m_running.size() - 1);
}

void StatementWatch::ended(sqlite3_stmt *statement)
{
    const qsizetype at = indexOf(statement);
    if (at >= 0)
        m_running.removeAt(at);
    m_handedBack = true;
}

int StatementWatch::progress()
{
    const qint64 now = nowNs();
    if (m_running.isEmpty()) {
        m_handedBack = false;
        m_lastNs = now;
        return 0;
    }
    Running &running = m_running.last();
    if (running.doomed || m_run == Run::Stopped)
        return stop(running, Stop::Again);
    // Since the last call the statement ran, and its caller took the rows it gave. A caller
    // that works on a row for a while (it runs other statements, or takes more than
    // rowWorkNs) has that time to itself; one that takes rows as fast as they come has not,
    // or a view that gives rows without end would never stop.
    const bool callerWorked = m_handedBack || (m_rowGiven && now - m_rowNs > rowWorkNs);
    m_handedBack = false;
    m_rowGiven = false;
    if (!callerWorked)
        running.spentNs += now - m_lastNs;
    m_lastNs = now;
    if (running.spentNs > m_limitMs * nsPerMs) {
        m_stoppedTexts.insert(boundText(running.statement));
        return stop(running, Stop::TimedOut);
    }
    if (!m_check || m_checking || running.spentNs - running.askedNs < askEveryMs * nsPerMs)
        return 0;
    running.askedNs = running.spentNs;
    sqlite3_stmt *const statement = running.statement;
    m_checking = true;
    const bool goOn = m_check();
    m_checking = false;
    // The check's own time is not the statement's.
    m_lastNs = nowNs();
    if (goOn)
        return 0;
    Running stopped;
    stopped.statement = statement;
    return stop(stopped, Stop::Abandoned);
}

int StatementWatch::stop(const Running &running, Stop how)
{
    m_stop = how;
    m_stoppedStatement = QString::fromUtf8(sqlite3_sql(running.statement));
    // A stop at the limit is news; within a run only the first stop is, whatever its kind.
    bool news = how == Stop::TimedOut;
    if (m_run != Run::None && how != Stop::Abandoned) {
        news = m_run == Run::Open;
        m_run = Run::Stopped;
    }
    if (news && m_told)
        m_told(m_stoppedStatement);
    return 1;
}
