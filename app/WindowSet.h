#pragma once

#include <QTabWidget>

class ElevationView;
class Job;
class JobReader;
class Window;

// The window tabs: one elevation view per window of the job, titled with the window's name.
// Every change of the current tab announces the newly current window.
class WindowSet : public QTabWidget
{
    Q_OBJECT
public:
    explicit WindowSet(QWidget *parent = nullptr);

    ElevationView *currentView() const;
    ElevationView *view(int index) const;
    // The window of every tab, in tab order.
    QList<Window *> windows() const;
    // The window name the tab shows.
    QString windowName(int index) const;

    // Reads a job file with `reader` into `job` and adds a tab per window read: the first shows
    // while the rest is read, the others join at the end in file order. False (the reason in
    // the reader's errorString(), the tabs untouched) when the file is not a job file.
    bool readJob(JobReader &reader, const QByteArray &bytes, Job *job);
    // A tab per view, in order, with one paint for them all.
    void addWindows(const QList<ElevationView *> &views);

    // A new current tab: a window of the series, one frame, its supplier looked up.
    Window *addWindowTab(const QString &name, const QString &series);
    // A new current tab: the window under another name, with every attribute of its own.
    Window *addCopyTab(const Window *source, const QString &xml, const QString &name);

    // A window name as a tab title: a tab reads "&" as a mnemonic mark, a name means the "&".
    static QString tabTitle(const QString &windowName);

public Q_SLOTS:
    // A copy of the current tab's window under a new name, as a new current tab.
    void copyWindow(const QString &name);
    // An empty window of a series, as a new current tab.
    void addNewWindow(const QString &name, const QString &series);
    void reconnectWindow(int index);
    // Removes the current tab and deletes its view with its window.
    void removeWindow();
    // Removes every tab, deleting the views.
    void removeAllWindows();

Q_SIGNALS:
    // The window of the new current tab; null when no tab is left.
    void currentWindowChanged(Window *window);

private:
    void addView(ElevationView *view, const QString &name);
};
