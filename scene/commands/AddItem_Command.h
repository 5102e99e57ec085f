#pragma once

#include <QCoreApplication>
#include <QDomDocument>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QUndoCommand>

class Window;

// An item added from a palette, a Ctrl+click repeat or "Add Row".
class AddItem_Command : public QUndoCommand
{
    Q_DECLARE_TR_FUNCTIONS(AddItem_Command)

public:
    AddItem_Command(Window *window, const QString &name, const QString &type,
                    const QString &detail, QPointF position);

    // Removes the item (without a "Delete Item" command) and keeps its XML for a redo.
    void undo() override;
    // The redo run by the push does nothing (the item exists); a redo after an undo rebuilds it.
    void redo() override;

    QString itemName() const { return m_name; }
    QString type() const { return m_type; }
    QString detail() const { return m_detail; }
    QPointF position() const { return m_position; }

private:
    QPointer<Window> m_window;
    QString m_name;
    QString m_type;
    QString m_detail;
    QPointF m_position;
    QDomDocument m_removed;
    bool m_undone = false;
};
