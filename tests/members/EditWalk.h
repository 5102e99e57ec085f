#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>

class ElevationView;
class FrameItem;

namespace FramorTest {
class SeededRandom;
}

// One edit of a window as the user makes it, by the entry point the user's action reaches: a
// drop from a palette, a drag, an arrow key, an entry of an item's or of the canvas's menu, a
// tool bar button, a click, the frame count box, the units button. Items are named, so that
// the edit can run again on the same window made anew.
struct UserEdit
{
    enum Kind { Drop, Drag, Key, ItemMenu, CanvasMenu, ToolBar, Click, FrameCount, Units };

    Kind kind = Drop;
    // Selected in this order first (the first is the red item), with what each is.
    QStringList selection;
    QStringList selectionRoles;
    // The item dragged, keyed, clicked or whose menu opens, and what it is.
    QString target;
    QString targetRole;
    QPointF at;     // where a drop or a menu is made
    QPointF offset; // a drag's
    // Drop: the palette and its entry; ToolBar: the button; menus: the entry (and the submenu it
    // is in), chosen on the first run from what the menu shows.
    QString palette;
    QString entry;
    QString submenu;
    int number = 0;   // Key: the key; FrameCount: the count; Units: 1 for metric
    quint64 seed = 0; // the names the edit's new items draw, the dialogs' answers
    // What the dialogs were answered on the last run.
    QStringList answers;

    // "[Align Right (label Label284708, jamb VMullion360040)]" and the like.
    QString describe() const;
    // True when the edit is one the undo stack does not hold.
    bool isUnits() const { return kind == Units; }
};

// A random edit of the window as it stands.
UserEdit randomEdit(ElevationView *view, FramorTest::SeededRandom &random);

// Runs the edit on the window; false, and nothing done, when an item it names is not there.
// The first run of a menu edit chooses its entry and keeps it in the edit.
bool runEdit(ElevationView *view, UserEdit &edit);

// What the item is to the user: "jamb", "transom", "pane", "measurement"...
QString roleOf(const FrameItem *item);
