#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <QUndoCommand>

#include <functional>

class Window;

// One edit of the window as a whole (a join, an alignment, a deletion of the selection, a new
// row, the frame count, the text size...): the window's XML before and after it. Undo and redo
// rebuild the window from its text of the moment with only what the edit changed taken back or
// made again, so that what changed since without a step of its own stays; an edit of the
// window's own attributes alone leaves the items as they are.
class WindowEdit_Command : public QUndoCommand
{
    Q_DECLARE_TR_FUNCTIONS(WindowEdit_Command)

public:
    WindowEdit_Command(Window *window, const QString &text, const QString &before,
                       const QString &after);

    // Runs the edit and, when it changed the window's XML, pushes one command for it; true when
    // it did.
    static bool record(Window *window, const QString &text, const std::function<void()> &edit);

    // The push runs redo, which does nothing: the edit is already done.
    void redo() override;
    void undo() override;

    QString before() const { return m_before; }
    QString after() const { return m_after; }

private:
    // The window made from its text with the change from `from` to `to` made on it.
    void restore(const QString &from, const QString &to);

    QPointer<Window> m_window;
    QString m_before;
    QString m_after;
    bool m_pushed = false;
};
