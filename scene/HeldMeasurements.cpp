/*
 * Ties a window's measurement hold to a scope.
 */
#include "scene/HeldMeasurements.h"

#include "scene/Window.h"

HeldMeasurements::HeldMeasurements(Window *window)
    : m_window(window)
{
    if (m_window)
        m_window->holdMeasurements();
}

HeldMeasurements::~HeldMeasurements()
{
    // QPointer reads null if the window was destroyed during the hold.
    if (m_window)
        m_window->letGoOfMeasurements();
}
