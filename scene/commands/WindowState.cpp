#include "scene/commands/WindowState.h"

#include "scene/FrameItem.h"
#include "scene/Window.h"

WindowState WindowState::of(Window *window)
{
    WindowState state;
    if (!window)
        return state;
    state.m_attributes = window->xmlAttributes();
    const QList<Window::ItemText> texts = window->itemTexts(&state.m_text);
    state.m_items.reserve(texts.size());
    const QStringView all(state.m_text);
    // In name order: the items of one name stand together.
    QString previous;
    int count = 0;
    for (const Window::ItemText &text : texts) {
        const QString name = text.item->objectName();
        count = !state.m_items.isEmpty() && name == previous ? count + 1 : 0;
        previous = name;
        const QString key = count ? name + QLatin1Char('\n') + QString::number(count) : name;
        state.m_items.append({key, all.mid(text.start, text.size), text.item});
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
    state.m_text = m_text;
    state.m_attributes = m_attributes;
    for (const Piece &piece : m_items) {
        if (piece.key != key)
            state.m_items.append(piece);
    }
    return state;
}
