#pragma once

#include <functional>

class QDialog;

// Every modal dialog the program runs goes through here, so that tests can fill in and answer
// a dialog instead of a user.
namespace Dialogs {

// Gets the dialog, built and ready to show; returns QDialog::Accepted or QDialog::Rejected.
using Handler = std::function<int(QDialog *)>;

// Installs a handler (an empty one restores exec()); returns the previous one.
Handler setHandler(Handler handler);

// Runs the dialog modally (dialog->exec(), or the installed handler).
int exec(QDialog *dialog);

} // namespace Dialogs
