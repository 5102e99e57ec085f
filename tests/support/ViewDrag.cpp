/*
 * Plays a drag to the view's viewport as events sent synchronously: enter, then a move or a drop,
 * then leave.
 */
#include "tests/support/ViewDrag.h"

#include "scene/ElevationView.h"

#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace FramorTest {

bool sendDrag(ElevationView *view, const QString &text, QPoint pos, bool drop)
{
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    bool accepted = false;
    if (drop) {
        QDropEvent event(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &event);
        // The answer is that of the move or drop; whether the enter was accepted is not looked at.
        accepted = event.isAccepted();
    } else {
        QDragMoveEvent event(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &event);
        accepted = event.isAccepted();
    }
    // Sent after a drop too, so each call ends the drag it began.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(view->viewport(), &leave);
    return accepted;
}

} // namespace FramorTest
