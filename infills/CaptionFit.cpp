#include "infills/CaptionFit.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

QFont CaptionFit::font(qreal fontSize, qreal width, const QStringList &lines)
{
    QFont font(QStringLiteral("Helvetica"));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    // A window text size made very small must not give the font a size it refuses.
    const auto sized = [&font](qint64 points) {
        font.setPointSize(int(std::clamp<qint64>(points, 1, 1 << 30)));
    };
    const qint64 start =
        std::isfinite(fontSize) ? qint64(std::clamp<qreal>(fontSize, -(1 << 30), 1 << 30)) : 0;
    // The i-th size tried is start - 2 i; the last one tried is the first that fits, or the
    // first below 12 (the next would be below 10). The sizes are found by halving, not tried
    // one by one: a font is loaded for each, and a large text size would take thousands.
    const qint64 last = start < 12 ? 0 : (start - 12) / 2 + 1;
    const auto fits = [&](qint64 i) {
        sized(start - 2 * i);
        const QFontMetricsF metrics(font);
        qreal advance = 0;
        for (const QString &line : lines)
            advance = std::max(advance, metrics.horizontalAdvance(line));
        return !(width < advance);
    };
    qint64 found = 0;
    if (last > 0 && !fits(0)) {
        // Sizes before `below` are too wide; the one at `above` ends the fit.
        qint64 below = 0;
        qint64 step = 1;
        qint64 above = std::min(step, last);
        while (above < last && !fits(above)) {
            below = above;
            step *= 2;
            above = std::min(below + step, last);
        }
        while (above - below > 1) {
            const qint64 middle = below + (above - below) / 2;
            if (fits(middle))
                above = middle;
            else
                below = middle;
        }
        found = above;
    }
    sized(start - 2 * found - 2);
    return font;
}
