#include "scene/commands/AlterItem_Command.h"

#include "scene/FrameItem.h"
#include "scene/Window.h"
#include "scene/commands/ItemSnapshot.h"
#include "scene/commands/WindowTextMerge.h"

#include <memory>

AlterItem_Command::AlterItem_Command(Window *window, FrameItem *item)
    : m_window(window)
    , m_name(item->objectName())
{
    setText(tr("Alter Item Command"));
    item->dumpDom(m_before);
}

bool AlterItem_Command::record(Window *window, FrameItem *item, const std::function<void()> &edit)
{
    if (!window || !item) {
        edit();
        return false;
    }
    auto command = std::make_unique<AlterItem_Command>(window, item);
    const QPointer<FrameItem> alive(item);
    edit();
    if (!alive)
        return false;
    QDomDocument now;
    item->dumpDom(now);
    if (!command->finish(now))
        return false;
    window->undoStack()->push(command.release());
    return true;
}

bool AlterItem_Command::isChanged(const QDomDocument &now) const
{
    return now.toString(1) != m_before.toString(1);
}

bool AlterItem_Command::finish(const QDomDocument &now)
{
    m_after = now.cloneNode(true).toDocument();
    return isChanged(now);
}

void AlterItem_Command::undo()
{
    restore(m_after, m_before);
}

void AlterItem_Command::redo()
{
    // The push runs redo: the change is already made.
    if (!m_pushed) {
        m_pushed = true;
        return;
    }
    restore(m_before, m_after);
}

void AlterItem_Command::restore(const QDomDocument &from, const QDomDocument &to)
{
    if (!m_window || from.isNull() || to.isNull())
        return;
    FrameItem *item = m_window->findItem(m_name);
    if (!item)
        return;
    QDomDocument now;
    item->dumpDom(now);
    WindowTextMerge::apply(now, from, to);
    const QDomElement classElement = ItemSnapshot::element(now);
    if (classElement.isNull())
        return;
    item->processXML(classElement);
    item->postProcessXML();
    // What follows the item (its neighbours, the frame and the grid lines across it) follows
    // it back.
    item->emitAll();
    m_window->setFrameRect(nullptr);
}
