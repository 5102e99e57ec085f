#include "infills/KeySlider.h"

#include <QKeyEvent>

KeySlider::KeySlider(QWidget *parent)
    : QSlider(parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

void KeySlider::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Left)
        setValue(value() - 1);
    else if (event->key() == Qt::Key_Right)
        setValue(value() + 1);
    // Swallowed either way: the dialog must not see Enter or Escape from here either.
    event->accept();
}
