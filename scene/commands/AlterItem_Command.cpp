#include "scene/commands/AlterItem_Command.h"

#include "core/Logging.h"
#include "scene/FrameItem.h"
#include "scene/Window.h"

AlterItem_Command::AlterItem_Command(Window *window, FrameItem *item)
    : m_window(window)
    , m_name(item->objectName())
{
    setText(QStringLiteral("Alter Item Command"));
    item->dumpDom(m_before);
}

bool AlterItem_Command::isChanged(const QDomDocument &now) const
{
    return now.toString(1) != m_before.toString(1);
}

void AlterItem_Command::undo()
{
    if (!m_window)
        return;
    FrameItem *item = m_window->findItem(m_name);
    if (!item)
        return;
    if (m_after.isNull())
        item->dumpDom(m_after);
    const QDomNode classNode = m_before.documentElement().firstChild();
    if (classNode.isElement())
        item->processXML(classNode.toElement());
    qCDebug(lcScene).noquote() << m_after.toString(1);
    item->postProcessXML();
}

void AlterItem_Command::redo()
{
    if (m_after.isNull() || !m_window)
        return;
    FrameItem *item = m_window->findItem(m_name);
    if (!item)
        return;
    const QDomNode classNode = m_after.documentElement().firstChild();
    if (classNode.isElement())
        item->processXML(classNode.toElement());
    item->postProcessXML();
}
