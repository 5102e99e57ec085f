#pragma once

#include <QEvent>
#include <QPointF>

class QGraphicsScene;

namespace FramorTest {

// Sends a left-button mouse event of `type` at the scene point `pos`, as a press, move or
// release of a drag that began there (the button is held but on the release).
void sendMouse(QGraphicsScene *scene, QEvent::Type type, QPointF pos);

} // namespace FramorTest
