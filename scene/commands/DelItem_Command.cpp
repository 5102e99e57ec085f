#include "scene/commands/DelItem_Command.h"

#include "scene/FrameItem.h"
#include "scene/ItemFactory.h"
#include "scene/Window.h"

DelItem_Command::DelItem_Command(Window *window, FrameItem *item)
    : m_window(window)
    , m_name(item->objectName())
{
    setText(QStringLiteral("Delete Item"));
    item->dumpDom(m_snapshot);
}

void DelItem_Command::undo()
{
    m_undone = true;
    if (!m_window)
        return;
    const QDomNode classNode = m_snapshot.documentElement().firstChild();
    if (!classNode.isElement())
        return;
    if (FrameItem *item = ItemFactory::createItem(m_window, classNode.toElement()))
        item->postProcessXML();
}

void DelItem_Command::redo()
{
    if (!m_undone || !m_window)
        return;
    m_undone = false;
    if (FrameItem *item = m_window->findItem(m_name))
        item->deleteInternally();
}
