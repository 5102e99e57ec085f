/*
 * Holds one part's uncut pieces in memory, grouped by length, so that filling bars needs few
 * queries. load() reads the rows and, for a fill, marks the ones the fill's statement selects;
 * candidates() then lists the lengths still available, from memory when the marks can be relied on
 * and by query otherwise. first() picks a piece, take() advances its length's position, and
 * rollbackTo() steps those positions back in reverse order. The table itself is only read here, so
 * the caller has to keep its rows in step with what is taken and given back.
 */
#include "estimating/PartPieces.h"

#include "core/NumberFormat.h"
#include "scene/Material.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Returns false whatever the error, so that callers can report and leave in one statement; `error`
// may be null.
bool failed(const QSqlQuery &query, QString *error)
{
    const QSqlError e = query.lastError();
    if (error)
        *error = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return false;
}

bool isNumber(const QVariant &value)
{
    // Judged by the type the driver returned: a text that looks like a number, or a null, does not
    // count.
    const int type = value.typeId();
    return type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::Double;
}

// The stock term of the candidate statements: a bound length or the product's own.
QString stockTerm(double stockLength)
{
    return stockLength != 0 ? QStringLiteral(":stock") : QStringLiteral("p.stocksize");
}

void bindPart(QSqlQuery &query, const QString &supplier, const QString &partnum,
              double stockLength)
{
    // With 0 the statement reads p.stocksize and has no :stock placeholder to bind.
    if (stockLength != 0) {
        // Six digits, as everywhere else the bar's length is written.
        query.bindValue(QStringLiteral(":stock"), formatGeneral(stockLength).toDouble());
    }
    query.bindValue(QStringLiteral(":part"), sqlText(partnum));
    query.bindValue(QStringLiteral(":supplier"), sqlText(supplier));
}

} // namespace

bool PartPieces::load(const QString &supplier, const QString &partnum, double stockLength,
                      bool forFill, QString *error)
{
    m_supplier = supplier;
    m_partnum = partnum;
    m_stockLength = stockLength;
    // Set again only once everything has been read, so that holds() stays false after a load that
    // failed or was not for a fill.
    m_forFill = false;
    m_ownCandidates = false;
    m_stock = 0;
    m_lengths.clear();
    m_taken.clear();

    // The rows a commit may remove, by the filter of its statements; a length that is not a
    // number never lies between two numbers.
    QSqlQuery query(materialDatabase());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "select t, length, windowID, extension from TempParts where supplier = ? and "
        "partnum = ? and ifnull(width, 0) = 0 and typeof(length) in ('integer', 'real') "
        "order by t"));
    query.addBindValue(sqlText(supplier));
    query.addBindValue(sqlText(partnum));
    if (!query.exec())
        return failed(query, error);
    int order = 0;
    while (query.next()) {
        Piece piece;
        piece.t = query.value(0);
        piece.length = query.value(1).toDouble();
        piece.windowId = query.value(2).toString();
        piece.extension = query.value(3).toString();
        piece.order = order++;
        // The rows arrive in order of t, so each length's vector is sorted by `order`, which
        // first() relies on.
        m_lengths[piece.length].pieces.push_back(piece);
    }
    if (forFill && !loadCandidates(stockLength, error))
        return false;
    m_forFill = forFill;
    return true;
}

bool PartPieces::holds(const QString &supplier, const QString &partnum, double stockLength) const
{
    return m_forFill && supplier == m_supplier && partnum == m_partnum &&
           stockLength == m_stockLength;
}

// Marks the rows that the fill's own statement selects (at the product's stock length, once
// for every product row that matches, hence distinct).
bool PartPieces::loadCandidates(double stockLength, QString *error)
{
    QSqlQuery query(materialDatabase());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral(
            "select distinct t.t, %1 from TempParts t join products p on p.supplier = t.supplier "
            "and p.partnum = t.partnum where t.partnum = :part and t.supplier = :supplier and "
            "p.cutlist = 1 and ifnull(t.width, 0) = 0 and t.length > 1 and t.length < %1")
            .arg(stockTerm(stockLength)));
    bindPart(query, m_supplier, m_partnum, stockLength);
    if (!query.exec())
        return failed(query, error);

    // Pointers into the vectors are good here because no piece is added after load() has read the
    // rows. A t that is not an integer, or that occurs twice, cannot identify one piece, so the
    // marks are given up and the fill asks the database.
    QHash<qlonglong, Piece *> byT;
    bool own = true;
    for (auto &entry : m_lengths) {
        for (Piece &piece : entry.second.pieces) {
            if (piece.t.typeId() != QMetaType::LongLong || byT.contains(piece.t.toLongLong()))
                own = false;
            else
                byT.insert(piece.t.toLongLong(), &piece);
        }
    }
    QVariant stock;
    while (own && query.next()) {
        const QVariant t = query.value(0);
        const QVariant s = query.value(1);
        Piece *piece = t.typeId() == QMetaType::LongLong ? byT.value(t.toLongLong()) : nullptr;
        // One row with an unknown t, a stock length that is no number, or one that differs from
        // the rows before it ends the marking. Marks already set then do no harm, since
        // candidates() ignores them while m_ownCandidates is false.
        if (!piece || !isNumber(s) || (stock.isValid() && s.toDouble() != stock.toDouble())) {
            own = false;
            break;
        }
        stock = s;
        if (!piece->candidate) {
            piece->candidate = true;
            ++m_lengths[piece->length].candidates;
        }
    }
    m_ownCandidates = own;
    m_stock = stock.toDouble();
    return true;
}

bool PartPieces::candidates(QList<Row> &rows, QString *error) const
{
    if (!m_ownCandidates)
        return queryCandidates(rows, error);
    rows.clear();
    // The map ascends, so walking it backwards gives the longest first. The count is not rounded:
    // with stock 240 and length 50, seven pieces left give 4.8 and three left give 3.
    for (auto it = m_lengths.crbegin(); it != m_lengths.crend(); ++it) {
        const int left = it->second.candidates;
        if (left > 0)
            rows.append({it->first, std::min(m_stock / it->first, double(left)), m_stock});
    }
    return true;
}

bool PartPieces::queryCandidates(QList<Row> &rows, QString *error) const
{
    rows.clear();
    QSqlQuery query(materialDatabase());
    query.setForwardOnly(true);
    // Pieces are counted by their own rows, so that a product listed twice does not double
    // them.
    query.prepare(
        QStringLiteral(
            "select t.length, min(%1 / t.length, count(distinct t.t)), %1 from TempParts t "
            "join products p on p.supplier = t.supplier and p.partnum = t.partnum where "
            "t.partnum = :part and t.supplier = :supplier and p.cutlist = 1 and "
            "ifnull(t.width, 0) = 0 and t.length > 1 and t.length < %1 group by t.length "
            "order by t.length desc")
            .arg(stockTerm(m_stockLength)));
    bindPart(query, m_supplier, m_partnum, m_stockLength);
    if (!query.exec())
        return failed(query, error);
    while (query.next()) {
        rows.append(
            {query.value(0).toDouble(), query.value(1).toDouble(), query.value(2).toDouble()});
    }
    return true;
}

const PartPieces::Piece *PartPieces::first(double low, double high, double kerf,
                                           double stock) const
{
    // Only the next untaken piece of each length needs a look, as it has that length's smallest
    // order. If 40 has orders 5 and 9 left and 42 has order 2, a range of 40 to 42 yields the
    // piece of 42. The range includes both ends.
    const Piece *found = nullptr;
    for (auto it = m_lengths.lower_bound(low); it != m_lengths.end() && it->first <= high; ++it) {
        const Length &length = it->second;
        if (length.next >= length.pieces.size() || !(it->first + kerf <= stock))
            continue;
        const Piece &piece = length.pieces[length.next];
        if (!found || piece.order < found->order)
            found = &piece;
    }
    return found;
}

void PartPieces::take(const Piece *piece)
{
    // It is the length's next piece that is taken, whichever one is passed, so `piece` must be a
    // first() answer with no take() or rollbackTo() in between.
    Length &length = m_lengths.at(piece->length);
    if (length.pieces[length.next].candidate)
        --length.candidates;
    ++length.next;
    // The address stays valid because a std::map does not move its entries; load() clears this
    // list along with them.
    m_taken.push_back(&length);
}

void PartPieces::rollbackTo(int mark)
{
    // The last taken comes back first. `next` has to step back before the candidate flag is read,
    // since it then points at the piece being returned. A mark at or above the present size
    // changes nothing.
    while (int(m_taken.size()) > mark) {
        Length *length = m_taken.back();
        m_taken.pop_back();
        --length->next;
        if (length->pieces[length->next].candidate)
            ++length->candidates;
    }
}
