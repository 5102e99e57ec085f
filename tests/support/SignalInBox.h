#pragma once

#include "core/Messages.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace FramorTest {

// While it lives every box is the real one, as a user sees it, and `signal` is sent to this
// process (kill, as a logout or a shutdown sends it) the moment a box titled `title` shows, right
// after `atSignal` has run. The program meets the signal inside the box's own event loop.
class SignalInBox : public QObject
{
public:
    SignalInBox(const QString &title, int signal, std::function<void()> atSignal = {});
    ~SignalInBox() override;
    SignalInBox(const SignalInBox &) = delete;
    SignalInBox &operator=(const SignalInBox &) = delete;

    // The titles of the boxes shown so far, in order.
    QStringList shown() const { return m_shown; }
    bool sent() const { return m_sent; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_title;
    int m_signal;
    std::function<void()> m_atSignal;
    bool m_sent = false;
    QStringList m_shown;
    Messages::Handler m_previous;
};

} // namespace FramorTest
