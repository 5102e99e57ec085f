/*
 * Copies catalogue pieces into the working table TempParts, then packs them into stock bars one at
 * a time and deletes each piece as it is placed. optimizePart() asks workEntries() for the parts
 * to cut and calls fillBar() for each until no further bar can be filled. fillBar() reads the
 * lengths through PartPieces, picks a pattern greedily or by search, and hands it to commit().
 * commit() must keep the table and the PartPieces in step, because later bars choose from the
 * pieces in memory. Errors meet in fail(), whose flag blocks further fills until resetTempParts()
 * clears it.
 */
#include "estimating/CutListOptimiser.h"

#include "core/Logging.h"
#include "core/Messages.h"
#include "core/NumberFormat.h"
#include "estimating/BestFitSearch.h"
#include "estimating/PartPieces.h"
#include "scene/LengthText.h"
#include "scene/Material.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace {

// A bar holds only what the search thinks it does if no other pattern passes this share.
constexpr double searchStop = 0.99;

QString errorText(const QSqlQuery &query)
{
    const QSqlError error = query.lastError();
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// Whole pieces from a count (as the database gives it: QVariant::toInt would round).
int wholeCount(double count)
{
    // Written as a negated test so that NaN also gives 0, as does a count below 1 such as 0.5.
    if (!(count >= 1))
        return 0;
    // The cast truncates, so 2.7 gives 2. The cap comes first because converting a double beyond
    // the range of int is undefined.
    return count >= 1e9 ? 1000000000 : int(count);
}

} // namespace

CutListOptimiser::CutListOptimiser(QWidget *dialogWindow, QObject *parent)
    : QObject(parent)
    , m_dialogWindow(dialogWindow)
{
}

CutListOptimiser::~CutListOptimiser()
{
    // The dialog is a child of the dialog window, which may have destroyed it already; the
    // QPointer is then null and the delete does nothing.
    delete m_progress;
}

CutListOptimiser::Method CutListOptimiser::methodFor(bool biggestChecked, bool bestChecked)
{
    if (bestChecked && !biggestChecked)
        return Method::BestFit;
    if (biggestChecked && !bestChecked)
        return Method::BiggestFirst;
    return Method::None;
}

QProgressDialog *CutListOptimiser::progressDialog() const
{
    return m_progress;
}

bool CutListOptimiser::resetTempParts(const QString &partnum)
{
    // Clearing m_failed lets fillBar() work again. An earlier abort and any failures not yet taken
    // stay as they are.
    m_failed = false;
    m_lastError.clear();
    return copyParts(partnum, true);
}

bool CutListOptimiser::reloadTempParts(const QString &partnum)
{
    return copyParts(partnum, false);
}

bool CutListOptimiser::copyParts(const QString &partnum, bool deleteAll)
{
    QSqlDatabase db = materialDatabase();
    QSqlQuery query(db);
    const bool onePart = !partnum.isEmpty();
    // An empty part number replaces the whole table, even on a reload, since the insert below then
    // copies every part.
    if (deleteAll || !onePart) {
        if (!query.exec(QStringLiteral("delete from TempParts"))) {
            fail(errorText(query));
            return false;
        }
    } else {
        query.prepare(QStringLiteral("delete from TempParts where partnum = ?"));
        query.addBindValue(partnum);
        if (!query.exec()) {
            fail(errorText(query));
            return false;
        }
    }

    // The columns of parts as the catalogue made them, with the piece count rewritten for
    // the rows that are split into one row per piece.
    const QSqlRecord columns = db.record(QStringLiteral("parts"));
    // A missing table yields an empty record, from which the insert below would be built without
    // columns.
    if (columns.isEmpty()) {
        fail(QStringLiteral("The table parts is missing."));
        return false;
    }
    // A count of 2.5 fails the whole-number test, so that row is copied once with its count
    // unchanged.
    const QString split = QStringLiteral("(p.length > 1 and p.count > 1 and "
                                         "p.count = cast(p.count as integer))");
    QStringList names;
    QStringList values;
    // Columns are named on both sides, so their order in TempParts does not matter, but it must
    // have every column of parts as well as t.
    for (int i = 0; i < columns.count(); ++i) {
        const QString name =
            db.driver()->escapeIdentifier(columns.fieldName(i), QSqlDriver::FieldName);
        names << name;
        if (columns.fieldName(i).compare(QLatin1String("count"), Qt::CaseInsensitive) == 0)
            values << QStringLiteral("case when %1 then 1 else p.%2 end").arg(split, name);
        else
            values << QStringLiteral("p.") + name;
    }
    // piece counts from 1 to the largest count among the rows to split, or just 1 when there are
    // none. A split row with count 3 joins k = 1, 2 and 3 and becomes three rows of count 1; any
    // other row joins k = 1 alone.
    QString sql =
        QStringLiteral("insert into TempParts (%1, t) "
                       "with recursive piece(k) as (select 1 union all select k + 1 from piece "
                       "where k < (select ifnull(max(p.count), 1) from parts p where %2)) "
                       "select %3, null from parts p join piece "
                       "on piece.k = 1 or (%2 and piece.k <= p.count)")
            .arg(names.join(QStringLiteral(", ")), split, values.join(QStringLiteral(", ")));
    if (onePart)
        sql += QStringLiteral(" where p.partnum = ?");
    // Copies go in by catalogue order, with the pieces of one row together; commit() favours the
    // piece copied first.
    sql += QStringLiteral(" order by p.rowid, piece.k");
    query.prepare(sql);
    if (onePart)
        query.addBindValue(partnum);
    if (!query.exec()) {
        fail(errorText(query));
        return false;
    }
    return true;
}

bool CutListOptimiser::candidates(const PartPieces &pieces, QList<Candidate> &rows, double &stock)
{
    rows.clear();
    stock = 0;
    QList<PartPieces::Row> lengths;
    QString error;
    if (!pieces.candidates(lengths, &error)) {
        fail(error);
        return false;
    }
    for (const PartPieces::Row &row : std::as_const(lengths)) {
        // Set before the test below, so the stock length is known even when every piece is
        // oversize. With a stock of 6000, a piece of 5995 needs 5999.7625 and stays, while one of
        // 5996 needs 6000.7625 and is left out.
        stock = row.stock;
        // A piece that leaves no room for its kerf is never cut: it is oversize.
        if (row.length + Kerf > row.stock)
            continue;
        rows.append({row.length, wholeCount(row.count)});
    }
    return true;
}

// Takes the rows in the order given, without sorting, and places every piece that still fits; a
// length that no longer fits does not stop the shorter ones after it. With a stock of 6000, two
// pieces of 2500 use 5009.525, one of 900 brings that to 5914.2875, and a second 900 no longer
// fits. The leftover is 85.7125 and the yield about 0.986.
void CutListOptimiser::biggestFirst(StockBar &bar, const QList<Candidate> &rows,
                                    double stock) const
{
    bar.cuts.clear();
    bar.cutLengths.clear();
    double used = 0;
    for (const Candidate &row : rows) {
        for (int i = 0; i < row.count; ++i) {
            if (row.length + Kerf <= stock - used) {
                bar.cuts.append(formatGeneral(row.length));
                bar.cutLengths.append(row.length);
                used += row.length + Kerf;
            }
        }
    }
    // The kerfs count as used material, so they raise the yield and are not part of the leftover.
    bar.yield = used / stock;
    bar.leftover = stock - used;
}

bool CutListOptimiser::bestFit(StockBar &bar, const QList<Candidate> &rows, double stock) const
{
    QList<BestFitSearch::Digit> candidates;
    for (const Candidate &row : rows)
        candidates.append({row.length, row.count});
    const QList<BestFitSearch::Digit> digits = BestFitSearch::digitsFor(candidates, stock);

    // The previous bar's pattern again, when every length of it (as its text reads back)
    // still has the pieces; its yield and leftover stay.
    if (!bar.cuts.isEmpty()) {
        bool reusable = true;
        QStringList seen;
        // Each distinct length is checked once against its full number in the pattern: three cuts
        // of 1200 need a digit of that length with a maxCount of at least 3.
        for (const QString &cut : std::as_const(bar.cuts)) {
            if (seen.contains(cut))
                continue;
            seen << cut;
            const int needed = int(bar.cuts.count(cut));
            // The comparison below is exact, so a length that its text rounds may find no match,
            // and the search then runs afresh.
            const double length = cut.toDouble();
            bool found = false;
            for (const BestFitSearch::Digit &digit : digits) {
                if (digit.length == length && digit.maxCount >= needed) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                reusable = false;
                break;
            }
        }
        if (reusable) {
            // Rebuilt from the same text that was just matched, so commit() looks for the lengths
            // that were checked.
            bar.cutLengths.clear();
            for (const QString &cut : std::as_const(bar.cuts))
                bar.cutLengths.append(cut.toDouble());
            return true;
        }
    }

    BestFitSearch search(digits, stock, Kerf);
    search.run();
    bar.cuts.clear();
    bar.cutLengths.clear();
    bar.yield = search.total() / stock;
    bar.leftover = stock - search.total();
    // The counts run parallel to digits, so digits must keep its order after the search is built.
    // Both lists of the bar grow together because commit() pairs them by index.
    for (int i = 0; i < digits.size(); ++i) {
        for (int n = 0; n < search.counts().at(i); ++n) {
            bar.cuts.append(formatGeneral(digits.at(i).length));
            bar.cutLengths.append(digits.at(i).length);
        }
    }
    return !bar.cuts.isEmpty();
}

// Starts with empty pieces, so the rows are read again on each call, and TempParts may change
// between calls.
bool CutListOptimiser::fillStockBar(StockBar &bar)
{
    PartPieces pieces;
    return fillBar(bar, pieces);
}

// `pieces` are read for the bar's part unless they hold it already.
bool CutListOptimiser::fillBar(StockBar &bar, PartPieces &pieces)
{
    if (m_failed || m_method == Method::None)
        return false;
    // The test uses the length asked for, which may be 0, and not the length finally used.
    if (!pieces.holds(bar.supplier, bar.partnum, bar.stockLength)) {
        QString error;
        if (!pieces.load(bar.supplier, bar.partnum, bar.stockLength, true, &error)) {
            fail(error);
            return false;
        }
    }
    QList<Candidate> rows;
    double stock = 0;
    // Having nothing left to cut also returns false but leaves m_failed unset, which is how
    // optimizePart() tells a finished part from an error.
    if (!candidates(pieces, rows, stock) || rows.isEmpty())
        return false;

    bool filled = false;
    if (m_method == Method::BiggestFirst) {
        biggestFirst(bar, rows, stock);
        filled = !bar.cuts.isEmpty();
    } else {
        filled = bestFit(bar, rows, stock);
    }
    if (!filled)
        return false;

    // Kept so that a failed commit hands the bar back with the length the caller asked for.
    const double requested = bar.stockLength;
    // The commit takes only pieces that this bar could hold.
    bar.stockLength = stock;
    QSqlQuery query(materialDatabase());
    if (!commit(bar, pieces, query)) {
        bar.stockLength = requested;
        return false;
    }
    return true;
}

bool CutListOptimiser::commitCuts(StockBar &bar, QSqlQuery &query)
{
    // Cleared before loading, so a failed load leaves no labels from an earlier commit.
    bar.labels.clear();
    PartPieces pieces;
    QString error;
    if (!pieces.load(bar.supplier, bar.partnum, bar.stockLength, false, &error)) {
        fail(error);
        return false;
    }
    return commit(bar, pieces, query);
}

// Deletes one row per cut inside a savepoint and takes the same piece out of the memory copy. The
// query must belong to the Material connection, since the rollback runs there. A stock length of 0
// sets no practical upper limit on the pieces.
bool CutListOptimiser::commit(StockBar &bar, PartPieces &pieces, QSqlQuery &query)
{
    bar.labels.clear();
    if (!query.exec(QStringLiteral("savepoint cut_bar"))) {
        fail(errorText(query));
        return false;
    }
    // Only pieces that the fill could have chosen: a piece of another supplier, with a width,
    // or without room for its kerf must not go in place of the one that was placed. Of those
    // within the tolerance the first copied goes first.
    const double stock = bar.stockLength > 0 ? bar.stockLength : 1e300;
    // Marks the state before the first piece is taken, so a failure can restore the pieces along
    // with the table.
    const int mark = pieces.mark();
    // The row is checked too: a table changed behind the pieces' back stops the run rather
    // than losing another row.
    query.prepare(QStringLiteral("delete from TempParts where t = ? and supplier = ? and "
                                 "partnum = ? and length = ?"));
    QString error;
    for (int i = 0; i < bar.cuts.size() && error.isEmpty(); ++i) {
        // The number is preferred to the text, which may be rounded; the text serves callers that
        // filled only the cuts.
        const double length =
            i < bar.cutLengths.size() ? bar.cutLengths.at(i) : bar.cuts.at(i).toDouble();
        // The label needs a piece within 0.01, while the removal below accepts 0.02. For a cut of
        // 1200 with only a piece of 1200.015 left, that piece is removed and the label is a single
        // space.
        const PartPieces::Piece *label = pieces.first(length - 0.01, length + 0.01, Kerf, stock);
        const QString windowId = label ? label->windowId : QString();
        const QString extension = label && m_showPrep ? label->extension : QString();
        bar.labels.append(windowId + QLatin1Char(' ') + extension);

        const PartPieces::Piece *piece = pieces.first(length - 0.02, length + 0.02, Kerf, stock);
        if (piece) {
            query.bindValue(0, piece->t);
            query.bindValue(1, sqlText(bar.supplier));
            query.bindValue(2, sqlText(bar.partnum));
            query.bindValue(3, piece->length);
            if (!query.exec()) {
                error = errorText(query);
                break;
            }
        }
        // The row count is read only when a piece was found, because otherwise no delete has run
        // for this cut.
        if (!piece || query.numRowsAffected() != 1) {
            error = QStringLiteral("No piece of %1 %2 mm is left to cut.")
                        .arg(bar.partnum, formatGeneral(length));
            break;
        }
        // Taken only after its row is gone; without this, a second cut of the same length would
        // find the same piece again.
        pieces.take(piece);
    }

    // A release that fails is undone like a failed delete, so the caller gets either the whole bar
    // or none of it.
    if (error.isEmpty() && query.exec(QStringLiteral("release cut_bar")))
        return true;
    if (error.isEmpty())
        error = errorText(query);
    QSqlQuery undo(materialDatabase());
    undo.exec(QStringLiteral("rollback to cut_bar"));
    // Rolling back to a savepoint leaves it open, so it must be released too, or the next bar
    // would nest inside it.
    undo.exec(QStringLiteral("release cut_bar"));
    pieces.rollbackTo(mark);
    bar.labels.clear();
    fail(error);
    return false;
}

void CutListOptimiser::startProgress()
{
    delete m_progress;
    // The range 0 to 0 shows a busy indicator until optimizePart() knows the number of entries.
    m_progress =
        new QProgressDialog(tr("Processing Cutlist..."), tr("Abort"), 0, 0, m_dialogWindow);
    m_progress->setWindowTitle(tr("Optimizing"));
    m_progress->setWindowModality(Qt::WindowModal);
    // At its maximum the dialog would otherwise hide itself and forget an Abort.
    m_progress->setAutoReset(false);
    m_progress->setAutoClose(false);
    m_progress->setMinimumDuration(0);
    m_progress->show();
}

QList<CutListOptimiser::WorkEntry> CutListOptimiser::workEntries(const QString &partnum,
                                                                 double stockLength)
{
    QSqlQuery query(materialDatabase());
    // Rows that differ only in extension or count give separate entries for the same part. The
    // first entry uses up the pieces, so the later ones end without a bar.
    QString sql = QStringLiteral("select distinct t.partnum, t.supplier, t.description, "
                                 "t.extension, t.count from TempParts t join products p "
                                 "on p.supplier = t.supplier and p.partnum = t.partnum "
                                 "where p.cutlist = 1 and t.length <= ");
    sql += stockLength != 0 ? QStringLiteral("?") : QStringLiteral("p.stocksize");
    if (!partnum.isEmpty())
        sql += QStringLiteral(" and t.partnum = ?");
    sql += QStringLiteral(" order by t.supplier, t.partnum");
    query.prepare(sql);
    // The values must be bound in the order of their placeholders, the length before the part
    // number.
    if (stockLength != 0)
        query.addBindValue(formatGeneral(stockLength).toDouble());
    if (!partnum.isEmpty())
        query.addBindValue(partnum);
    QList<WorkEntry> entries;
    if (query.exec()) {
        while (query.next())
            entries.append(
                {query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    } else {
        fail(errorText(query));
    }
    return entries;
}

QList<StockBar> CutListOptimiser::optimizePart(const QString &partnum, double stockLength)
{
    QList<StockBar> bars;
    if (m_failed)
        return bars;

    // Events run in the dialog and between bars: the wizard may close meanwhile.
    const QPointer<CutListOptimiser> alive(this);
    startProgress();
    const QList<WorkEntry> entries = workEntries(partnum, stockLength);
    // Tested before any member is read, because showing the dialog can run events that destroy
    // this object.
    if (!alive)
        return bars;
    if (m_progress)
        m_progress->setRange(0, int(entries.size()));
    bool stop = m_failed;
    // Nothing but these bars changes TempParts meanwhile: a part's pieces, read once, serve
    // all its bars and entries.
    PartPieces pieces;
    for (int i = 0; i < entries.size() && !stop; ++i) {
        const WorkEntry &entry = entries.at(i);
        if (m_progress)
            m_progress->setValue(i + 1);
        // Starts empty for each entry, so no pattern carries over from one part to the next.
        StockBar previous;
        for (;;) {
            QCoreApplication::processEvents();
            if (!alive)
                return bars;
            // A dialog destroyed with its window counts as an abort; the bars already committed
            // are still returned.
            if (!m_progress || m_progress->wasCanceled()) {
                m_aborted = true;
                stop = true;
                break;
            }
            StockBar bar;
            bar.partnum = entry.partnum;
            bar.supplier = entry.supplier;
            bar.description = entry.description;
            // The pattern travels with its yield and leftover because bestFit() leaves those two
            // untouched when it reuses the cuts.
            bar.cuts = previous.cuts;
            bar.cutLengths = previous.cutLengths;
            // The requested length is set again, not the one the previous bar used, so that
            // fillBar() recognises the pieces it has already loaded.
            bar.stockLength = stockLength;
            bar.yield = previous.yield;
            bar.leftover = previous.leftover;
            const bool filled = fillBar(bar, pieces);
            if (!alive)
                return bars;
            // The first arg() fills %1 with the number of bars made before this one; the second
            // fills %2 with the length and %3 with the part number.
            if (m_progress)
                m_progress->setLabelText(tr("Part: %3\n Optimizing %2 .... %1 Lengths")
                                             .arg(bars.size())
                                             .arg(lengthText(bar.stockLength), bar.partnum));
            if (!filled) {
                stop = m_failed;
                break;
            }
            bars.append(bar);
            previous = bar;
            // The bar is appended first, so the number sent includes it. A receiver may destroy
            // this object, hence the test that follows.
            Q_EMIT barAdded(bar, int(bars.size()));
            if (!alive)
                return bars;
        }
    }
    delete m_progress;
    return bars;
}

void CutListOptimiser::fail(const QString &error)
{
    qCWarning(lcEstimating) << "optimiser statement failed:" << error;
    m_lastError = error;
    m_aborted = true;
    // Later errors of the same run still update the last error and the abort flag, but only the
    // first is kept for display.
    if (m_failed)
        return;
    m_failed = true;
    m_failures.add(tr("Database Error"),
                   Messages::excerpt(error) +
                       tr("\n\nThe optimization has stopped; the pieces not cut are "
                          "listed as oversized stock."));
}

Failures CutListOptimiser::takeFailures()
{
    Failures failures = m_failures;
    m_failures.clear();
    return failures;
}

QString CutListOptimiser::lengthText(double mm) const
{
    return m_metric ? formatGeneral(mm) : mmToImperialText(mm);
}
