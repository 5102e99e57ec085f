#include "scene/Material.h"

#include "core/NamedConnection.h"
#include "core/PreparedQuery.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>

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
// SQLite calls the watch every this many virtual machine steps: a few hundred microseconds.
constexpr int watchInstructions = 10000;
constexpr qint64 askEveryMs = 50;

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

// What the progress handler knows of the statement in hand. Its clock starts at the
// statement's first call, so that the many statements too short to reach one cost nothing.
struct StatementWatch
{
    qint64 limitMs = 0;
    const std::function<bool()> *keepGoing = nullptr;
    QElapsedTimer clock;
    qint64 askedAt = 0;
    bool timedOut = false;
    bool abandoned = false;

    void startStatement()
    {
        clock.invalidate();
        timedOut = false;
    }
};

int watchStatement(void *data)
{
    auto *watch = static_cast<StatementWatch *>(data);
    if (!watch->clock.isValid()) {
        watch->clock.start();
        watch->askedAt = 0;
        return 0;
    }
    const qint64 elapsed = watch->clock.elapsed();
    if (elapsed > watch->limitMs) {
        watch->timedOut = true;
        return 1;
    }
    if (*watch->keepGoing && elapsed - watch->askedAt >= askEveryMs) {
        watch->askedAt = elapsed;
        if (!(*watch->keepGoing)()) {
            watch->abandoned = true;
            return 1;
        }
    }
    return 0;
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
    return true;
}

void Material::close()
{
    ++connectionCount();
    answers().rows.clear();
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
}

bool Material::isRunningScript()
{
    return scriptRunning();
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
    // The script may drop and make tables again: no statement prepared before it is kept.
    PreparedQuery::dropConnection(db.connectionName());
    sqlite3 *handle = db.isOpen() ? sqliteHandle(db) : nullptr;
    StatementWatch watch;
    watch.limitMs = statementLimitMs();
    watch.keepGoing = &keepGoing;
    if (handle)
        sqlite3_progress_handler(handle, watchInstructions, watchStatement, &watch);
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
        watch.startStatement();
        if (query.exec(statement))
            continue;
        if (watch.abandoned)
            break;
        if (watch.timedOut) {
            errors.append({lineNumber, statement,
                           QStringLiteral("The statement was stopped: it ran for more than %1 s.")
                               .arg(watch.limitMs / 1000.0),
                           true});
        } else {
            errors.append({lineNumber, statement, query.lastError().text()});
        }
    }
    query.finish();
    scriptRunning() = false;
    if (handle)
        sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    return errors;
}

bool Material::select(const QString &sql, const QVariantList &bindings, QList<QVariantList> *rows,
                      QString *error)
{
    rows->clear();
    // Called back from a running statement: the connection must not be used meanwhile.
    if (scriptRunning()) {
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
