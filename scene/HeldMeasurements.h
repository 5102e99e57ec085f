#pragma once

#include <QPointer>

class Window;

// Holds a window's measurements while many of its items move as one (an alignment): each
// measurement that a move would recalculate is worked out once, from where its items end up,
// when the hold ends.
class HeldMeasurements
{
public:
    explicit HeldMeasurements(Window *window);
    ~HeldMeasurements();
    HeldMeasurements(const HeldMeasurements &) = delete;
    HeldMeasurements &operator=(const HeldMeasurements &) = delete;

private:
    QPointer<Window> m_window;
};
