/*
 * Compares two lists of lines and returns a short listing of the changes, marked with plus, minus
 * or a blank. The equal start and end are cut off, a table of longest common subsequences is
 * filled for the middle, and a walk through that table writes the edit script. A last pass keeps
 * the lines near a change, adds headers and applies the limit. Equal lists give an empty result.
 */
#include "tests/support/LineDiff.h"

#include <algorithm>
#include <vector>

namespace FramorTest {

QStringList lineDiff(const QStringList &before, const QStringList &after, int context, int limit)
{
    // The common start and end cut off first: a window's texts differ in a few lines.
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    // Subtracting head keeps the two cuts from overlapping: for "a" against "a a" the head takes
    // the one line and the tail stays 0.
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const qsizetype n = before.size() - head - tail;
    const qsizetype m = after.size() - head - tail;
    if (n == 0 && m == 0)
        return {};

    // Longest common subsequence of the middles, then the edit script from it.
    std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
    // common[i][j] is the longest match between the middles from i and j onwards. Filling from the
    // end means the entries it needs are ready, and the extra row and column of zeros stand for an
    // exhausted side.
    for (qsizetype i = n - 1; i >= 0; --i) {
        for (qsizetype j = m - 1; j >= 0; --j)
            common[i][j] = before[head + i] == after[head + j]
                               ? common[i + 1][j + 1] + 1
                               : std::max(common[i + 1][j], common[i][j + 1]);
    }
    struct Line
    {
        char mark;
        QString text;
        qsizetype at; // line number in `before`, from 1
    };
    std::vector<Line> script;
    // The context ahead of the first change comes from the cut-off start, no further back than the
    // first line.
    for (qsizetype i = std::max<qsizetype>(0, head - context); i < head; ++i)
        script.push_back({' ', before[i], i + 1});
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && before[head + i] == after[head + j]) {
            script.push_back({' ', before[head + i], head + i + 1});
            ++i;
            ++j;
        } else if (j < m && (i == n || common[i][j + 1] >= common[i + 1][j])) {
            // An added line has no number in before, so it takes that of the line it stands in
            // front of.
            script.push_back({'+', after[head + j], head + i + 1});
            ++j;
        } else {
            script.push_back({'-', before[head + i], head + i + 1});
            ++i;
        }
    }
    for (qsizetype k = 0; k < std::min<qsizetype>(context, tail); ++k)
        script.push_back({' ', before[before.size() - tail + k], before.size() - tail + k + 1});

    // Equal lines shown only near a change.
    const qsizetype size = qsizetype(script.size());
    // Marked in a pass of its own, because a line can be near a change that comes after it, and
    // nearby changes share their context.
    std::vector<bool> shown(size, false);
    for (qsizetype k = 0; k < size; ++k) {
        if (script[k].mark == ' ')
            continue;
        for (qsizetype c = std::max<qsizetype>(0, k - context);
             c <= std::min<qsizetype>(size - 1, k + context); ++c)
            shown[c] = true;
    }
    QStringList lines;
    qsizetype left = 0;
    // Starts as true so that the first lines shown get a header as well.
    bool gap = true;
    for (qsizetype k = 0; k < size; ++k) {
        if (!shown[k]) {
            gap = true;
            continue;
        }
        // Headers count towards the limit too. The check comes before a header and its line are
        // added together, so no header ends up alone, though the list may run one over. Only
        // script lines are counted in left.
        if (lines.size() >= limit) {
            ++left;
            continue;
        }
        if (gap)
            lines << QStringLiteral("@@ line %1").arg(script[k].at);
        gap = false;
        lines << QLatin1Char(script[k].mark) + script[k].text;
    }
    if (left > 0)
        lines << QStringLiteral("... and %1 more lines").arg(left);
    return lines;
}

} // namespace FramorTest
