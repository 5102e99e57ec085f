#include "tests/support/SceneMouse.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>

namespace FramorTest {

void sendMouse(QGraphicsScene *scene, QEvent::Type type, QPointF pos)
{
    QGraphicsSceneMouseEvent e(type);
    e.setScenePos(pos);
    e.setScreenPos(pos.toPoint());
    e.setLastScenePos(pos);
    e.setButton(Qt::LeftButton);
    e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    e.setButtonDownScenePos(Qt::LeftButton, pos);
    e.setButtonDownScreenPos(Qt::LeftButton, pos.toPoint());
    QCoreApplication::sendEvent(scene, &e);
}

} // namespace FramorTest
