/*
 * Starts a deletion step from the window alone, ignoring the item passed.
 */
#include "scene/commands/DelItem_Command.h"

DelItem_Command::DelItem_Command(Window *window, FrameItem *)
    : WindowEdit_Command(window, tr("Delete Item"))
{
}
