#pragma once

#include <QCoreApplication>
#include <QDomDocument>
#include <QList>
#include <QPointer>
#include <QUndoCommand>

class FrameItem;
class Window;

// A deleted item, kept as its XML with the measurements and connector lines that go along with
// it: undo builds them again with their old names.
class DelItem_Command : public QUndoCommand
{
    Q_DECLARE_TR_FUNCTIONS(DelItem_Command)

public:
    DelItem_Command(Window *window, FrameItem *item);

    void undo() override;
    // The redo run by the push does nothing (the item is being deleted); a redo after an undo
    // deletes the rebuilt item again.
    void redo() override;

private:
    QPointer<Window> m_window;
    QDomDocument m_snapshot;
    QList<QDomDocument> m_measurements;
    QList<QDomDocument> m_lines;
    QString m_name;
    bool m_undone = false;
};
