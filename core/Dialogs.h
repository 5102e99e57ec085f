#pragma once

#include <QString>
#include <Qt>

#include <functional>

class QDialog;
class QPrinter;
class QWidget;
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

// Gets the printer to set up and the dialog's parent; true when the user chose to print.
using PrintHandler = std::function<bool(QPrinter *, QWidget *)>;

// Installs a print dialog handler (an empty one restores QPrintDialog); returns the previous one.
PrintHandler setPrintHandler(PrintHandler handler);

// The print dialog for `printer`; true when accepted.
bool execPrint(QPrinter *printer, QWidget *parent);

// Gets parent, caption, proposed name and filter; returns the chosen name, empty for cancel.
using SaveFileNameHandler =
    std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;

// Installs a save-file name handler (an empty one restores QFileDialog); returns the previous
// one.
SaveFileNameHandler setSaveFileNameHandler(SaveFileNameHandler handler);

// The name of a file to write; empty when the user cancelled.
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &proposedName,
                        const QString &filter);
// The same for drags the program starts: the handler gets the drag with its data.
using DragHandler = std::function<Qt::DropAction(QDrag *)>;
DragHandler setDragHandler(DragHandler handler);

// Runs the drag (drag->exec(actions), or the installed handler, after which the drag goes).
Qt::DropAction execDrag(QDrag *drag, Qt::DropActions actions);

} // namespace Dialogs
