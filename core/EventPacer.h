#pragma once

#include <QElapsedTimer>

// Runs the pending events at most every few milliseconds, for long work in the GUI thread that
// must keep the window answering without paying an event pass for each of its steps.
class EventPacer
{
public:
    static constexpr int defaultIntervalMs = 25;

    explicit EventPacer(int intervalMs = defaultIntervalMs);

    // Runs the pending events when the interval has passed since the last run (or since the
    // pacer was made); true when it ran them.
    bool pass();

private:
    QElapsedTimer m_sinceRun;
    int m_intervalMs;
};
