/*
 * Sends modal dialogs, print dialogs, save-file names and drags either to an installed handler or
 * to Qt. Each of the four sorts has a function-local static holding one std::function: the set
 * functions swap its content and hand back the old one, and the run functions look at it on each
 * call. An empty std::function tests false and so selects the Qt path, which is why setting the
 * returned handler again brings back the earlier state, even when none was installed.
 */
#include "core/Dialogs.h"

#include <QDialog>
#include <QDrag>
#include <QFileDialog>
#include <QPrintDialog>

namespace Dialogs {
namespace {

// Built on first use, so a handler can be installed whatever the order of static initialisation.
Handler &currentHandler()
{
    static Handler handler;
    return handler;
}

PrintHandler &currentPrintHandler()
{
    static PrintHandler handler;
    return handler;
}

SaveFileNameHandler &currentSaveFileNameHandler()
{
    static SaveFileNameHandler handler;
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
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

int exec(QDialog *dialog)
{
    // The reference is to the installed function itself, not to a copy, so a handler must not
    // replace itself while it runs.
    if (const Handler &handler = currentHandler())
        return handler(dialog);
    return dialog->exec();
}

PrintHandler setPrintHandler(PrintHandler handler)
{
    PrintHandler previous = std::move(currentPrintHandler());
    currentPrintHandler() = std::move(handler);
    return previous;
}

bool execPrint(QPrinter *printer, QWidget *parent)
{
    if (const PrintHandler &handler = currentPrintHandler())
        return handler(printer, parent);
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

SaveFileNameHandler setSaveFileNameHandler(SaveFileNameHandler handler)
{
    SaveFileNameHandler previous = std::move(currentSaveFileNameHandler());
    currentSaveFileNameHandler() = std::move(handler);
    return previous;
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &proposedName,
                        const QString &filter)
{
    if (const SaveFileNameHandler &handler = currentSaveFileNameHandler())
        return handler(parent, caption, proposedName, filter);
    return QFileDialog::getSaveFileName(parent, caption, proposedName, filter);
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
        // Deletion waits for the event loop, so the caller can still read the drag right after
        // this returns.
        drag->deleteLater(); // exec() would have let it go
        return action;
    }
    return drag->exec(actions);
}

} // namespace Dialogs
