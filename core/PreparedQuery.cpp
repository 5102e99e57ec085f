/*
 * Keeps prepared statements in a process-wide map from connection name to SQL text to idle
 * statements. prepare() moves a matching statement out of the map, or prepares a new one, and
 * release() moves it back when the object ends or prepares another text. Because a statement is in
 * the map only while idle, two objects cannot share one. A generation number per connection
 * decides whether a returning statement may be kept. The maps take no lock, so uses from several
 * threads must not overlap.
 */
#include "core/PreparedQuery.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>

#include <unordered_map>
#include <vector>

namespace {

// A text is rarely leased more than twice at once; more free statements than this are not kept.
constexpr size_t keptPerText = 4;
// Nor more texts than a catalogue's calculations use, should a caller build texts freely.
constexpr size_t keptTexts = 512;

struct ConnectionStatements
{
    // Zero marks an entry the map has just created; prepare() replaces it with a number from
    // generations(), whose first is 1.
    quint64 generation = 0;
    std::unordered_map<QString, std::vector<std::unique_ptr<QSqlQuery>>> free;
};

std::unordered_map<QString, ConnectionStatements> &cache()
{
    static std::unordered_map<QString, ConnectionStatements> statements;
    static const bool clearedAtExit = [] {
        // Statements must go while the driver is still there, not among the statics.
        qAddPostRoutine([] { cache().clear(); });
        return true;
    }();
    Q_UNUSED(clearedAtExit)
    return statements;
}

quint64 &generations()
{
    static quint64 count = 0;
    return count;
}

PreparedQuery::Recorder &recorder()
{
    static PreparedQuery::Recorder kept;
    return kept;
}

} // namespace

PreparedQuery::PreparedQuery(const QSqlDatabase &db)
    : m_connection(db.connectionName())
{
}

PreparedQuery::~PreparedQuery()
{
    release();
}

void PreparedQuery::release()
{
    if (!m_query)
        return;
    std::unique_ptr<QSqlQuery> query = std::move(m_query);
    // An empty text means that the preparation failed; the local pointer then destroys the
    // statement on return.
    if (m_sql.isEmpty())
        return;
    // Reset, so that it holds no read of the database while it waits.
    query->finish();
    auto it = cache().find(m_connection);
    // A changed generation means that dropConnection() ran during the lease: leased under 3,
    // dropped to 4, the statement is destroyed here.
    if (it == cache().end() || it->second.generation != m_generation)
        return;
    auto &free = it->second.free;
    // A full map still takes statements back for texts it already holds; only a new text is turned
    // away.
    if (free.size() >= keptTexts && free.find(m_sql) == free.end())
        return;
    std::vector<std::unique_ptr<QSqlQuery>> &kept = free[m_sql];
    if (kept.size() < keptPerText)
        kept.push_back(std::move(query));
}

bool PreparedQuery::prepare(const QString &sql)
{
    // Must come before the text is cleared, as release() files the old statement under it.
    release();
    m_sql.clear();
    ConnectionStatements &statements = cache()[m_connection];
    if (statements.generation == 0)
        statements.generation = ++generations();
    m_generation = statements.generation;
    const auto it = statements.free.find(sql);
    if (it != statements.free.end() && !it->second.empty()) {
        m_query = std::move(it->second.back());
        it->second.pop_back();
        m_sql = sql;
        return true;
    }
    // The false keeps this lookup from opening a closed connection.
    m_query = std::make_unique<QSqlQuery>(QSqlDatabase::database(m_connection, false));
    if (!m_query->prepare(sql))
        return false; // kept for its error, never cached
    m_sql = sql;
    return true;
}

void PreparedQuery::addBindValue(const QVariant &value)
{
    if (m_query)
        m_query->addBindValue(value);
}

void PreparedQuery::bindValue(int position, const QVariant &value)
{
    if (m_query)
        m_query->bindValue(position, value);
}

bool PreparedQuery::exec()
{
    if (!m_query)
        return false;
    if (recorder() && !m_sql.isEmpty())
        recorder()(m_sql, m_query->boundValues());
    return m_query->exec();
}

bool PreparedQuery::next()
{
    return m_query && m_query->next();
}

bool PreparedQuery::seek(int index)
{
    return m_query && m_query->seek(index);
}

bool PreparedQuery::isActive() const
{
    return m_query && m_query->isActive();
}

bool PreparedQuery::isValid() const
{
    return m_query && m_query->isValid();
}

QVariant PreparedQuery::value(int index) const
{
    return m_query ? m_query->value(index) : QVariant();
}

QSqlRecord PreparedQuery::record() const
{
    return m_query ? m_query->record() : QSqlRecord();
}

QSqlError PreparedQuery::lastError() const
{
    return m_query ? m_query->lastError() : QSqlError();
}

QString PreparedQuery::lastQuery() const
{
    return m_query ? m_query->lastQuery() : QString();
}

const QSqlQuery &PreparedQuery::query() const
{
    // Gives callers a valid reference when nothing was prepared.
    static const QSqlQuery none;
    return m_query ? *m_query : none;
}

void PreparedQuery::dropConnection(const QString &connectionName)
{
    const auto it = cache().find(connectionName);
    if (it == cache().end())
        return;
    it->second.free.clear();
    // Numbers come from one counter across connections and are not given twice, so an old lease
    // cannot match.
    it->second.generation = ++generations();
}

int PreparedQuery::keptStatements(const QString &connectionName)
{
    const auto it = cache().find(connectionName);
    if (it == cache().end())
        return 0;
    size_t kept = 0;
    for (const auto &text : it->second.free)
        kept += text.second.size();
    return int(kept);
}

void PreparedQuery::setRecorder(Recorder recorder)
{
    ::recorder() = std::move(recorder);
}
