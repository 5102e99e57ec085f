/*
 * Watches the whole application for message boxes being shown and sends the process a signal when
 * the one with the given title appears.
 */
#include "tests/support/SignalInBox.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>

#include <csignal>

#include <unistd.h>

namespace FramorTest {

SignalInBox::SignalInBox(const QString &title, int signal, std::function<void()> atSignal)
    : m_title(title)
    , m_signal(signal)
    , m_atSignal(std::move(atSignal))
    , m_previous(Messages::setHandler({}))
{
    // A filter on the application object sees the events of every object in the main thread.
    qApp->installEventFilter(this);
}

SignalInBox::~SignalInBox()
{
    qApp->removeEventFilter(this);
    Messages::setHandler(std::move(m_previous));
}

bool SignalInBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        if (auto *box = qobject_cast<QMessageBox *>(watched); box && box->isWindow()) {
            m_shown << box->windowTitle();
            if (!m_sent && box->windowTitle() == m_title) {
                // Set before the callback, so a box of the same title shown from there does not
                // send a second signal.
                m_sent = true;
                if (m_atSignal)
                    m_atSignal();
                ::kill(::getpid(), m_signal);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace FramorTest
