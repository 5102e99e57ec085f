#pragma once

#include <QString>

// Conversions between millimetres, in which every length is held, and the imperial forms
// users see and type: feet, inches and 32nds of an inch. The inch mark is '"', the foot mark
// '\''.

// Whole inches and the nearest 32nd (rounded half up); a fraction that rounds to 32/32 carries
// into the inches. Negative lengths give negative parts. 100 mm gives 3 and 30.
void mmToInches32(double mm, int &inches, int &thirtySeconds);

// Reads feet, inches and a fraction, as in 5' 3 1/2"; every part is optional, 1' is 304.8 mm.
// *ok is false, and the result 0, when a non-empty text is not wholly read: a part that is not
// a whole number, a zero denominator, an inch count given twice, or anything left over (so
// "3", "12.5\"" and "3-1/2\"" are refused). Empty text and the inch mark alone read as 0.
double imperialTextToMm(const QString &text, bool *ok = nullptr);

// A count of 32nds of an inch as millimetres with one decimal; "Neg" for a negative count.
QString thirtySecondsToMmText(int thirtySeconds);

// The length in whole inches and the nearest 32nd, fraction in lowest terms: 3 1/2", 63",
// " 1/2" (less than an inch starts with the space) and 0" for zero. With a denominator of 16
// the 32nd is cut down to 16ths. No feet are written; a negative length is written as its
// magnitude.
QString mmToImperialText(double mm, int denominator = 32);
