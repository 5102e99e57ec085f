#include "scene/ItemPosition.h"

#include "core/NumberFormat.h"

#include <QDomElement>

ItemPosition ItemPosition::of(const QDomElement &position)
{
    ItemPosition result;
    result.x = readNumber(position.attribute(QStringLiteral("X")));
    result.y = readNumber(position.attribute(QStringLiteral("Y")));
    result.w = readNumber(position.attribute(QStringLiteral("W")));
    result.h = readNumber(position.attribute(QStringLiteral("H")));
    return result;
}
