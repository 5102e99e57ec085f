#pragma once

#include <QList>
#include <QPair>
#include <QPen>
#include <QPointer>

class FrameItem;
class QGraphicsScene;

// A window's items as its printed drawing shows them, for as long as this lives: in their
// resting pen, without the red and blue of the screen's selection or the green of the item
// under the mouse, and without selection frames. The selection itself is left alone, and the
// screen's pens come back after.
class PrintedLook
{
public:
    explicit PrintedLook(QGraphicsScene *window);
    ~PrintedLook();
    PrintedLook(const PrintedLook &) = delete;
    PrintedLook &operator=(const PrintedLook &) = delete;

    // True while the drawing of `scene` is being painted.
    static bool isOn(const QGraphicsScene *scene);

private:
    QGraphicsScene *m_window;
    QList<QPair<QPointer<FrameItem>, QPen>> m_screenPens;
};
