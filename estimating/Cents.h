#pragma once

#include <QString>

// Money as a 64-bit count of cents, read from and written as decimal text, so that no amount
// or tax goes through binary floating point.
namespace Cents {

// "12.5", "0.10", ".5", "100000" into cents; false (and 0) for anything else, or more than
// two decimals.
bool fromText(const QString &text, qint64 *cents);

// Fixed two decimals: "115.53", "0.00".
QString fixedText(qint64 cents);

// Plain decimal without trailing zeros: "12.5", "100000", "0.1".
QString plainText(qint64 cents);

// A percentage in millionths ("7.5" is 7500000), read as C-locale text; 0 when not a number.
qint64 rateFromText(const QString &text);

// amount × rate ÷ 100, rounded half up to the cent.
qint64 tax(qint64 cents, qint64 rateMillionths);

} // namespace Cents
