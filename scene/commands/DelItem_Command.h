#pragma once

#include "scene/commands/WindowEdit_Command.h"

#include <QCoreApplication>

class FrameItem;
class Window;

// A deleted item with what went along with it (its measurements and connector lines, the links
// of the members it was joined to): undo puts them back with their old names. The step begins
// with the command, before the item goes, and ends with finish() once it is gone.
class DelItem_Command : public WindowEdit_Command
{
    Q_DECLARE_TR_FUNCTIONS(DelItem_Command)

public:
    // Begins the step: the window as it stands before `item` goes.
    DelItem_Command(Window *window, FrameItem *item);
};
