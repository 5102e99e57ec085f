/*
 * Generates repeatable cut lists and writes them to the Material database. cuttingRun makes the
 * pieces in memory, addCuttingProducts enters the profiles they are cut from, and
 * insertCuttingPieces stores the pieces in parts. Both writers use supplier SUP and the profile
 * name as part number, which is what ties a piece to its product.
 */
#include "tests/support/CuttingRuns.h"

#include "scene/Material.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

namespace FramorTest {

namespace {

// Returns false in every case, so that a caller can report the error and leave in one statement.
bool failed(const QSqlQuery &query, QString *error)
{
    if (error)
        *error = query.lastError().text();
    return false;
}

} // namespace

QStringList cuttingProfiles()
{
    return {QStringLiteral("JAMB"), QStringLiteral("HEAD"), QStringLiteral("SILL"),
            QStringLiteral("MULL"), QStringLiteral("TRAN")};
}

QList<CutPiece> cuttingRun(quint32 seed, int windows)
{
    // The seed alone fixes the sequence, and each window draws its width before its height.
    // Another draw, or a changed order, gives different pieces for the same seed.
    QRandomGenerator random(seed);
    QList<CutPiece> pieces;
    for (int w = 0; w < windows; ++w) {
        // bounded(97) gives 0 to 96, so the widest window is 600 + 25 * 96 = 3000.
        const double width = 600 + 25 * random.bounded(97);  // 600-3000
        const double height = 900 + 25 * random.bounded(61); // 900-2400
        const QString window = QStringLiteral("W%1").arg(w);
        pieces.append({QStringLiteral("JAMB"), window, height});
        pieces.append({QStringLiteral("JAMB"), window, height});
        pieces.append({QStringLiteral("HEAD"), window, width});
        pieces.append({QStringLiteral("SILL"), window, width});
        pieces.append({QStringLiteral("MULL"), window, height - 100});
        // The narrowest window, 600, still leaves a transom of 600 / 2 - 50 = 250, so no length
        // reaches zero.
        pieces.append({QStringLiteral("TRAN"), window, width / 2 - 50});
    }
    return pieces;
}

bool addCuttingProducts(double stock, QString *error)
{
    QSqlQuery q(materialDatabase());
    // No columns are named, so the values must match the number and order of the columns in
    // products.
    q.prepare(
        QStringLiteral("insert into products values ('SUP', ?, 'Aluminum', ?, 0, ?, '0', 1)"));
    for (const QString &profile : cuttingProfiles()) {
        q.addBindValue(profile);
        q.addBindValue(profile);
        q.addBindValue(stock);
        if (!q.exec())
            return failed(q, error);
    }
    return true;
}

bool insertCuttingPieces(const QList<CutPiece> &pieces, QString *error)
{
    QSqlDatabase db = materialDatabase();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("delete from parts")))
        return failed(q, error);
    // One transaction spares a commit for each row. The delete above stands outside it, so a
    // rollback takes back the inserted pieces but does not return the old rows.
    db.transaction();
    q.prepare(QStringLiteral("insert into parts (partnum, windowID, length, count, width, "
                             "supplier, category, description, extension) values "
                             "(?, ?, ?, 1, 0, 'SUP', 'Aluminum', ?, '')"));
    for (const CutPiece &piece : pieces) {
        q.addBindValue(piece.partnum);
        q.addBindValue(piece.windowId);
        q.addBindValue(piece.length);
        q.addBindValue(piece.partnum);
        if (!q.exec()) {
            db.rollback();
            return failed(q, error);
        }
    }
    if (!db.commit())
        return failed(q, error);
    return true;
}

} // namespace FramorTest
