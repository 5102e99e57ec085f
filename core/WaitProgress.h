#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <functional>

class QProgressDialog;

// Names a network wait for as long as it lives. A wait that lasts past showDelayMs shows the
// text in a modal progress dialog without buttons, so the window repaints and says what it is
// waiting for while no input reaches it. Nested notices show the innermost text; the dialog
// goes with the last one.
class WaitProgress
{
public:
    explicit WaitProgress(const QString &text);
    ~WaitProgress();
    WaitProgress(const WaitProgress &) = delete;
    WaitProgress &operator=(const WaitProgress &) = delete;

    // Runs events in short slices until done(), the deadline or the end of the program; true
    // when done() came.
    // User input is held back until the modal dialog is up to keep it from the windows behind.
    static bool runUntil(const std::function<bool()> &done,
                         QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // One pass over the pending events, with input held back as above.
    static void processEvents();

    // How far the innermost wait has come: the dialog's bar shows done of total, and `detail`
    // goes on a line under its text. A total of 0 or less shows the bar as busy, without end.
    static void setProgress(qint64 done, qint64 total, const QString &detail);

    // The dialog while it is shown, else null.
    static QProgressDialog *dialog();

    // Quick replies come and go without a dialog flashing up.
    static constexpr int showDelayMs = 400;
};
