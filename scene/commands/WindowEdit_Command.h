#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <QUndoCommand>

#include <functional>

class Window;

// One edit of the window as a whole (a join, an alignment, a deletion of the selection, a new
// row...): the window's XML before and after it. Undo and redo rebuild the window from that
// text, so they give back exactly the state that was.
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
    void restore(const QString &xml);

    QPointer<Window> m_window;
    QString m_before;
    QString m_after;
    bool m_pushed = false;
};
