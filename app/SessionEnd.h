#pragma once

#include <QObject>

class Framor;
class QSocketNotifier;

// The end of the program that no close asked for: SIGTERM and SIGHUP (a logout, a shutdown,
// kill) and the desktop's session end. The recovery file is written with the job as it stands
// (the tick's own checked write) so that the next start offers the latest edits; nothing is
// saved to the server. A signal then begins the program's end (ProgramEnd: an open question is
// no answer, no request goes out, every wait gives up) and ends the event loops. The handlers
// only write a byte to a socket pair; the rest runs in the event loop. One at a time.
class SessionEnd : public QObject
{
public:
    explicit SessionEnd(Framor *framor);
    ~SessionEnd() override;
    SessionEnd(const SessionEnd &) = delete;
    SessionEnd &operator=(const SessionEnd &) = delete;

private:
    void signalled();
    void keepEdits();

    Framor *m_framor;
    QSocketNotifier *m_notifier = nullptr;
    bool m_ending = false; // a signal came: the quit that follows has nothing more to keep
};
