/*
 * Takes a snapshot of a window as text cut into keyed pieces, so that the states before and after
 * an edit can be compared. The snapshot also holds the extents that decide whether measurement
 * lanes must be laid out again. After an edit, those extents are compared with the earlier
 * snapshot's, the lanes they affect are laid out or marked, and only then is the new text taken.
 * The pieces are views into the snapshot's own text, which must stay unmodified while they are in
 * use.
 */
#include "scene/commands/WindowState.h"

#include "scene/FrameItem.h"
#include "scene/Measurement.h"
#include "scene/Window.h"

#include <QHash>

WindowState WindowState::of(Window *window)
{
    WindowState state;
    if (!window)
        return state;
    state.m_attributes = window->xmlAttributes();
    const QList<Window::ItemText> texts = window->itemTexts(&state.m_text);
    QList<FrameItem *> items;
    items.reserve(texts.size());
    for (const Window::ItemText &text : texts)
        items.append(text.item);
    // Taken after the texts, whose writing lays out the lanes, so that the extents match them.
    state.m_surroundings = surroundingsOf(window, items);
    state.m_items.reserve(texts.size());
    const QStringView all(state.m_text);
    // In name order: the items of one name stand together.
    QString previous;
    int count = 0;
    for (const Window::ItemText &text : texts) {
        const QString name = text.item->objectName();
        // Items named A, A, B get the keys "A", "A\n1", "B". The isEmpty() test keeps a first item
        // without a name from matching the still empty `previous`.
        count = !state.m_items.isEmpty() && name == previous ? count + 1 : 0;
        previous = name;
        const QString key = count ? name + QLatin1Char('\n') + QString::number(count) : name;
        state.m_items.append({key, all.mid(text.start, text.size), text.item});
    }
    return state;
}

WindowState WindowState::afterStep(Window *window, const WindowState &before)
{
    if (!window)
        return WindowState();
    const WindowState after = laidOut(window, before);
    // A step ends with the measurements a read of the window makes of its own (members make
    // some on every read), so that the window read back is this one. A step that changed
    // nothing makes none.
    if (after.m_text == before.m_text && after.m_attributes == before.m_attributes)
        return after;
    bool made = false;
    for (FrameItem *item : window->itemsInXmlOrder())
        made = item->completeReadMeasurements() || made;
    return made ? laidOut(window, before) : after;
}

WindowState WindowState::laidOut(Window *window, const WindowState &before)
{
    const Surroundings now = surroundingsOf(window, window->itemsInXmlOrder());
    const Surroundings &then = before.m_surroundings;
    if (now.frame != then.frame || now.outside != then.outside) {
        window->relayMeasurements();
    } else if (now.measurements != then.measurements) {
        // Those that recalculated marked their sides already; one moved otherwise (aligned,
        // dragged) has its side laid out again.
        QHash<const Measurement *, QRectF> was;
        was.reserve(then.measurements.size());
        for (const auto &[measurement, extent] : then.measurements)
            was.insert(measurement, extent);
        for (const auto &[measurement, extent] : now.measurements) {
            // The earlier pointers are only compared, never followed, as the step may have deleted
            // their measurements. One that is new since then has no entry and gets its side marked
            // too.
            const auto it = was.constFind(measurement);
            if (it == was.constEnd() || *it != extent)
                window->markMeasurementSide(measurement->side());
        }
    }
    return of(window);
}

WindowState::Surroundings WindowState::surroundingsOf(Window *window,
                                                      const QList<FrameItem *> &items)
{
    Surroundings surroundings;
    surroundings.frame = window->frameRect();
    for (FrameItem *item : items) {
        if (auto *measurement = qobject_cast<Measurement *>(item)) {
            surroundings.measurements.append({measurement, item->sceneBoundingRect()});
            continue;
        }
        if (!item->isVisible())
            continue;
        QRectF extent = item->sceneBoundingRect();
        // An item's own bounding rectangle leaves out its children, and theirs is in the item's
        // coordinates, hence the mapping.
        if (!item->childItems().isEmpty()) // a grid line's caption
            extent |= item->mapRectToScene(item->childrenBoundingRect());
        // Reaching out in part is enough: with a frame from 0 to 100, an item from 90 to 110
        // counts. Moves within the frame leave the surroundings equal.
        if (!surroundings.frame.contains(extent))
            surroundings.outside.append({item, extent});
    }
    return surroundings;
}

const WindowState::Piece *WindowState::find(const QString &key) const
{
    // The index holds positions, so m_items must not change once it is built.
    if (m_index.isEmpty() && !m_items.isEmpty()) {
        m_index.reserve(m_items.size());
        for (qsizetype i = 0; i < m_items.size(); ++i)
            m_index.insert(m_items.at(i).key, i);
    }
    const auto it = m_index.constFind(key);
    return it == m_index.constEnd() ? nullptr : &m_items.at(*it);
}

WindowState WindowState::without(const QString &key) const
{
    WindowState state;
    // The copied string shares its characters with this state's, so the copied pieces' views
    // outlive this state. The index is not copied, as positions shift.
    state.m_text = m_text;
    state.m_surroundings = m_surroundings;
    state.m_attributes = m_attributes;
    for (const Piece &piece : m_items) {
        if (piece.key != key)
            state.m_items.append(piece);
    }
    return state;
}
