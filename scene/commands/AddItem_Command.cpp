/*
 * Records an added item as a step whose two window states are both settled at construction, so the
 * item must already be in the window.
 */
#include "scene/commands/AddItem_Command.h"

#include "scene/commands/WindowState.h"

AddItem_Command::AddItem_Command(Window *window, const QString &name, const QString &type,
                                 const QString &detail, QPointF position,
                                 const WindowState &before)
    : WindowEdit_Command(window, tr("Add Item"), before, WindowState::afterStep(window, before))
    , m_name(name)
    , m_type(type)
    , m_detail(detail)
    , m_position(position)
{
}

// Derives the earlier state from the present one by leaving `name` out.
AddItem_Command::AddItem_Command(Window *window, const QString &name, const QString &type,
                                 const QString &detail, QPointF position)
    : AddItem_Command(window, name, type, detail, position, WindowState::of(window).without(name))
{
}
