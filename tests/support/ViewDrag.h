#pragma once

#include <QPoint>
#include <QString>

class ElevationView;

namespace FramorTest {

// Sends a drag that enters the view and moves (or drops) at `pos` (viewport coordinates);
// true when it was accepted.
bool sendDrag(ElevationView *view, const QString &text, QPoint pos, bool drop);

} // namespace FramorTest
