/*
 * Formats doubles through std::to_chars, so the text has a point as its decimal separator in any
 * locale. A conversion that fails gives a null string.
 */
#include "scene/NumberFormat.h"

#include <charconv>

namespace {

template<typename Convert>
QString convert(Convert &&toChars)
{
    // The largest double has 309 digits before the point; with sign and point, that leaves 89
    // decimals in fixed form.
    char buffer[400];
    const std::to_chars_result r = toChars(buffer, buffer + sizeof buffer);
    if (r.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, int(r.ptr - buffer));
}

} // namespace

QString formatShortest(double value)
{
    return convert([value](char *first, char *last) { return std::to_chars(first, last, value); });
}

QString formatGeneral(double value, int significant)
{
    return convert([=](char *first, char *last) {
        return std::to_chars(first, last, value, std::chars_format::general, significant);
    });
}

QString formatFixed(double value, int decimals)
{
    QString text = convert([=](char *first, char *last) {
        return std::to_chars(first, last, value, std::chars_format::fixed, decimals);
    });
    // -0.004 at two decimals comes out as "-0.00" and loses its sign; "-0.01" keeps it.
    if (text.startsWith(QLatin1Char('-'))) {
        bool allZero = true;
        for (int i = 1; i < text.size() && allZero; ++i)
            allZero = text.at(i) == QLatin1Char('0') || text.at(i) == QLatin1Char('.');
        if (allZero)
            text.remove(0, 1);
    }
    return text;
}
