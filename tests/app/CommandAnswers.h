#pragma once

#include "tests/support/DialogAnswer.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class Framor;
class QAction;

namespace FramorTest {

// The main window's action of that object name; a missing one ends the test program.
QAction *mainAction(const Framor &framor, const char *name);

QStringList tabTitles(const Framor &framor);
// A tab title as the tab bar paints it: "&&" reads "&", a lone "&" marks a mnemonic and
// is not painted.
QString shownTabText(const QString &title);

// A named child of a dialog; a missing one ends the test program.
template<typename T>
T *field(QDialog *dialog, const char *name)
{
    T *widget = dialog->findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no %s in %s", name, qPrintable(dialog->windowTitle()));
    return widget;
}

// The window-name dialog filled in as a user would (inner caulking cleared), then OK.
DialogAnswer::Answer nameWindow(const QString &name, const QString &notes = QString(),
                                bool vapour = false);
// The window-copy dialog given a name, then OK.
DialogAnswer::Answer nameCopy(const QString &name);

} // namespace FramorTest
