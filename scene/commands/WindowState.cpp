#include "scene/commands/WindowState.h"

#include "scene/FrameItem.h"
#include "scene/Window.h"

WindowState WindowState::of(Window *window)
{
    WindowState state;
    if (!window)
        return state;
    state.m_attributes = window->xmlAttributes();
    const QList<std::pair<FrameItem *, QString>> texts = window->itemTexts();
    state.m_items.reserve(texts.size());
    state.m_index.reserve(texts.size());
    QHash<QString, int> seen;
    for (const auto &[item, text] : texts) {
        QString key = item->objectName();
        if (state.m_index.contains(key))
            key += QLatin1Char('\n') + QString::number(++seen[key]);
        state.m_index.insert(key, state.m_items.size());
        state.m_items.append({key, text, item});
    }
    return state;
}

WindowState WindowState::afterStep(Window *window)
{
    if (window)
        window->relayMeasurements();
    return of(window);
}

const WindowState::Piece *WindowState::find(const QString &key) const
{
    const auto it = m_index.constFind(key);
    return it == m_index.constEnd() ? nullptr : &m_items.at(*it);
}

WindowState WindowState::without(const QString &key) const
{
    WindowState state;
    state.m_attributes = m_attributes;
    for (const Piece &piece : m_items) {
        if (piece.key == key)
            continue;
        state.m_index.insert(piece.key, state.m_items.size());
        state.m_items.append(piece);
    }
    return state;
}
