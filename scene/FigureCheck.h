#pragma once

class QString;

// The figures of an item's geometry as a window is read (position, size, length, angle,
// offsets): each must be finite and within Bound of nought. A file that holds another is
// damaged or made up, and the item is left out rather than read.
class FigureCheck
{
public:
    // 10 km in millimetres: no window comes near it, and every figure within it stays exact
    // enough for the layout and its integer cells.
    static constexpr double Bound = 1e7;

    static bool isSound(double value);

    // Points: no window's text needs more, and a caption fitted to a pane from a larger one
    // costs a font for every two points.
    static constexpr double TextSizeBound = 1000;

    // A window's text size is above nought and within TextSizeBound: Increase and Decrease Font
    // go no further, and a window read with another keeps its own.
    static bool isTextSize(double points) { return points > 0 && points <= TextSizeBound; }
    // The text size a window's "fontSize" text gives; false for a text that is no number or a
    // size that is no text size.
    static bool readTextSize(const QString &text, double *points);
};
