#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <utility>

class FrameItem;
class Measurement;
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
    // The window as a step from `before` leaves it, its lanes laid out as a read of its text
    // lays them out: all of them again where something else than a measurement came, went or
    // moved outside the frame (or the frame changed), and the sides of measurements the step
    // moved (an alignment of one, a drag).
    static WindowState afterStep(Window *window, const WindowState &before);

    const Attributes &attributes() const { return m_attributes; }
    // In the order the window writes them.
    const QList<Piece> &items() const { return m_items; }
    // The piece of that key; null when there is none.
    const Piece *find(const QString &key) const;
    // The state without the piece of that key.
    WindowState without(const QString &key) const;

private:
    // Where the measurements' lanes lie: the frame, the other items that reach out of it, and
    // the measurements themselves, with their extents.
    struct Surroundings
    {
        QRectF frame;
        QList<std::pair<const FrameItem *, QRectF>> outside;
        QList<std::pair<Measurement *, QRectF>> measurements;
    };
    static Surroundings surroundingsOf(Window *window, const QList<FrameItem *> &items);
    // The window as it stands, the lanes laid out again where the step from `before` needs it.
    static WindowState laidOut(Window *window, const WindowState &before);

    QString m_text; // the items' elements, one after the other
    Surroundings m_surroundings;
    Attributes m_attributes;
    QList<Piece> m_items;
    mutable QHash<QString, qsizetype> m_index; // made by the first find()
};
