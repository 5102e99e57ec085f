#pragma once

#include "scene/commands/WindowState.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <future>

// What an undo step keeps of a change of its window: the texts before and after of the items it
// changed, and the Window element's attributes, packed (a step of a large window keeps its
// change, not the window twice).
class StateChange
{
public:
    struct Item
    {
        QString key;
        // A null text: the item was not there.
        QString before;
        QString after;
    };
    struct Contents
    {
        WindowState::Attributes attributesBefore;
        WindowState::Attributes attributesAfter;
        QList<Item> items;
    };

    StateChange() = default;
    StateChange(const WindowState &before, const WindowState &after);

    // True when the two states were the same.
    bool isEmpty() const { return m_empty; }
    // The bytes the change keeps.
    qsizetype size() const;
    Contents unpack() const;

private:
    // A large change is compressed on a thread of its own, so that the edit does not wait for
    // it; whoever reads it waits for the compression.
    std::shared_future<QByteArray> m_packed;
    bool m_empty = true;
};
