/*
 * Swaps the contents of the stock table for a list of inventory pieces, all or nothing. replace()
 * opens a savepoint on the material connection, creates the table when it is missing, empties it
 * and runs one prepared insert per piece; releasing the savepoint completes the change. A step
 * that fails inside the savepoint records its statement and error text, then rolls back, so the
 * earlier rows stay. Both texts are cleared at the start of each call.
 */
#include "estimating/MaterialStock.h"

#include "core/Messages.h"
#include "core/NumberFormat.h"
#include "estimating/InventoryReply.h"
#include "scene/Material.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

const char *const createStatement =
    "CREATE TABLE IF NOT EXISTS stock (supplier VARCHAR(100)  NULL,partnum VARCHAR(200)  "
    "NULL,count INTEGER  NULL,length FLOAT  NULL,color VARCHAR(50)  NULL)";
const char *const insertStatement =
    "insert into stock (supplier, partnum, count, length, color) values (?, ?, ?, ?, ?)";

QString errorText(const QSqlQuery &query)
{
    const QSqlError error = query.lastError();
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// The statement is shown in a box: each value as far as a box quotes one.
QString quoted(const QString &text)
{
    // Shortened before the quotes are doubled, so that the cut cannot split a doubled pair: 3' bar
    // is shown as '3'' bar'.
    QString doubled = Messages::excerpt(text);
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString shownInsert(const InventoryPiece &piece)
{
    // One arg() call takes all five values, so a %1 inside a supplier's or part's text is not
    // filled in by a later value.
    return QStringLiteral("insert into stock (supplier, partnum, count, length, color) values "
                          "(%1, %2, %3, %4, %5)")
        .arg(quoted(piece.supplier), quoted(piece.partnum), QString::number(piece.count),
             formatShortest(piece.length), quoted(piece.color));
}

} // namespace

MaterialStock::Result MaterialStock::replace(const QList<InventoryPiece> &pieces)
{
    m_statement.clear();
    m_error.clear();
    QSqlQuery query(materialDatabase());
    // A savepoint, so that the replacement also nests in a transaction that is already open.
    if (!query.exec(QStringLiteral("savepoint stock_download"))) {
        // There is no savepoint to undo yet, and statement() stays empty for this failure.
        m_error = errorText(query);
        return Result::Failed;
    }
    auto undo = [] {
        // Rolling back to a savepoint leaves it open; without the release, later work on the
        // connection would still be nested in it.
        QSqlQuery rollback(materialDatabase());
        rollback.exec(QStringLiteral("rollback to stock_download"));
        rollback.exec(QStringLiteral("release stock_download"));
    };

    if (!query.exec(QString::fromLatin1(createStatement))) {
        m_statement = QString::fromLatin1(createStatement);
        m_error = errorText(query);
        undo();
        return Result::CreateFailed;
    }
    if (!query.exec(QStringLiteral("delete from stock"))) {
        m_statement = QStringLiteral("delete from stock");
        m_error = errorText(query);
        undo();
        return Result::Failed;
    }
    if (!query.prepare(QString::fromLatin1(insertStatement))) {
        m_statement = QString::fromLatin1(insertStatement);
        m_error = errorText(query);
        undo();
        return Result::Failed;
    }
    for (const InventoryPiece &piece : pieces) {
        // Bound by position: the order must stay that of the column list in insertStatement, count
        // before length.
        query.addBindValue(sqlText(piece.supplier));
        query.addBindValue(sqlText(piece.partnum));
        query.addBindValue(piece.count);
        query.addBindValue(piece.length);
        query.addBindValue(sqlText(piece.color));
        if (!query.exec()) {
            m_statement = shownInsert(piece);
            m_error = errorText(query);
            undo();
            return Result::InsertFailed;
        }
    }
    if (!query.exec(QStringLiteral("release stock_download"))) {
        m_statement = QStringLiteral("release stock_download");
        m_error = errorText(query);
        undo();
        return Result::Failed;
    }
    return Result::Replaced;
}
