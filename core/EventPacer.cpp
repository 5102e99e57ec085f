/*
 * Runs pending events from within long work once the interval, counted from the end of the last
 * pass, has gone by.
 */
#include "core/EventPacer.h"

#include <QCoreApplication>

EventPacer::EventPacer(int intervalMs)
    : m_intervalMs(intervalMs)
{
    m_sinceRun.start();
}

bool EventPacer::pass()
{
    if (m_sinceRun.elapsed() < m_intervalMs)
        return false;
    QCoreApplication::processEvents();
    m_sinceRun.restart();
    return true;
}
