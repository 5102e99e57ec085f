#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <map>
#include <vector>

// The rows of TempParts that bars of one supplier's part number may take (a numeric length, no
// width), by length, each length's rows in the order of t, read once for all the bars of a
// part: a bar then costs what it touches instead of a scan of the table per bar and per piece.
// The holder deletes each piece it takes from the table at once, by its t; nothing else may
// change the part's rows meanwhile.
class PartPieces
{
public:
    struct Piece
    {
        QVariant t;
        double length = 0;
        QString windowId;
        QString extension;
        int order = 0;          // place in the order of t
        bool candidate = false; // among the rows that a fill considers
    };

    // One length the fill may cut: its pieces as the fill counts them, the smaller of
    // stock / length and the pieces left, and the stock length the fill works with.
    struct Row
    {
        double length = 0;
        double count = 0;
        double stock = 0;
    };

    // Reads the part's rows, and with `forFill` the candidates of a fill at `stockLength`
    // (0: the product's own stock length). False with the statement's error.
    bool load(const QString &supplier, const QString &partnum, double stockLength, bool forFill,
              QString *error);
    bool holds(const QString &supplier, const QString &partnum, double stockLength) const;

    // The candidate lengths longest first, as one query over the rows left would give them.
    bool candidates(QList<Row> &rows, QString *error) const;

    // The piece of smallest t among those of a length within [low, high] that leave room for
    // `kerf` in `stock`; null when there is none.
    const Piece *first(double low, double high, double kerf, double stock) const;
    // Takes `piece`, a first() answer, out of the holder (the caller deletes its row).
    void take(const Piece *piece);

    // What a bar took since mark() comes back with rollbackTo().
    int mark() const { return int(m_taken.size()); }
    void rollbackTo(int mark);

private:
    struct Length
    {
        std::vector<Piece> pieces;
        size_t next = 0; // pieces before it are taken
        int candidates = 0;
    };

    bool loadCandidates(double stockLength, QString *error);
    bool queryCandidates(QList<Row> &rows, QString *error) const;

    QString m_supplier;
    QString m_partnum;
    double m_stockLength = 0;
    bool m_forFill = false;
    // The candidates share one numeric stock length, m_stock, so the rows answer the fill;
    // otherwise (a product listed twice with two lengths) the fill asks the database.
    bool m_ownCandidates = false;
    double m_stock = 0;
    std::map<double, Length> m_lengths;
    std::vector<Length *> m_taken;
};
