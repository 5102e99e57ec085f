#pragma once

#include <QList>
#include <QWidget>

class ElevationView;
class Job;
class JobReader;
class QStackedWidget;
class QStyleOptionTabWidgetFrame;
class Window;
class WindowTabBar;

// The window tabs: one tab per window of the job, titled with the window's name, over the page
// of the current one, framed as the style frames a tab widget. A tab's window lives in the set
// until the tab is first shown; then its ElevationView is made and owns it (a view is the
// largest part of a window that nobody looks at). Every change of the current tab announces
// the newly current window.
class WindowSet : public QWidget
{
    Q_OBJECT
public:
    explicit WindowSet(QWidget *parent = nullptr);
    ~WindowSet() override;

    int count() const { return int(m_pages.size()); }
    int currentIndex() const;
    Window *window(int index) const;
    // The view of the tab, made now if the tab has none yet; null when there is no such tab.
    ElevationView *view(int index) const;
    // The view of the tab if it has been made, else null.
    ElevationView *madeView(int index) const;
    ElevationView *currentView() const { return view(currentIndex()); }
    // The tab whose page is `page`, or -1.
    int indexOf(const QWidget *page) const;
    // The window of every tab, in tab order.
    QList<Window *> windows() const;
    // The tab's title ("&&" for each "&" of the name), and the window name it shows.
    QString tabText(int index) const;
    void setTabText(int index, const QString &text);
    QString windowName(int index) const;
    WindowTabBar *tabBar() const { return m_bar; }

    // Reads a job file with `reader` into `job` and adds a tab per window read: the first shows
    // while the rest is read, the others join at the end in file order. False (the reason in
    // the reader's errorString(), the tabs untouched) when the file is not a job file, or when
    // the reader was stopped (the tabs then hold the windows read before).
    bool readJob(JobReader &reader, const QByteArray &bytes, Job *job);
    // A tab per window, in order, at the end; the set owns the windows from now on.
    void addWindows(const QList<Window *> &windows);

    // A new current tab: a window of the series, one frame, its supplier looked up.
    Window *addWindowTab(const QString &name, const QString &series);
    // A new current tab: the window under another name, with every attribute of its own.
    Window *addCopyTab(const Window *source, const QString &xml, const QString &name);

    // A window name as a tab title: a tab reads "&" as a mnemonic mark, a name means the "&".
    static QString tabTitle(const QString &windowName);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public Q_SLOTS:
    void setCurrentIndex(int index);
    // A copy of the current tab's window under a new name, as a new current tab.
    void copyWindow(const QString &name);
    // An empty window of a series, as a new current tab.
    void addNewWindow(const QString &name, const QString &series);
    void reconnectWindow(int index);
    // Removes the current tab and deletes its view with its window.
    void removeWindow();
    // Removes every tab, deleting the windows; a long job's windows go with the window
    // answering meanwhile.
    void removeAllWindows();

Q_SIGNALS:
    // The index of the new current tab; -1 when no tab is left.
    void currentChanged(int index);
    // The window of the new current tab; null when no tab is left.
    void currentWindowChanged(Window *window);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Page
    {
        Window *window = nullptr;
        ElevationView *view = nullptr; // owns the window once made
    };

    void showTab(int index);
    // A new tab for a view made here, as the current tab.
    void addView(ElevationView *view, const QString &name);
    void insertPages(int index, const QList<Page> &pages, const QStringList &titles);
    void layoutParts();
    QStyleOptionTabWidgetFrame frameOption() const;
    static void deletePage(const Page &page);

    WindowTabBar *m_bar = nullptr;
    QStackedWidget *m_stack = nullptr;
    mutable QList<Page> m_pages;
    QRect m_panel;
};
