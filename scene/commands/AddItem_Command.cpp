#include "scene/commands/AddItem_Command.h"

#include "scene/FrameItem.h"
#include "scene/Window.h"
#include "scene/commands/ItemSnapshot.h"

AddItem_Command::AddItem_Command(Window *window, const QString &name, const QString &type,
                                 const QString &detail, QPointF position)
    : m_window(window)
    , m_name(name)
    , m_type(type)
    , m_detail(detail)
    , m_position(position)
{
    setText(tr("Add Item"));
}

void AddItem_Command::undo()
{
    m_undone = true;
    if (!m_window)
        return;
    FrameItem *item = m_window->findItem(m_name);
    if (!item)
        return;
    if (m_window->redItem() == item)
        m_window->MainSelect(nullptr);
    m_removed = QDomDocument();
    item->dumpDom(m_removed);
    item->deleteInternally();
}

void AddItem_Command::redo()
{
    if (!m_undone || !m_window)
        return;
    m_undone = false;
    FrameItem *item = ItemSnapshot::rebuild(m_window, m_removed);
    if (item)
        item->createMeasurement(); // as the view made them with a member
}
