/*
 * Turns a Position element's attributes into numbers, reading just those whose bits are set in the
 * mask.
 */
#include "scene/ItemPosition.h"

#include "core/NumberFormat.h"

#include <QDomElement>

ItemPosition ItemPosition::of(const QDomElement &position, int figures)
{
    ItemPosition result;
    // With Place (1 | 2 = 3), w and h are skipped.
    if (figures & X)
        result.x = readNumber(position.attribute(QStringLiteral("X")));
    if (figures & Y)
        result.y = readNumber(position.attribute(QStringLiteral("Y")));
    if (figures & W)
        result.w = readNumber(position.attribute(QStringLiteral("W")));
    if (figures & H)
        result.h = readNumber(position.attribute(QStringLiteral("H")));
    return result;
}
