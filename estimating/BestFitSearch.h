#pragma once

#include <QList>

// Finds the fullest bar for one part: the pattern that walking every combination of piece
// counts like an odometer finds, the longest length turning fastest, always at least one piece
// of it, a tie going to the pattern walked first and the walk ending at the first pattern that
// uses more than 99 % of the bar. The walk keeps that order but skips the branches that
// cannot beat the best bar found so far, so the answer is the same at a small part of the cost.
class BestFitSearch
{
public:
    struct Digit
    {
        double length = 0; // mm
        int maxCount = 0;  // most pieces of this length that one bar may take
    };

    // `digits` longest first. Sums are taken digit by digit, count × length + count × kerf, in
    // that order, exactly as the plain walk takes them.
    BestFitSearch(QList<Digit> digits, double stock, double kerf);

    // The digits for candidate lengths (longest first): the first always, then every length
    // that could share a bar with it, kerf not counted.
    static QList<Digit> digitsFor(const QList<Digit> &candidates, double stock);

    void run();

    // Pieces of each digit in the best pattern; all 0 when not even one piece fits.
    const QList<int> &counts() const { return m_best; }
    // Used length of the best pattern, kerfs included; 0 when nothing fits.
    double total() const { return m_bestTotal; }
    bool found() const { return m_bestTotal > 0; }

private:
    double patternTotal() const;
    void descend(int digit, double fixedSum);
    void buildBounds();
    double bound(int digits, double capacity) const;

    QList<Digit> m_digits;
    double m_stock = 0;
    double m_kerf = 0;
    double m_margin = 0;
    double m_unit = 1;
    QList<int> m_counts;
    QList<int> m_best;
    double m_bestTotal = 0;
    bool m_done = false;
    // Row j, cell u of m_bounds (rows 1 to k - 1, m_cells cells each): the most that digits
    // 0..j-1 can fill (at least one piece of digit 0) when their lengths are rounded down to
    // whole units and may take u units; below 0 when nothing fits. Rounding down never
    // leaves a pattern out, so the bound never falls short.
    double *m_bounds = nullptr;
    int m_cells = 0;
};
