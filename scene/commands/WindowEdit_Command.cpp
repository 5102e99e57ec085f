#include "scene/commands/WindowEdit_Command.h"

#include "scene/Window.h"

WindowEdit_Command::WindowEdit_Command(Window *window, const QString &text, const QString &before,
                                       const QString &after)
    : m_window(window)
    , m_before(before)
    , m_after(after)
{
    setText(text);
}

bool WindowEdit_Command::record(Window *window, const QString &text,
                                const std::function<void()> &edit)
{
    if (!window) {
        edit();
        return false;
    }
    const QString before = window->toXml();
    edit();
    const QString after = window->toXml();
    if (after == before)
        return false;
    window->undoStack()->push(new WindowEdit_Command(window, text, before, after));
    return true;
}

void WindowEdit_Command::redo()
{
    if (!m_pushed) {
        m_pushed = true;
        return;
    }
    restore(m_after);
}

void WindowEdit_Command::undo()
{
    restore(m_before);
}

void WindowEdit_Command::restore(const QString &xml)
{
    if (!m_window)
        return;
    m_window->rebuildFrom(xml);
    m_window->checkItems(); // collision marks are no part of the text
}
