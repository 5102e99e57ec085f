#pragma once

#include <QCoreApplication>
#include <QDomDocument>
#include <QPointer>
#include <QString>
#include <QUndoCommand>

#include <functional>

class FrameItem;
class Window;

// A change of one item: its XML before and after the change. Undo and redo change only the
// fields the change changed, so that what changed on the item since without a step of its own
// stays.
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
    // Keeps `now` as the item's XML after the change; true when it differs from before.
    bool finish(const QDomDocument &now);

    void undo() override;
    void redo() override;

private:
    // The item with the change from `from` to `to` made on its XML of the moment.
    void restore(const QDomDocument &from, const QDomDocument &to);

    QDomDocument m_after;
    QDomDocument m_before;
    QPointer<Window> m_window;
    QString m_name;
    bool m_pushed = false;
};
