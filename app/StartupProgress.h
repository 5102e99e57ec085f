#pragma once

#include <QPointer>

class QProgressBar;
class QWidget;

// The start-up feedback: a progress window of its own and one wait cursor, from the start-up
// file until the job has been read.
class StartupProgress
{
public:
    // The progress window goes with `owner`.
    explicit StartupProgress(QWidget *owner);
    StartupProgress(const StartupProgress &) = delete;
    StartupProgress &operator=(const StartupProgress &) = delete;

    // The wait cursor and the progress window at its first step.
    void show();
    void advance(int step);
    // How far the job load has come (0 to 1), over what is left of the bar when it begins.
    void showLoad(double done);
    // The progress window and the wait cursor go.
    void finish();
    // The progress window, or null when start-up never got that far or it has gone.
    QProgressBar *bar() const;

private:
    QWidget *m_owner;
    QPointer<QProgressBar> m_bar;
    bool m_cursor = false;
    int m_loadFrom = -1;
};
