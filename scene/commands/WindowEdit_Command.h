#pragma once

#include "scene/commands/StateChange.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <QUndoCommand>

#include <functional>
#include <memory>

class Window;
class WindowState;

// One step of the window: a join, an alignment, a deletion of the selection, a new row, the frame
// count, the text size, and every item's change with what follows the item. It keeps the texts
// of the items the step changed, before and after, and the window's own attributes. Undo and
// redo put those items back as the step stored them, in place: the other items stay as they
// are, and what changed on the step's items since without a step of its own stays.
class WindowEdit_Command : public QUndoCommand
{
    Q_DECLARE_TR_FUNCTIONS(WindowEdit_Command)

public:
    WindowEdit_Command(Window *window, const QString &text, const WindowState &before,
                       const WindowState &after);

    // Runs the edit and, when it changed the window's XML, pushes one command for it; true when
    // it did.
    static bool record(Window *window, const QString &text, const std::function<void()> &edit);

    // The push runs redo, which does nothing: the edit is already done.
    void redo() override;
    void undo() override;

    // What the step keeps.
    const StateChange &change() const { return m_change; }

    // Ends a step begun before its edit (the protected constructor): keeps the change from the
    // window as it stood then to the window as it stands; true when there is one.
    bool finish();

protected:
    // Begins a step: the window as it stands before the edit.
    WindowEdit_Command(Window *window, const QString &text);
    ~WindowEdit_Command() override;

private:
    // The step's items made from their texts of the moment, the change from one side of the
    // step to the other made on them.
    void restore(bool forward);

    QPointer<Window> m_window;
    StateChange m_change;
    std::unique_ptr<WindowState> m_before; // from the beginning of a step to its finish()
    bool m_pushed = false;
};
