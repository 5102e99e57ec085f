#pragma once

#include <QEvent>
#include <QPointF>

class QGraphicsItem;
class QGraphicsScene;

namespace FramorTest {

// Sends a left-button mouse event of `type` at the scene point `pos`, as a press, move or
// release of a drag that began there (the button is held but on the release).
void sendMouse(QGraphicsScene *scene, QEvent::Type type, QPointF pos);

// A key pressed while the item has the focus of its scene, made active as its view makes it.
void pressKey(QGraphicsItem *item, int key);

} // namespace FramorTest
