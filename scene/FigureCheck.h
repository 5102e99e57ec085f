#pragma once

#include <QString>

class QDomElement;

// The figures of an item's geometry as a window is read (position, size, length, angle,
// offsets): each must be finite and within Bound of nought. A file that holds another is
// damaged or made up, and the item is left out rather than read; the first figure at fault
// names the field.
class FigureCheck
{
public:
    // 10 km in millimetres: no window comes near it, and every figure within it stays exact
    // enough for the layout and its integer cells.
    static constexpr double Bound = 1e7;

    static bool isSound(double value);

    // The figure `field` as read from `text` (value is what the reader makes of it).
    void check(const QString &field, const QString &text, double value);
    // The same for a figure read as the Position attributes are (readNumber).
    void checkNumber(const QString &field, const QString &text);
    // The X, Y, W and H attributes of a Position element, named "Position X" and so on.
    void checkPosition(const QDomElement &position);

    bool isSound() const { return m_fault.isEmpty(); }
    // The first figure at fault: its field and its text in quotes.
    QString fault() const { return m_fault; }

private:
    QString m_fault;
};
