/*
 * Runs modal dialogs and drags either through Qt's own exec() or through a replaceable handler.
 * Each kind has one handler for the whole process, empty until one is set.
 */
#include "app/Dialogs.h"

#include <QDialog>
#include <QDrag>

namespace Dialogs {
namespace {

Handler &currentHandler()
{
    static Handler handler;
    return handler;
}

DragHandler &currentDragHandler()
{
    static DragHandler handler;
    return handler;
}

} // namespace

Handler setHandler(Handler handler)
{
    // A moved-from std::function has an unspecified value, so the assignment that follows is
    // needed even when the new handler is empty.
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

int exec(QDialog *dialog)
{
    if (const Handler &handler = currentHandler())
        return handler(dialog);
    return dialog->exec();
}

DragHandler setDragHandler(DragHandler handler)
{
    DragHandler previous = std::move(currentDragHandler());
    currentDragHandler() = std::move(handler);
    return previous;
}

Qt::DropAction execDrag(QDrag *drag, Qt::DropActions actions)
{
    if (const DragHandler &handler = currentDragHandler()) {
        const Qt::DropAction action = handler(drag);
        drag->deleteLater(); // exec() would have let it go
        return action;
    }
    return drag->exec(actions);
}

} // namespace Dialogs
