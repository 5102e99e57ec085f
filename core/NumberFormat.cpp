/*
 * Turns doubles into text and back by way of std::to_chars and std::from_chars, so the decimal
 * sign is a point in any locale. The format functions hand their form of to_chars to convert(),
 * which owns the buffer and builds the string; readNumber() takes plain decimals itself and leaves
 * other text to QString.
 */
#include "core/NumberFormat.h"

#include <charconv>

namespace {

template<typename Convert>
QString convert(Convert &&toChars)
{
    // The largest double has 309 digits before the point, which leaves room for about 89 decimals.
    // A result that does not fit gives a null string.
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
    // A small negative value can round to zero: -0.004 with two decimals arrives as "-0.00" and
    // leaves as "0.00", while "-0.01" keeps its sign.
    if (text.startsWith(QLatin1Char('-'))) {
        bool allZero = true;
        for (int i = 1; i < text.size() && allZero; ++i)
            allZero = text.at(i) == QLatin1Char('0') || text.at(i) == QLatin1Char('.');
        if (allZero)
            text.remove(0, 1);
    }
    return text;
}

QString formatSignificant(double value, int significant)
{
    const QString general = formatGeneral(value, significant);
    const int e = int(general.indexOf(QLatin1Char('e')));
    if (e < 0)
        return general;
    const int exponent = general.mid(e + 1).toInt();
    // For 0.00001234567 and three digits the general form is "1.23e-05", so 3 - 1 + 5 = 7 decimals
    // give "0.0000123". For 1234567 the count would be negative; it becomes 0, and all the digits
    // before the point stay.
    QString text = formatFixed(value, qMax(0, significant - 1 - exponent));
    // Only zeros after a point may go; without this test "1000" would become "1".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QString formatFixedShortest(double value)
{
    return convert([value](char *first, char *last) {
        return std::to_chars(first, last, value, std::chars_format::fixed);
    });
}

double readNumber(const QString &text)
{
    // Digits with at most one point between digits, after an optional minus: both parsers round
    // such a decimal correctly, so they agree.
    constexpr int longest = 40;
    const qsizetype n = text.size();
    if (n > 0 && n <= longest) {
        char buffer[longest];
        bool plain = true;
        bool point = false;
        bool digitBefore = false;
        bool digitAfter = false;
        for (qsizetype i = 0; i < n && plain; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c >= u'0' && c <= u'9') {
                (point ? digitAfter : digitBefore) = true;
            } else if (c == u'.' && !point && digitBefore) {
                point = true;
            } else if (c != u'-' || i != 0) {
                plain = false;
            }
            buffer[i] = char(c);
        }
        if (plain && digitBefore && (!point || digitAfter)) {
            double value = 0;
            const std::from_chars_result r = std::from_chars(buffer, buffer + n, value);
            if (r.ec == std::errc() && r.ptr == buffer + n)
                return value;
        }
    }
    // Exponents, spaces and texts over 40 characters end here too; what is no number gives 0.
    return text.toDouble();
}
