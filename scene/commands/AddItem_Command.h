#pragma once

#include "scene/commands/WindowEdit_Command.h"

#include <QCoreApplication>
#include <QPointF>
#include <QString>

class Window;
class WindowState;

// An item added from a palette, a Ctrl+click repeat or a label's line, with what its making
// changed (a member's measurements): undo takes them away, redo puts them back as they were.
class AddItem_Command : public WindowEdit_Command
{
    Q_DECLARE_TR_FUNCTIONS(AddItem_Command)

public:
    // The item is there; `before` is the window before it was made.
    AddItem_Command(Window *window, const QString &name, const QString &type,
                    const QString &detail, QPointF position, const WindowState &before);
    // The item is there, and its making changed nothing else.
    AddItem_Command(Window *window, const QString &name, const QString &type,
                    const QString &detail, QPointF position);

    QString itemName() const { return m_name; }
    QString type() const { return m_type; }
    QString detail() const { return m_detail; }
    QPointF position() const { return m_position; }

private:
    QString m_name;
    QString m_type;
    QString m_detail;
    QPointF m_position;
};
