#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

class Job;
class QWidget;
class Window;
class WindowName;
class WindowSet;

// The main window's window and job commands: each asks the user what it needs (the window
// name dialog, the copy dialog, a confirmation, the job dialog), then changes the tabs or the
// job. A window made here takes the current job's name and id.
class WindowCommands
{
public:
    // The dialogs open over `parent`; the tabs outlive the commands.
    WindowCommands(QWidget *parent, WindowSet *tabs);
    ~WindowCommands();
    WindowCommands(const WindowCommands &) = delete;
    WindowCommands &operator=(const WindowCommands &) = delete;

    // Asks for a name, series, options and notes; the window of the new current tab, or null.
    // *series gets the series chosen.
    Window *newWindow(QString *series);
    // Asks for a name; the copy of `source` as the new current tab, or null.
    Window *copyWindow(Window *source);
    // Asks, then removes the current tab with its window.
    void deleteWindow();
    // The job's properties; an accepted change of name reaches every window's title block.
    void viewJob(const QStringList &catalogueNames);
    // The properties of a job just made.
    static void editJob(Job *job, const QStringList &catalogueNames);

private:
    // Refused (with the warning) when the name is empty or already a tab's.
    bool nameFree(const QString &name) const;
    static void takeJob(Window *window);

    QWidget *m_parent;
    WindowSet *m_tabs;
    QPointer<WindowName> m_nameDialog;
};
