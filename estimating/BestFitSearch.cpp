#include "estimating/BestFitSearch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Bound tables hold at most this many cells; longer bars or many lengths use coarser units.
constexpr double tableBudget = 1 << 21;

} // namespace

BestFitSearch::BestFitSearch(QList<Digit> digits, double stock, double kerf)
    : m_digits(std::move(digits))
    , m_stock(stock)
    , m_kerf(kerf)
    // Sums in another order than the walk's differ by a few ulps; bounds allow for far more.
    , m_margin(1e-9 * (std::abs(stock) + 1))
{
}

QList<BestFitSearch::Digit> BestFitSearch::digitsFor(const QList<Digit> &candidates, double stock)
{
    QList<Digit> digits;
    for (const Digit &candidate : candidates) {
        if (digits.isEmpty() || candidate.length + digits.first().length <= stock)
            digits.append(candidate);
    }
    return digits;
}

void BestFitSearch::run()
{
    m_counts = QList<int>(m_digits.size(), 0);
    m_best = m_counts;
    m_bestTotal = 0;
    m_done = false;
    if (m_digits.isEmpty() || m_stock <= 0)
        return;
    buildBounds();
    descend(int(m_digits.size()) - 1, 0);
    m_bounds = nullptr;
}

double BestFitSearch::patternTotal() const
{
    double total = 0;
    for (int i = 0; i < m_digits.size(); ++i) {
        const int count = m_counts.at(i);
        total += count * m_digits.at(i).length + count * m_kerf;
        if (total > m_stock)
            break;
    }
    return total;
}

// Digits above `digit` are set and fill `fixedSum`; tries every count of `digit` in the
// walk's order (the last digit turns slowest).
void BestFitSearch::descend(int digit, double fixedSum)
{
    const Digit &d = m_digits.at(digit);
    const double width = d.length + m_kerf;
    for (int count = digit == 0 ? 1 : 0; count <= d.maxCount && !m_done; ++count) {
        const double sum = fixedSum + count * width;
        if (sum > m_stock + m_margin)
            break;
        m_counts[digit] = count;
        if (digit == 0) {
            const double total = patternTotal();
            if (total <= m_stock && total > m_bestTotal) {
                m_best = m_counts;
                m_bestTotal = total;
                if (total / m_stock > 0.99)
                    m_done = true;
            }
            continue;
        }
        const double reach = bound(digit, m_stock - sum);
        if (reach < 0)
            break; // the shorter digits no longer fit, nor will they with more of this one
        if (sum + reach + m_margin <= m_bestTotal)
            continue;
        descend(digit - 1, sum);
    }
}

void BestFitSearch::buildBounds()
{
    const int k = int(m_digits.size());
    m_unit = std::max(1.0, std::ceil(m_stock * k / tableBudget));
    m_cells = int(std::floor(m_stock / m_unit)) + 1;
    // Kept between searches: a fill runs one search, a run many fills of the same size.
    thread_local std::vector<double> storage;
    storage.resize(size_t(std::max(k, 1)) * size_t(m_cells));
    m_bounds = storage.data();
    for (int j = 0; j + 1 < k; ++j) {
        const Digit &d = m_digits.at(j);
        const double width = d.length + m_kerf;
        // Rounded down (and a hair below) so that no pattern that fits is left out.
        const int units = std::max(0, int(std::floor((width - m_margin) / m_unit)));
        const double *before = m_bounds + size_t(j) * m_cells;
        double *row = m_bounds + size_t(j + 1) * m_cells;
        // Count by count over the whole row: the same maxima as cell by cell, in straight
        // loops. None of this digit leaves the row before as it is.
        if (j == 0)
            std::fill(row, row + m_cells, -1.0);
        else
            std::copy(before, before + m_cells, row);
        // Rows never fall as u grows: only the cells before `filled` hold -1.
        int filled = 0;
        while (j > 0 && filled < m_cells && before[filled] < 0)
            ++filled;
        for (int count = 1; count <= d.maxCount; ++count) {
            const long long used = (long long)count * units;
            if (used >= m_cells)
                break;
            const double add = count * width;
            if (j == 0) {
                for (int u = int(used); u < m_cells; ++u)
                    row[u] = std::max(row[u], add);
                continue;
            }
            const double *rest = before - used;
            for (int u = int(used) + filled; u < m_cells; ++u)
                row[u] = std::max(row[u], rest[u] + add);
        }
    }
}

double BestFitSearch::bound(int digits, double capacity) const
{
    if (capacity + m_margin < 0)
        return -1;
    const long long cell =
        std::min<long long>(m_cells - 1, (long long)std::floor((capacity + m_margin) / m_unit));
    const double reach = m_bounds[size_t(digits) * m_cells + size_t(cell)];
    if (reach < 0)
        return -1;
    return std::min(reach, capacity);
}
