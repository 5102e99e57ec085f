#include "app/WindowSet.h"

#include "app/WindowTabBar.h"
#include "core/EventPacer.h"
#include "scene/ElevationView.h"
#include "scene/Window.h"
#include "service/JobReader.h"

#include <QKeyEvent>
#include <QStackedWidget>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

#include <algorithm>
#include <utility>

WindowSet::WindowSet(QWidget *parent)
    : QWidget(parent)
    , m_bar(new WindowTabBar(this))
    , m_stack(new QStackedWidget(this))
{
    setSizePolicy(
        QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding, QSizePolicy::TabWidget));
    setFocusPolicy(Qt::TabFocus);
    setFocusProxy(m_bar);
    m_stack->setLineWidth(0);
    // Over the pages where the two meet, as the current tab opens onto its page.
    m_bar->raise();
    connect(m_bar, &WindowTabBar::currentChanged, this, &WindowSet::showTab);
    connect(this, &WindowSet::currentChanged, this, &WindowSet::reconnectWindow);
}

WindowSet::~WindowSet()
{
    // The views go with the page stack, each with its window; the others go here.
    for (const Page &page : std::as_const(m_pages)) {
        if (!page.view)
            delete page.window;
    }
}

void WindowSet::deletePage(const Page &page)
{
    if (page.view)
        delete page.view;
    else
        delete page.window;
}

// --- tabs and pages --------------------------------------------------------------------------

int WindowSet::currentIndex() const
{
    return m_bar->currentIndex();
}

Window *WindowSet::window(int index) const
{
    return index >= 0 && index < count() ? m_pages.at(index).window : nullptr;
}

ElevationView *WindowSet::madeView(int index) const
{
    return index >= 0 && index < count() ? m_pages.at(index).view : nullptr;
}

ElevationView *WindowSet::view(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    Page &page = m_pages[index];
    if (!page.view) {
        page.view = new ElevationView(page.window);
        page.view->setSeriesName(page.window->series());
        page.view->setWindowID(page.window->windowID());
        m_stack->addWidget(page.view);
    }
    return page.view;
}

int WindowSet::indexOf(const QWidget *page) const
{
    for (int i = 0; page && i < count(); ++i) {
        if (m_pages.at(i).view == page)
            return i;
    }
    return -1;
}

QList<Window *> WindowSet::windows() const
{
    QList<Window *> list;
    list.reserve(m_pages.size());
    for (const Page &page : std::as_const(m_pages))
        list.append(page.window);
    return list;
}

QString WindowSet::tabText(int index) const
{
    return m_bar->tabText(index);
}

void WindowSet::setTabText(int index, const QString &text)
{
    m_bar->setTabText(index, text);
    layoutParts();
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

void WindowSet::setCurrentIndex(int index)
{
    m_bar->setCurrentIndex(index);
}

void WindowSet::showTab(int index)
{
    if (ElevationView *shown = view(index))
        m_stack->setCurrentWidget(shown);
    Q_EMIT currentChanged(index);
}

void WindowSet::insertPages(int index, const QList<Page> &pages, const QStringList &titles)
{
    for (int i = 0; i < pages.size(); ++i)
        m_pages.insert(index + i, pages.at(i));
    m_bar->insertTabs(index, titles);
    layoutParts();
}

void WindowSet::addWindows(const QList<Window *> &windows)
{
    QList<Page> pages;
    QStringList titles;
    pages.reserve(windows.size());
    titles.reserve(windows.size());
    for (Window *window : windows) {
        pages.append(Page{window, nullptr});
        titles.append(tabTitle(window->windowID()));
    }
    insertPages(count(), pages, titles);
}

bool WindowSet::readJob(JobReader &reader, const QByteArray &bytes, Job *job)
{
    // The others wait for the end of the read: the first shows at once, and the window the user
    // looks at does not change under the read.
    Window *first = nullptr;
    const QMetaObject::Connection link =
        connect(&reader, &JobReader::windowRead, this, [this, &first](Window *window) {
            if (first)
                return;
            first = window;
            addWindows({window});
        });
    const bool read = reader.read(bytes, job);
    disconnect(link);
    QList<Window *> windows = reader.takeWindows();
    windows.removeOne(first);
    addWindows(windows);
    return read;
}

void WindowSet::addView(ElevationView *view, const QString &name)
{
    const int index = count();
    m_stack->addWidget(view);
    insertPages(index, {Page{view->window(), view}}, {tabTitle(name)});
    // The first tab of an empty set became current by itself; either way the change of
    // current tab connects the new window.
    setCurrentIndex(index);
}

void WindowSet::addNewWindow(const QString &name, const QString &series)
{
    auto *view = new ElevationView;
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
    auto *view = new ElevationView;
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
    addView(view, name);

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
    addView(view, name);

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

void WindowSet::reconnectWindow(int index)
{
    if (index == -1) {
        Q_EMIT currentWindowChanged(nullptr);
        return;
    }
    if (Window *current = window(index))
        Q_EMIT currentWindowChanged(current);
}

void WindowSet::removeWindow()
{
    const int index = currentIndex();
    if (index < 0)
        return;
    const Page page = m_pages.takeAt(index);
    // The next tab becomes current (and is connected) before the view and window go.
    m_bar->removeTab(index);
    deletePage(page);
    layoutParts();
}

void WindowSet::removeAllWindows()
{
    if (m_pages.isEmpty())
        return;
    // Out of the set at once, with one change of the current tab (to none) and one paint;
    // then deleted, a long job's windows with the window answering meanwhile.
    const QList<Page> pages = std::exchange(m_pages, {});
    m_bar->clear();
    layoutParts();
    EventPacer pacer;
    for (const Page &page : pages) {
        deletePage(page);
        pacer.pass();
    }
}

// --- frame and layout, as the style lays out a tab widget --------------------------------------

QStyleOptionTabWidgetFrame WindowSet::frameOption() const
{
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    option.shape = QTabBar::RoundedNorth;
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    option.midLineWidth = 0;
    option.leftCornerWidgetSize = QSize(0, 0);
    option.rightCornerWidgetSize = QSize(0, 0);
    option.tabBarSize = m_bar->sizeHint();
    if (m_bar->count() == 0)
        option.tabBarSize = QSize(0, m_stack->frameWidth());
    option.tabBarRect = m_bar->geometry();
    const QRect current = m_bar->tabRect(m_bar->currentIndex());
    option.selectedTabRect = current.isValid()
                                 ? current.translated(m_bar->pos()).intersected(m_bar->geometry())
                                 : QRect();
    return option;
}

void WindowSet::layoutParts()
{
    const QStyleOptionTabWidgetFrame option = frameOption();
    m_bar->setGeometry(style()->subElementRect(QStyle::SE_TabWidgetTabBar, &option, this));
    m_panel = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
    m_stack->setGeometry(style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this));
    m_bar->setVisible(m_bar->count() > 0);
    update();
    updateGeometry();
}

void WindowSet::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame option = frameOption();
    option.rect = m_panel;
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, option);
}

bool WindowSet::event(QEvent *event)
{
    // The bar asks for another size (a new tab, a new text, a new font).
    if (event->type() == QEvent::LayoutRequest)
        layoutParts();
    return QWidget::event(event);
}

void WindowSet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void WindowSet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        layoutParts();
    QWidget::changeEvent(event);
}

void WindowSet::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Tab and Ctrl+Shift+Tab go round the tabs, as in a tab widget.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (!tab || !(event->modifiers() & Qt::ControlModifier) || count() < 2) {
        event->ignore();
        return;
    }
    const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    setCurrentIndex((currentIndex() + (back ? count() - 1 : 1)) % count());
}

// As a tab widget sizes itself: the pages, with the tabs above them.
QSize WindowSet::sizeHint() const
{
    const QStyleOptionTabWidgetFrame option = frameOption();
    const QSize pages = m_stack->sizeHint();
    const QSize tabs = m_bar->sizeHint().boundedTo(QSize(200, 200));
    const QSize contents(std::max(pages.width(), tabs.width()), pages.height() + tabs.height());
    return style()->sizeFromContents(QStyle::CT_TabWidget, &option, contents, this);
}

QSize WindowSet::minimumSizeHint() const
{
    const QStyleOptionTabWidgetFrame option = frameOption();
    const QSize pages = m_stack->minimumSizeHint();
    const QSize tabs = m_bar->minimumSizeHint();
    const QSize contents(std::max(pages.width(), tabs.width()), pages.height() + tabs.height());
    return style()->sizeFromContents(QStyle::CT_TabWidget, &option, contents, this);
}
