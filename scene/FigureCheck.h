#pragma once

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
    // costs a font for every two points. A window's text size above it is refused as the
    // window is read (the window keeps its own) and is not grown past it.
    static constexpr double TextSizeBound = 1000;

    static bool isAboveTextSizeBound(double points) { return points > TextSizeBound; }
};
