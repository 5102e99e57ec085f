#pragma once

#include <QSlider>

// A slider that the Left and Right arrow keys move by one unit and every other key leaves
// alone, so that a stray Page or Home key cannot throw away a carefully set leaf width.
class KeySlider : public QSlider
{
    Q_OBJECT
public:
    explicit KeySlider(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
