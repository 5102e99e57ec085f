#include "scene/commands/DelItem_Command.h"

#include "scene/FrameItem.h"
#include "scene/Measurement.h"
#include "scene/Window.h"
#include "scene/commands/ItemSnapshot.h"

DelItem_Command::DelItem_Command(Window *window, FrameItem *item)
    : m_window(window)
    , m_name(item->objectName())
{
    setText(tr("Delete Item"));
    item->dumpDom(m_snapshot);
    for (Measurement *measurement : window->measurementsOf(item)) {
        QDomDocument document;
        measurement->dumpDom(document);
        m_measurements.append(document);
    }
    for (QGraphicsItem *graphicsItem : window->items()) {
        auto *line = dynamic_cast<FrameItem *>(graphicsItem);
        if (!line || line->isScheduledForDeletion() || !line->linksTo(item))
            continue;
        QDomDocument document;
        line->dumpDom(document);
        m_lines.append(document);
    }
}

void DelItem_Command::undo()
{
    m_undone = true;
    if (!m_window)
        return;
    FrameItem *item = ItemSnapshot::rebuild(m_window, m_snapshot);
    if (!item)
        return;
    // The user's dimension lines come back too; the member's own then find themselves there.
    for (const QDomDocument &document : std::as_const(m_measurements))
        ItemSnapshot::rebuild(m_window, document);
    // Lines find both their items by name; one whose other item has gone since goes too.
    for (const QDomDocument &document : std::as_const(m_lines)) {
        FrameItem *line = ItemSnapshot::rebuild(m_window, document);
        if (line && line->lacksLinkEnd())
            line->deleteInternally();
    }
    item->createMeasurement();
}

void DelItem_Command::redo()
{
    if (!m_undone || !m_window)
        return;
    m_undone = false;
    if (FrameItem *item = m_window->findItem(m_name))
        item->deleteInternally();
}
