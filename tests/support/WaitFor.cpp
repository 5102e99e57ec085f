/*
 * Waits by running events in turns and tests the condition before each turn, so one that already
 * holds gives true even with a timeout of 0.
 */
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace FramorTest {

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    // What another thread changes (the job server's records) brings no event here.
    QTimer wake;
    wake.setSingleShot(true);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Sleeps 10 ms at most, and with 3 ms left only those 3.
        wake.start(int(qBound(qint64(1), deadline.remainingTime(), qint64(10))));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // processEvents() leaves objects given to deleteLater() alone, so they are deleted here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

bool waitForPosted(int timeoutMs)
{
    bool passed = false;
    QTimer::singleShot(0, [&passed] { passed = true; });
    return waitFor([&passed] { return passed; }, timeoutMs);
}

} // namespace FramorTest
