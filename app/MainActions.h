#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>

class ElevationView;
class Framor;
class QAction;
class Window;

// The main window's actions, made from one table (name, text, icon, shortcut, tip, menu, tool
// bar, and what each runs), with their menus and the "windowToolBar", "alignToolBar" and
// "frameToolBar" tool bars. Some act on the main window; the others on the current window, to
// which connectTo links them.
class MainActions
{
public:
    explicit MainActions(Framor *framor);
    MainActions(const MainActions &) = delete;
    MainActions &operator=(const MainActions &) = delete;

    // The action of that object name, or null.
    QAction *action(const QString &name) const;
    // Links the window actions to `window` and its view; the caller breaks the links.
    QList<QMetaObject::Connection> connectTo(Window *window, ElevationView *view) const;

private:
    QHash<QString, QAction *> m_actions;
};
