#pragma once

#include <QString>

// Number text that never passes through a locale. Qt sets LC_NUMERIC from the environment, so
// printf-style formatting would write "0,5" under a German locale.

// The shortest text that reads back to the same double (positions and sizes in XML).
QString formatShortest(double value);

// C's "%g" in the C locale: `significant` significant digits (numbers in parts rows).
QString formatGeneral(double value, int significant = 6);

// Fixed notation with `decimals` digits after the point; a value that shows as zero has no
// minus sign.
QString formatFixed(double value, int decimals);

// "%g" with `significant` digits, but never in exponent form: a value too large for them is
// written whole, a very small one with as many decimals as its digits need. For figures that
// people read (report areas and totals).
QString formatSignificant(double value, int significant = 6);

// Fixed notation with the decimals the shortest text that reads back needs.
QString formatFixedShortest(double value);

// The number a text holds, as QString::toDouble reads it (0 when it holds none), read without
// QString's general parser when it is a plain decimal ("-12.5"), as positions in XML are.
double readNumber(const QString &text);
