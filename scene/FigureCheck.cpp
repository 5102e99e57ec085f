#include "scene/FigureCheck.h"

#include "core/NumberFormat.h"

#include <QDomElement>

#include <cmath>

bool FigureCheck::isSound(double value)
{
    return std::isfinite(value) && std::abs(value) <= Bound;
}

void FigureCheck::check(const QString &field, const QString &text, double value)
{
    if (m_fault.isEmpty() && !isSound(value))
        m_fault = field + QStringLiteral(" \"") + text + QLatin1Char('"');
}

void FigureCheck::checkNumber(const QString &field, const QString &text)
{
    check(field, text, readNumber(text));
}

void FigureCheck::checkPosition(const QDomElement &position)
{
    static const char *const figures[] = {"X", "Y", "W", "H"};
    for (const char *figure : figures) {
        const QString name = QString::fromLatin1(figure);
        const QString text = position.attribute(name);
        if (!text.isEmpty())
            checkNumber(QStringLiteral("Position ") + name, text);
    }
}
