#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

class QSqlDatabase;
class QSqlError;
class QSqlRecord;

// A query whose statement is prepared once per connection and text and used again with new
// values: the part calculations run a few dozen texts thousands of times, and SQLite's parsing
// of a statement costs more than running one of these small lookups.
//
// It reads as a QSqlQuery (prepare, bind, exec, next, value). The statement is leased from the
// connection's cache while the query lives and goes back, reset, when it ends; a text that is
// already leased (a lookup inside the loop over its own result) gets a statement of its own.
// NamedConnection drops a connection's statements before it closes, and whoever changes the
// schema wholesale (a catalogue load) drops them too.
class PreparedQuery
{
public:
    explicit PreparedQuery(const QSqlDatabase &db);
    ~PreparedQuery();
    PreparedQuery(const PreparedQuery &) = delete;
    PreparedQuery &operator=(const PreparedQuery &) = delete;

    bool prepare(const QString &sql);
    void addBindValue(const QVariant &value);
    void bindValue(int position, const QVariant &value);
    bool exec();
    bool next();
    bool seek(int index);
    bool isActive() const;
    bool isValid() const;
    QVariant value(int index) const;
    QSqlRecord record() const;
    QSqlError lastError() const;
    QString lastQuery() const;
    // The query itself, for code that reads a result row.
    const QSqlQuery &query() const;

    // Forgets every statement kept for the connection (leased ones are not kept when they end).
    static void dropConnection(const QString &connectionName);

    // How many statements wait unleased in the connection's cache.
    static int keptStatements(const QString &connectionName);

    // Called with the text and the bound values of every statement run, while set (benchmarks
    // replay them).
    using Recorder = std::function<void(const QString &sql, const QVariantList &values)>;
    static void setRecorder(Recorder recorder);

private:
    void release();

    QString m_connection;
    QString m_sql;
    quint64 m_generation = 0;
    std::unique_ptr<QSqlQuery> m_query;
};
