#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>

class FrameItem;
class Window;

// The window's operations on its selection as a whole: joining and parting two members,
// aligning, equalising and centring a group, moving one item to a distance from another,
// making a vertical member run through the horizontal ones it ends on, deleting the selection
// dependents first, and adding a measurement. They work on the red item and the blue ones (the
// other selected items); each that changes the window is one step on its undo stack.
class WindowEditor
{
    Q_DECLARE_TR_FUNCTIONS(WindowEditor)

public:
    enum Edge { Top, Bottom, Left, Right };

    explicit WindowEditor(Window *window)
        : m_window(window)
    {
    }

    void connect2Items();
    void disconnect2Items();
    void align(Edge edge);
    void equalizeSize();
    void equalizeSpace();
    void centerHorizontally();
    void forceDistance();
    void changeRunThru();
    // Selects every item of exactly this type() (the selection is not cleared first).
    void selectType(int type);
    void deleteSelected();
    void addMeasurement();

    // Glass, vents and doors: items that fill an opening and find their members by where they
    // stand.
    static bool isInfill(const FrameItem *item);
    // Has each infill look for its members again.
    static void reconnectInfills(const QList<FrameItem *> &infills);

private:
    FrameItem *red() const;
    // The red item and the one blue item; false when there are not exactly these two.
    bool redAndBlue(FrameItem **red, FrameItem **blue) const;
    void join(FrameItem *red, FrameItem *blue);

    Window *m_window;
};
