#include "scene/commands/WindowEdit_Command.h"

#include "scene/Window.h"
#include "scene/commands/WindowTextMerge.h"

#include <QDomDocument>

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
    restore(m_before, m_after);
}

void WindowEdit_Command::undo()
{
    restore(m_after, m_before);
}

void WindowEdit_Command::restore(const QString &from, const QString &to)
{
    if (!m_window)
        return;
    const QString now = m_window->toXml();
    QDomDocument current;
    QDomDocument fromDocument;
    QDomDocument toDocument;
    if (now == from || !current.setContent(now) || !fromDocument.setContent(from) ||
        !toDocument.setContent(to)) {
        m_window->rebuildFrom(to);
    } else {
        WindowTextMerge::apply(current, fromDocument, toDocument);
        m_window->rebuildFrom(current);
    }
    m_window->checkItems(); // collision marks are no part of the text
}
