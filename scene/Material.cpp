#include "scene/Material.h"

#include "core/Failures.h"
#include "core/Messages.h"
#include "core/NamedConnection.h"
#include "core/PreparedQuery.h"
#include "scene/StatementWatch.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace {

const NamedConnection connection(QStringLiteral("Material"));

int authorize(void *, int action, const char *, const char *name, const char *, const char *)
{
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        if (name && sqlite3_stricmp(name, "load_extension") == 0)
            return SQLITE_DENY;
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// The rows of the selects run since the database last changed.
struct Answers
{
    const sqlite3 *handle = nullptr;
    quint64 connection = 0; // Material's connection (opened or closed since: another one)
    unsigned int versions[2] = {0, 0}; // of "main" and "temp"
    int versionErrors[2] = {0, 0};     // "temp" is none until a temporary table is made
    QHash<QString, QList<QVariantList>> rows;
};

Answers &answers()
{
    static Answers kept;
    return kept;
}

quint64 &connectionCount()
{
    static quint64 count = 0;
    return count;
}

// The select and its bindings (their types and texts), each text after its length, as one key.
QString answerKey(const QString &sql, const QVariantList &bindings)
{
    QString key = QString::number(sql.size()) + QLatin1Char(':') + sql;
    for (const QVariant &binding : bindings) {
        const QString text = binding.toString();
        key += QLatin1Char('\0') + QString::number(binding.metaType().id()) + QLatin1Char(':') +
               QString::number(text.size()) + QLatin1Char(':') + text;
    }
    return key;
}

// Whether rows may be kept for the database behind `handle` as it is now: not while a
// transaction is open. Rows kept for another connection, or from before a change committed
// to "main" or "temp" (its data version then moves on), are forgotten first.
bool answersHold(sqlite3 *handle)
{
    if (!sqlite3_get_autocommit(handle))
        return false;
    Answers &kept = answers();
    unsigned int versions[2] = {0, 0};
    int errors[2] = {0, 0};
    const char *schemas[2] = {"main", "temp"};
    for (int i = 0; i < 2; ++i)
        errors[i] =
            sqlite3_file_control(handle, schemas[i], SQLITE_FCNTL_DATA_VERSION, &versions[i]);
    if (errors[0] != SQLITE_OK)
        return false;
    if (kept.handle != handle || kept.connection != connectionCount() ||
        kept.versions[0] != versions[0] || kept.versions[1] != versions[1] ||
        kept.versionErrors[0] != errors[0] || kept.versionErrors[1] != errors[1]) {
        kept.rows.clear();
        kept.handle = handle;
        kept.connection = connectionCount();
        std::copy(versions, versions + 2, kept.versions);
        std::copy(errors, errors + 2, kept.versionErrors);
    }
    return true;
}

constexpr int standardStatementLimitMs = 30000;

int &statementLimit()
{
    static int ms = 0;
    return ms;
}

bool &scriptRunning()
{
    static bool running = false;
    return running;
}

StatementWatch &watch()
{
    static StatementWatch kept;
    return kept;
}

QString stoppedText(qint64 limitMs)
{
    return QStringLiteral("The statement was stopped: it ran for more than %1 s.")
        .arg(limitMs / 1000.0);
}

// The statements stopped at the limit outside a catalogue script, for their boxes.
QStringList &stoppedStatements()
{
    static QStringList statements;
    return statements;
}

// The boxes of stopped statements come from the event loop: not from within the database,
// nor while a statement's check runs, which would let a box's own loop reach the database.
void showStoppedStatements()
{
    if (watch().isChecking()) {
        QTimer::singleShot(StatementWatch::askEveryMs, showStoppedStatements);
        return;
    }
    const QStringList statements = std::exchange(stoppedStatements(), {});
    for (const QString &statement : statements) {
        Messages::warning(nullptr, QStringLiteral("ERROR"), stoppedText(watch().limitMs()));
        Messages::warning(nullptr, QStringLiteral("SQL"), Messages::excerpt(statement));
    }
}

struct Run
{
    bool open = false;
    Failures *failures = nullptr; // null: the stop has the statement's boxes
};

Run &run()
{
    static Run current;
    return current;
}

void statementStopped(const QString &statement)
{
    // A script's lines are reported by the script's caller.
    if (scriptRunning())
        return;
    if (run().open && run().failures) {
        run().failures->addLast(
            QStringLiteral("Database Error:"),
            stoppedText(watch().limitMs()) +
                QStringLiteral("\nThe parts calculation was stopped with it: the parts list is "
                               "incomplete.\n") +
                Messages::excerpt(statement));
        return;
    }
    if (!QCoreApplication::instance())
        return;
    if (stoppedStatements().isEmpty())
        QTimer::singleShot(0, showStoppedStatements);
    stoppedStatements().append(statement);
}

bool runSelect(const QSqlDatabase &db, const QString &sql, const QVariantList &bindings,
               QList<QVariantList> *rows, QString *error)
{
    PreparedQuery q(db);
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant &binding : bindings)
            q.addBindValue(binding);
        ok = q.exec();
    }
    if (!ok) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    const int columns = q.record().count();
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(q.value(i));
        rows->append(row);
    }
    return true;
}

} // namespace

bool Material::open(QString *error)
{
    if (isOpen())
        return true;
    ++connectionCount();
    if (!connection.open(QStringLiteral(":memory:"), {}, error))
        return false;
    sqlite3 *handle = sqliteHandle(connection.database());
    if (!handle) {
        connection.close();
        if (error)
            *error = QStringLiteral("The SQLite driver gives no database handle.");
        return false;
    }
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    if (sqlite3_set_authorizer(handle, authorize, nullptr) != SQLITE_OK) {
        connection.close();
        if (error)
            *error = QStringLiteral("Cannot install the database authorizer.");
        return false;
    }
    // Every statement, the catalogue's and every query on it, is held to the limit.
    watch().setLimitMs(statementLimitMs());
    watch().setStopped(statementStopped);
    watch().forgetStopped();
    watch().install(handle);
    return true;
}

void Material::close()
{
    ++connectionCount();
    answers().rows.clear();
    if (sqlite3 *handle = isOpen() ? sqliteHandle(connection.database()) : nullptr)
        watch().uninstall(handle);
    connection.close();
}

bool Material::isOpen()
{
    return connection.isOpen();
}

int Material::statementLimitMs()
{
    return statementLimit() > 0 ? statementLimit() : standardStatementLimitMs;
}

void Material::setStatementLimitForTests(int ms)
{
    statementLimit() = ms;
    watch().setLimitMs(statementLimitMs());
}

void Material::setStatementCheck(std::function<bool()> check)
{
    watch().setCheck(std::move(check));
}

bool Material::isCheckingStatement()
{
    return watch().isChecking();
}

bool Material::isRunningScript()
{
    return scriptRunning();
}

bool Material::beginRun(Failures *failures)
{
    if (run().open)
        return false;
    run() = {true, failures};
    watch().beginRun();
    return true;
}

void Material::endRun()
{
    run() = {};
    watch().endRun();
}

bool Material::runStopped()
{
    return run().open && watch().runStopped();
}

QList<Material::LineError> Material::runScript(const QString &sql,
                                               const std::function<bool()> &keepGoing)
{
    QList<LineError> errors;
    if (scriptRunning()) {
        errors.append({0, QString(), QStringLiteral("Another catalogue script is running.")});
        return errors;
    }
    QSqlDatabase db = materialDatabase();
    // The script may drop and make tables again: no statement prepared before it is kept, and
    // one stopped before may end now.
    PreparedQuery::dropConnection(db.connectionName());
    watch().forgetStopped();
    // The script's own check while it runs, if it has one.
    const std::function<bool()> general = watch().check();
    if (keepGoing)
        watch().setCheck(keepGoing);
    scriptRunning() = true;
    QSqlQuery query(db);
    int lineNumber = 0;
    for (QStringView line : QStringView(sql).split(QLatin1Char('\n'))) {
        ++lineNumber;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QString statement = line.toString();
        watch().takeStop();
        if (query.exec(statement))
            continue;
        const StatementWatch::Stop stop = watch().lastStop();
        if (stop == StatementWatch::Stop::Abandoned)
            break;
        if (stop == StatementWatch::Stop::None)
            errors.append({lineNumber, statement, query.lastError().text()});
        else
            errors.append({lineNumber, statement, stoppedText(watch().limitMs()), true});
    }
    query.finish();
    scriptRunning() = false;
    watch().takeStop();
    watch().setCheck(general);
    return errors;
}

bool Material::select(const QString &sql, const QVariantList &bindings, QList<QVariantList> *rows,
                      QString *error)
{
    rows->clear();
    // Called back from a running statement: the connection must not be used meanwhile.
    if (scriptRunning() || watch().isChecking()) {
        if (error)
            *error = QStringLiteral("The catalogue database is busy running a catalogue.");
        return false;
    }
    const QSqlDatabase db = materialDatabase();
    sqlite3 *handle = db.isOpen() ? sqliteHandle(db) : nullptr;
    if (!handle || !answersHold(handle))
        return runSelect(db, sql, bindings, rows, error);
    QHash<QString, QList<QVariantList>> &kept = answers().rows;
    const QString key = answerKey(sql, bindings);
    const auto it = kept.constFind(key);
    if (it != kept.constEnd()) {
        *rows = *it;
        return true;
    }
    if (!runSelect(db, sql, bindings, rows, error))
        return false;
    if (kept.size() >= 4096) // a catalogue has far fewer details than this
        kept.clear();
    kept.insert(key, *rows);
    return true;
}

QSqlDatabase materialDatabase()
{
    return connection.database();
}

QString sqlText(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}
