/*
 * Converts lengths between millimetres and inch forms. Reading cuts the text from the left, feet,
 * then whole inches, then the fraction or marked inches, and a single success flag gathers every
 * failure, so a bad part yields 0 and not a partial length. Writing splits off whole inches first
 * and rounds the rest to 32nds. The functions share constants but keep no state between calls.
 */
#include "scene/LengthText.h"

#include "core/NumberFormat.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

namespace {

constexpr double mmPerInch = 25.4;
constexpr double mmPerFoot = 304.8;
constexpr double halfThirtySecondMm = 0.396875;
constexpr QChar inchMark = QLatin1Char('"');
constexpr QChar footMark = QLatin1Char('\'');

// Converting a double outside the range of int is undefined behaviour, so huge lengths stop at the
// int limits. NaN must be excluded by the caller.
int clampToInt(double value)
{
    return int(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

// A part of an imperial text: ASCII digits only (no sign, no decimals).
bool readWhole(QStringView part, int &value)
{
    part = part.trimmed();
    if (part.isEmpty())
        return false;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    // The digits may still exceed int; toInt then reports failure and the text is refused.
    value = part.toInt(&ok, 10);
    return ok;
}

} // namespace

void mmToInches32(double mm, int &inches, int &thirtySeconds)
{
    if (!std::isfinite(mm)) {
        inches = 0;
        thirtySeconds = 0;
        return;
    }
    const double whole = std::trunc(mm / mmPerInch);
    // 25.3 mm has no whole inch and x is about 31.87, which rounds to 32 and carries to 1 inch and
    // 0.
    const double x = (mm - whole * mmPerInch) / mmPerInch * 32.0;
    inches = clampToInt(whole);
    thirtySeconds = int(std::floor(x + 0.5));
    // Just under a whole inch rounds to 32/32 (or -32/32 below zero).
    if (thirtySeconds == 32) {
        ++inches;
        thirtySeconds = 0;
    } else if (thirtySeconds == -32) {
        --inches;
        thirtySeconds = 0;
    }
}

// For 5' 3 1/2" the foot mark splits off 5, the space splits off 3, and 1/2" is left as the
// fraction: 1524 + 76.2 + 12.7 = 1612.9 mm.
double imperialTextToMm(const QString &text, bool *ok)
{
    bool good = true;
    int feet = 0;
    int inches = 0;
    double fractionMm = 0.0;

    QString s = text.simplified();
    int at = s.indexOf(footMark);
    if (at >= 0) {
        good = readWhole(QStringView(s).left(at), feet) && good;
        s = s.mid(at + 1).simplified();
    }

    bool inchesRead = false;
    at = s.indexOf(QLatin1Char(' '));
    if (at >= 0) {
        good = readWhole(QStringView(s).left(at), inches) && good;
        inchesRead = true;
        s = s.mid(at + 1);
    }

    at = s.indexOf(QLatin1Char('/'));
    const int mark = s.indexOf(inchMark);
    if (at >= 0) {
        int numerator = 0;
        int denominator = 0;
        good = readWhole(QStringView(s).left(at), numerator) && good;
        const int end = mark > at ? mark : int(s.size());
        good = readWhole(QStringView(s).mid(at + 1, end - at - 1), denominator) && good;
        // This must precede the division, which a zero denominator would break. An inch mark
        // before the slash is refused too.
        good = good && denominator != 0 && (mark < 0 || mark > at);
        if (good)
            fractionMm = numerator * mmPerInch / denominator;
        if (mark > at)
            good = good && mark == s.size() - 1;
    } else if (mark >= 0) {
        // In 3 " the space has already taken the 3, so nothing stands before the mark and the text
        // is accepted; 3 4" would give inches twice and fails.
        const QStringView before = QStringView(s).left(mark).trimmed();
        if (!before.isEmpty())
            good = !inchesRead && readWhole(before, inches) && good;
        good = good && mark == s.size() - 1;
    } else {
        // Digits with no mark and no fraction say nothing about their unit.
        good = good && s.isEmpty();
    }

    if (ok)
        *ok = good;
    if (!good)
        return 0.0;
    return inches * mmPerInch + feet * mmPerFoot + fractionMm;
}

QString thirtySecondsToMmText(int thirtySeconds)
{
    if (thirtySeconds < 0)
        return QStringLiteral("Neg");
    return formatFixed(thirtySeconds * 0.03125 * mmPerInch, 1);
}

QString mmToImperialText(double mm, int denominator)
{
    if (denominator <= 0)
        denominator = 32;
    if (!std::isfinite(mm))
        return QString(inchMark);
    // Half a 32nd added so that truncating below rounds to the nearest 32nd.
    const double x = (std::fabs(mm) + halfThirtySecondMm) / mmPerInch;
    double inches = std::trunc(x);
    // For 88.9 mm x is 3.515625, so k is 16 of 32 or 8 of 16, and both reduce to 1/2.
    int k = int((x - inches) * denominator);
    if (k >= denominator) {
        k = 0;
        inches += 1.0;
    }

    // Nothing is still a length: the mark alone would read as a stray quote.
    if (inches == 0.0 && k == 0)
        return QStringLiteral("0\"");
    QString text;
    if (inches != 0.0)
        text = formatFixed(inches, 0);
    if (k != 0) {
        const int divisor = std::gcd(k, denominator);
        text += QLatin1Char(' ') + QString::number(k / divisor) + QLatin1Char('/') +
                QString::number(denominator / divisor) + inchMark;
    } else {
        text += inchMark;
    }
    return text;
}
