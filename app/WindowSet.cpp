#include "app/WindowSet.h"

#include "service/JobReader.h"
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

QList<Window *> WindowSet::windows() const
{
    QList<Window *> list;
    for (int i = 0; i < count(); ++i) {
        if (ElevationView *page = view(i))
            list.append(page->window());
    }
    return list;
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

bool WindowSet::readJob(JobReader &reader, const QByteArray &bytes, Job *job)
{
    // The others wait for the end of the read: each tab added lays out every page and tab, and
    // a paint goes over every tab, which would make a long job's load grow with the square of
    // its windows.
    ElevationView *first = nullptr;
    const QMetaObject::Connection link =
        connect(&reader, &JobReader::windowRead, this, [this, &first](ElevationView *view) {
            if (first)
                return;
            first = view;
            addTab(view, tabTitle(view->window()->windowID()));
        });
    const bool read = reader.read(bytes, job);
    disconnect(link);
    QList<ElevationView *> views = reader.takeWindows();
    views.removeOne(first);
    addWindows(views);
    return read;
}

void WindowSet::addWindows(const QList<ElevationView *> &views)
{
    if (views.isEmpty())
        return;
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    for (ElevationView *view : views)
        addTab(view, tabTitle(view->window()->windowID()));
    setUpdatesEnabled(updates);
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

Window *WindowSet::addWindowTab(const QString &name, const QString &series)
{
    auto *view = new ElevationView;
    view->setSeriesName(series);
    view->setWindowID(name);
    setCurrentIndex(addTab(view, tabTitle(name)));

    Window *window = view->window();
    window->setCount(1);
    window->setSeriesName(series);
    window->setSupplier();
    window->setWindowID(name);
    return window;
}

Window *WindowSet::addCopyTab(const Window *source, const QString &xml, const QString &name)
{
    auto *view = new ElevationView;
    view->setResizeAnchor(QGraphicsView::AnchorViewCenter);
    view->setWindowID(name);
    view->setSeriesName(source->series());
    setCurrentIndex(addTab(view, tabTitle(name)));

    Window *copy = view->window();
    copy->pushUndo(xml);
    copy->pullState();
    // The rebuild takes the items, font size, units and series; the rest of the window's
    // attributes come across here, so the copy is the window under another name.
    copy->setCount(source->count());
    copy->setRain(source->rain());
    copy->setInner(source->inner());
    copy->setVapour(source->vapour());
    copy->setPvcFiller(source->pvcFiller());
    copy->setNotes(source->notes());
    copy->setStepSize(source->step());
    copy->setWindowID(name);
    copy->setElevation(view);
    return copy;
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
