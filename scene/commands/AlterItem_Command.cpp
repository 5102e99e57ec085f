/*
 * Wraps an edit in a step that reaches the undo stack only if finish() reports a change.
 */
#include "scene/commands/AlterItem_Command.h"

#include "scene/FrameItem.h"
#include "scene/Window.h"

#include <QPointer>

AlterItem_Command::AlterItem_Command(Window *window, FrameItem *)
    : WindowEdit_Command(window, tr("Alter Item Command"))
{
}

bool AlterItem_Command::record(Window *window, FrameItem *item, const std::function<void()> &edit)
{
    if (!window || !item) {
        // The edit still runs, only unrecorded.
        edit();
        return false;
    }
    // Must come before edit(): the step starts from the window as it still stands.
    auto command = std::make_unique<AlterItem_Command>(window, item);
    edit();
    if (!command->finish())
        return false;
    window->undoStack()->push(command.release());
    return true;
}
