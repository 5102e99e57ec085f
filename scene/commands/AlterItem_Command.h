#pragma once

#include <QCoreApplication>
#include <QDomDocument>
#include <QPointer>
#include <QString>
#include <QUndoCommand>

#include <functional>

class FrameItem;
class Window;

// A change of one item: its XML before the change and, from the first undo on, after it.
class AlterItem_Command : public QUndoCommand
{
    Q_DECLARE_TR_FUNCTIONS(AlterItem_Command)

public:
    AlterItem_Command(Window *window, FrameItem *item);

    // Runs the edit of `item` and, when it changed the item's XML, pushes one command for it;
    // true when it did.
    static bool record(Window *window, FrameItem *item, const std::function<void()> &edit);

    // True when `now` differs from the XML recorded before the change.
    bool isChanged(const QDomDocument &now) const;

    void undo() override;
    void redo() override;

private:
    QDomDocument m_after;
    QDomDocument m_before;
    QPointer<Window> m_window;
    QString m_name;
};
