#pragma once

#include "scene/commands/WindowEdit_Command.h"

#include <QCoreApplication>

#include <functional>

class FrameItem;
class Window;

// A change the user made to one item (a drag, an arrow key, a dialog of the item), with what
// follows the item: the panes, doors and measurements that moved with it are in the same step.
// The step begins with the command and ends with finish().
class AlterItem_Command : public WindowEdit_Command
{
    Q_DECLARE_TR_FUNCTIONS(AlterItem_Command)

public:
    // Begins the step: the window as it stands before the change of `item`.
    AlterItem_Command(Window *window, FrameItem *item);

    // Runs the edit of `item` and, when it changed the window's XML, pushes one command for it;
    // true when it did.
    static bool record(Window *window, FrameItem *item, const std::function<void()> &edit);
};
