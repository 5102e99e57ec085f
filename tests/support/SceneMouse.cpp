/*
 * Sends made-up mouse and key events straight to a graphics scene, with no view needed.
 */
#include "tests/support/SceneMouse.h"

#include <QCoreApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>

namespace FramorTest {

void sendMouse(QGraphicsScene *scene, QEvent::Type type, QPointF pos)
{
    QGraphicsSceneMouseEvent e(type);
    e.setScenePos(pos);
    e.setScreenPos(pos.toPoint());
    e.setLastScenePos(pos);
    e.setButton(Qt::LeftButton);
    // buttons() is the state after the event, so a release has none held, while button() still
    // names the left one.
    e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    e.setButtonDownScenePos(Qt::LeftButton, pos);
    e.setButtonDownScreenPos(Qt::LeftButton, pos.toPoint());
    QCoreApplication::sendEvent(scene, &e);
}

void pressKey(QGraphicsItem *item, int key)
{
    // An inactive scene would only remember the focus item, and the key would not reach it.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(item->scene(), &activate);
    item->setFocus();
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(item->scene(), &event);
}

} // namespace FramorTest
