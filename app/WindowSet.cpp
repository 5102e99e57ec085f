#include "app/WindowSet.h"

#include "scene/ElevationView.h"
#include "scene/Window.h"

WindowSet::WindowSet(QWidget *parent)
    : QTabWidget(parent)
{
    connect(this, &QTabWidget::currentChanged, this, &WindowSet::reconnectWindow);
}

ElevationView *WindowSet::currentView() const
{
    return qobject_cast<ElevationView *>(currentWidget());
}

ElevationView *WindowSet::view(int index) const
{
    return qobject_cast<ElevationView *>(widget(index));
}

QString WindowSet::windowName(int index) const
{
    return tabText(index).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

QString WindowSet::tabTitle(const QString &windowName)
{
    QString title = windowName;
    return title.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void WindowSet::reconnectWindow(int index)
{
    if (index == -1) {
        Q_EMIT currentWindowChanged(nullptr);
        return;
    }
    // A page that is no elevation view (the form's placeholder) connects nothing.
    if (ElevationView *current = currentView())
        Q_EMIT currentWindowChanged(current->window());
}

void WindowSet::addNewWindow(const QString &name, const QString &series)
{
    auto *view = new ElevationView(this);
    view->window()->setWindowID(name);
    view->window()->setSeriesName(series); // also looks up the series' supplier
    addView(view, name);
}

void WindowSet::copyWindow(const QString &name)
{
    ElevationView *source = currentView();
    if (!source)
        return;
    const QString xml = source->window()->toXml();
    auto *view = new ElevationView(this);
    Window *copy = view->window();
    copy->pushUndo(xml);
    copy->pullState();
    copy->setWindowID(name);
    addView(view, name);
}

void WindowSet::addView(ElevationView *view, const QString &name)
{
    // The first tab of an empty set becomes current by itself; either way the change of
    // current tab connects the new window.
    setCurrentIndex(addTab(view, tabTitle(name)));
}

void WindowSet::removeWindow()
{
    QWidget *page = currentWidget();
    if (!page)
        return;
    // The next tab becomes current (and is connected) before the view and window go.
    removeTab(currentIndex());
    delete page;
}

void WindowSet::removeAllWindows()
{
    // From the last: the first stays current until it goes too, so no other window is
    // connected on the way, and one paint follows at the end.
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    while (count() > 0) {
        const int last = count() - 1;
        QWidget *page = widget(last);
        removeTab(last);
        delete page;
    }
    setUpdatesEnabled(updates);
}
