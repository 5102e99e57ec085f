#pragma once

#include <QDomDocument>
#include <QPointer>
#include <QString>
#include <QUndoCommand>

class FrameItem;
class Window;

// A change of one item: its XML before the change and, from the first undo on, after it.
class AlterItem_Command : public QUndoCommand
{
public:
    AlterItem_Command(Window *window, FrameItem *item);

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
