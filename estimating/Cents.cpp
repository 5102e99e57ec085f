/*
 * Converts between decimal text and scaled integers by handling the digits themselves. Amounts and
 * rates share one parser, with 2 decimals and no excess allowed for cents, and 6 decimals with
 * rounding for rates. The tax computation then combines the two integer scales.
 */
#include "estimating/Cents.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

// Digits with an optional fraction into a count of 10^-decimals units, the fraction cut or
// rounded half up to `decimals`; false when the text is not of that form.
bool scaledDecimal(const QString &text, int decimals, bool roundExtra, qint64 *value)
{
    static const QRegularExpression form(QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const QString whole = m.captured(2);
    QString fraction = m.captured(3);
    // Both digit groups are optional in the pattern, so "", "-" and "." match it and are turned
    // away here.
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    // Twelve whole digits and six decimals make 18 digits at most, which fits a qint64.
    if (whole.size() > 12)
        return false;
    bool roundUp = false;
    if (fraction.size() > decimals) {
        if (!roundExtra)
            return false;
        roundUp = fraction.at(decimals) >= QLatin1Char('5');
        fraction.truncate(decimals);
    }
    fraction = fraction.leftJustified(decimals, QLatin1Char('0'));
    qint64 result = 0;
    for (const QChar c : whole + fraction)
        result = result * 10 + (c.unicode() - '0');
    // Rounding comes before the sign, so it goes away from zero: at 6 decimals "7.1234565" gives
    // 7123457, with a minus -7123457.
    if (roundUp)
        ++result;
    *value = m.captured(1) == QLatin1String("-") ? -result : result;
    return true;
}

} // namespace

namespace Cents {

bool fromText(const QString &text, qint64 *cents)
{
    qint64 value = 0;
    const bool ok = scaledDecimal(text, 2, false, &value);
    *cents = ok ? value : 0;
    return ok;
}

QString fixedText(qint64 cents)
{
    // The sign is written separately because -5 / 100 is 0 and would lose it; -5 gives "-0.05".
    const bool negative = cents < 0;
    const qint64 magnitude = negative ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString plainText(qint64 cents)
{
    QString text = fixedText(cents);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

qint64 rateFromText(const QString &text)
{
    qint64 value = 0;
    if (scaledDecimal(text, 6, true, &value))
        return value;
    // Forms like "5e0" are numbers too.
    bool ok = false;
    const double number = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(number) || std::fabs(number) > 1e9)
        return 0;
    return std::llround(number * 1e6);
}

qint64 tax(qint64 cents, qint64 rateMillionths)
{
    // Percent in millionths: divide by 100 × 10^6, half away from zero.
    const __int128 product = static_cast<__int128>(cents) * rateMillionths;
    const __int128 divisor = 100000000;
    const __int128 half = divisor / 2;
    const __int128 rounded =
        product >= 0 ? (product + half) / divisor : -((-product + half) / divisor);
    return static_cast<qint64>(rounded);
}

} // namespace Cents
