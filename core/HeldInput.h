#pragma once

#include <QObject>

// While it lives, what the user types and clicks reaches no window of the program and is lost,
// but for a modal box opened meanwhile; repaints, timers and a request to close a window still
// come. For event passes run from within work that must not be entered again, such as a
// database statement that runs long.
class HeldInput : public QObject
{
    Q_OBJECT
public:
    HeldInput();
    ~HeldInput() override;
    HeldInput(const HeldInput &) = delete;
    HeldInput &operator=(const HeldInput &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
