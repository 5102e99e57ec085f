#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <utility>

class FrameItem;
class Window;

// A window's text in pieces: the attributes of its Window element and the ITEM element of each
// item, keyed by the item's name (a name the window holds twice is told apart by its count).
// An undo step is the difference of two of them.
class WindowState
{
public:
    struct Piece
    {
        QString key;
        QStringView text; // within the state's text
        QPointer<FrameItem> item;
    };
    using Attributes = QList<std::pair<QString, QString>>;

    // The window as it stands, its measurements' lanes laid out as its text is written.
    static WindowState of(Window *window);
    // The window as a step leaves it: its lanes laid out again around everything that stands
    // there now, as a read of its text lays them out.
    static WindowState afterStep(Window *window);

    const Attributes &attributes() const { return m_attributes; }
    // In the order the window writes them.
    const QList<Piece> &items() const { return m_items; }
    // The piece of that key; null when there is none.
    const Piece *find(const QString &key) const;
    // The state without the piece of that key.
    WindowState without(const QString &key) const;

private:
    QString m_text; // the items' elements, one after the other
    Attributes m_attributes;
    QList<Piece> m_items;
    mutable QHash<QString, qsizetype> m_index; // made by the first find()
};
