#pragma once

#include <Qt>

#include <functional>

class QDialog;
class QDrag;

// Every modal dialog the program runs goes through here, so that tests can fill in and answer
// a dialog instead of a user.
namespace Dialogs {

// Gets the dialog, built and ready to show; returns QDialog::Accepted or QDialog::Rejected.
using Handler = std::function<int(QDialog *)>;

// Installs a handler (an empty one restores exec()); returns the previous one.
Handler setHandler(Handler handler);

// Runs the dialog modally (dialog->exec(), or the installed handler).
int exec(QDialog *dialog);

// The same for drags the program starts: the handler gets the drag with its data.
using DragHandler = std::function<Qt::DropAction(QDrag *)>;
DragHandler setDragHandler(DragHandler handler);

// Runs the drag (drag->exec(actions), or the installed handler, after which the drag goes).
Qt::DropAction execDrag(QDrag *drag, Qt::DropActions actions);

} // namespace Dialogs
