#include "scene/commands/AlterItem_Command.h"

#include "core/Logging.h"
#include "scene/FrameItem.h"
#include "scene/Window.h"
#include "scene/commands/ItemSnapshot.h"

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
    if (!command->isChanged(now))
        return false;
    // The push runs redo, which does nothing yet: the state after is taken at the first undo.
    window->undoStack()->push(command.release());
    return true;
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
    const QDomElement classElement = ItemSnapshot::element(m_before);
    if (!classElement.isNull())
        item->processXML(classElement);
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
    const QDomElement classElement = ItemSnapshot::element(m_after);
    if (!classElement.isNull())
        item->processXML(classElement);
    item->postProcessXML();
}
