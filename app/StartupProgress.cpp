#include "app/StartupProgress.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>

#include <algorithm>
#include <cmath>

StartupProgress::StartupProgress(QWidget *owner)
    : m_owner(owner)
{
}

QProgressBar *StartupProgress::bar() const
{
    return m_bar;
}

void StartupProgress::show()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_cursor = true;
    // A window of its own that goes with the main window and never keeps the program running.
    auto *bar = new QProgressBar(m_owner);
    bar->setWindowFlag(Qt::Window);
    bar->setAttribute(Qt::WA_QuitOnClose, false);
    bar->setRange(0, 100);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->geometry();
        bar->setGeometry(desktop.x() + desktop.width() / 2 - 150,
                         desktop.y() + desktop.height() / 2 - 25, 300, 50);
    } else {
        bar->resize(300, 50);
    }
    bar->show();
    bar->raise();
    bar->setValue(3);
    m_bar = bar;
    QCoreApplication::processEvents();
}

void StartupProgress::advance(int step)
{
    // A value past the end is not taken: the bar stays where it was.
    if (m_bar)
        m_bar->setValue(m_bar->value() + step);
}

void StartupProgress::showLoad(double done)
{
    if (!m_bar)
        return;
    if (m_loadFrom < 0) {
        m_loadFrom = m_bar->value();
        // The main window came up over it meanwhile; the load is watched here.
        m_bar->raise();
    }
    const int value =
        m_loadFrom +
        int(std::lround(std::clamp(done, 0.0, 1.0) * (m_bar->maximum() - m_loadFrom)));
    if (value > m_bar->value())
        m_bar->setValue(value);
}

void StartupProgress::finish()
{
    delete m_bar;
    if (m_cursor) {
        QGuiApplication::restoreOverrideCursor();
        m_cursor = false;
    }
}
