#include "app/Framor.h"

#include "app/Brushes.h"
#include "app/JobInfo.h"
#include "app/ListWidget.h"
#include "app/WindowCopyUI.h"
#include "app/WindowName.h"
#include "app/WindowSet.h"
#include "app/service/Job.h"
#include "app/service/JobReader.h"
#include "app/service/JobWriter.h"
#include "app/service/Session.h"
#include "core/Dialogs.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "estimating/CalcParts.h"
#include "estimating/CostSheet.h"
#include "estimating/Inventory.h"
#include "estimating/InventoryAdmin.h"
#include "scene/ElevationView.h"
#include "scene/PartsView.h"
#include "scene/Window.h"

#include "ui_Framor.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <QToolBar>

namespace {

const QString importTitle = QStringLiteral("Framor Job Import");
const QString cannotGetAccess = QStringLiteral("Cannot get access");

} // namespace

Framor::Framor(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , m_ui(std::make_unique<Ui::FramorClass>())
{
    m_session = new JobSession(this);
    m_session->setJobText([this] { return jobToXml(); });
    connect(m_session, &JobSession::progressed, this, &Framor::advanceProgress);
    connect(m_session, &JobSession::cataloguesLoaded, this, &Framor::startup);
    connect(m_session, &JobSession::chainStopped, this, &Framor::catalogueChainStopped);
    connect(m_session, &JobSession::saveStep, this, &Framor::showSaveNotice);
    connect(m_session, &JobSession::tickDue, this, &Framor::tick);
    connect(m_session, &JobSession::idle, this, &Framor::sessionIdle);
    m_ui->setupUi(this);

    // These exist from the start so that connecting a window always finds them; startup puts
    // the label on the status bar, and the frame tool bar takes the box and the slider.
    m_seriesLabel = new QLabel(QStringLiteral("SETUP"), this);
    m_seriesLabel->setObjectName(QStringLiteral("seriesLabel"));
    m_seriesLabel->hide();
    m_frameCountBox = new QSpinBox(this);
    m_frameCountBox->setObjectName(QStringLiteral("frameCountBox"));
    m_frameCountBox->setRange(1, 9999);
    m_frameCountBox->setSingleStep(1);
    m_frameCountBox->setValue(1);
    m_frameCountBox->hide();
    m_scaleSlider = new QSlider(Qt::Horizontal, this);
    m_scaleSlider->setObjectName(QStringLiteral("scaleSlider"));
    m_scaleSlider->setRange(1, 999);
    m_scaleSlider->setPageStep(10);
    m_scaleSlider->setValue(100);
    m_scaleSlider->hide();

    // The placeholder page leaves the tab set but stays alive: setScale and printing use its
    // view.
    while (m_ui->Windows->count() > 0)
        m_ui->Windows->removeTab(0);
    connect(m_ui->Windows, &WindowSet::currentWindowChanged, this, &Framor::currentTabChanged);
}

Framor::~Framor()
{
    // The tabs go with the children below; their removal must not reach this half-gone window.
    disconnect(m_ui->Windows, nullptr, this, nullptr);
    m_session->disconnect(this);
    clearCurrentJob();
    delete m_partsWizard;
    delete m_inventoryWindow;
}

bool Framor::showResult(const JobSession::Result &result, QWidget *parent)
{
    for (Messages::Box box : result.boxes) {
        if (!box.parent)
            box.parent = parent;
        Messages::show(box);
    }
    return result.ok;
}

CalcParts *Framor::partsWizard() const
{
    return m_partsWizard;
}

void Framor::partsReport()
{
    // A running wizard processes events inside its own slots; deleting it there would pull
    // the wizard out from under them.
    if (m_partsWizard && m_partsWizard->isRunning()) {
        m_partsWizard->raise();
        m_partsWizard->activateWindow();
        return;
    }
    delete m_partsWizard;
    m_partsWizard = new CalcParts;
    m_partsWizard->setWindows(windowList());
    m_partsWizard->show();
}

InventoryAdmin *Framor::inventoryWindow() const
{
    return m_inventoryWindow;
}

void Framor::showInventoryAdmin()
{
    delete m_inventoryWindow;
    m_inventoryWindow = new InventoryAdmin;
    // A window of its own that goes with the main window, not one that keeps the program up.
    m_inventoryWindow->setAttribute(Qt::WA_QuitOnClose, false);
    m_inventoryWindow->show();
}

Window *Framor::currentWindow() const
{
    return m_currentWindow;
}

QProgressBar *Framor::progressBar() const
{
    return m_progressBar;
}

QList<Window *> Framor::windowList() const
{
    QList<Window *> windows;
    for (int i = 0; i < m_ui->Windows->count(); ++i) {
        if (ElevationView *view = m_ui->Windows->view(i))
            windows.append(view->window());
    }
    return windows;
}

WindowSet *Framor::windowSet() const
{
    return m_ui->Windows;
}

ListWidget *Framor::palette(const QString &name) const
{
    return findChild<ListWidget *>(name);
}

QList<ListWidget *> Framor::catalogPalettes() const
{
    return {m_ui->Glass,     m_ui->Doors, m_ui->Vents, m_ui->HMullions,
            m_ui->VMullions, m_ui->Jamb,  m_ui->Head,  m_ui->Sill};
}

void Framor::exitProgram(int code)
{
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(code);
    else
        m_pendingExitCode = code;
}

// --- start-up --------------------------------------------------------------------------------

void Framor::loadFile(const QString &path)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (!showResult(m_session->readStartFile(path), this)) {
        QGuiApplication::restoreOverrideCursor();
        return;
    }
    // Before the server is asked for anything: a second copy must not touch the job's lock
    // there, nor the first copy's recovery file.
    if (!m_session->takeJobFileLock()) {
        Messages::critical(
            nullptr, cannotGetAccess,
            QStringLiteral("Job %1 is already open in Framor on this computer.").arg(jobID()));
        QGuiApplication::restoreOverrideCursor();
        exitProgram(0);
        return;
    }

    // One wait cursor and the progress window stay until the job has been read.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_startupCursor = true;
    showProgressWindow();
    loadDatabase();
    QGuiApplication::restoreOverrideCursor();
}

bool Framor::setSessionID(const QString &cookie, const QString &host)
{
    if (setSession(cookie, host) != SessionProblem::None)
        return false;
    loadDatabase();
    return true;
}

void Framor::showProgressWindow()
{
    // A window of its own that goes with the main window and never keeps the program running.
    auto *bar = new QProgressBar(this);
    bar->setWindowFlag(Qt::Window);
    bar->setAttribute(Qt::WA_QuitOnClose, false);
    bar->setRange(0, 100);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->geometry();
        bar->setGeometry(desktop.x() + desktop.width() / 2 - 150,
                         desktop.y() + desktop.height() / 2 - 25, 300, 50);
    } else {
        bar->resize(300, 50);
    }
    bar->show();
    bar->raise();
    bar->setValue(3);
    m_progressBar = bar;
    QCoreApplication::processEvents();
}

void Framor::advanceProgress(int step)
{
    // A value past the end is not taken: the bar stays where it was.
    if (m_progressBar)
        m_progressBar->setValue(m_progressBar->value() + step);
}

void Framor::finishStartupFeedback()
{
    delete m_progressBar;
    if (m_startupCursor) {
        QGuiApplication::restoreOverrideCursor();
        m_startupCursor = false;
    }
}

// --- catalogues ------------------------------------------------------------------------------

void Framor::loadDatabase()
{
    if (!showResult(m_session->takeLock())) {
        Messages::critical(nullptr, cannotGetAccess,
                           QStringLiteral("We are unable to get an exclusive access lock to this "
                                          "file\nShutting down"));
        finishStartupFeedback();
        // Before the event loop this reaches main, which then ends the process.
        exitProgram(0);
        return;
    }
    showResult(m_session->openStores());
    // The stock editor's store; without it the editor shows its warning when opened.
    QString error;
    if (!Inventory::isOpen() && !Inventory::open(Inventory::defaultPath(), &error))
        qCDebug(lcShell) << "Failed to open the inventory store: " << error;
    m_session->requestCatalogueList();
}

void Framor::catalogueChainStopped(const JobSession::Result &result, bool endProgram)
{
    showResult(result);
    if (endProgram)
        exitProgram(0);
}

void Framor::startup()
{
    m_ui->splitter->setStretchFactor(0, 7);
    m_ui->VMullions->setDragEnabled(true);
    m_ui->HMullions->setDragEnabled(true);
    m_scaleSlider->setOrientation(Qt::Horizontal);
    m_scaleSlider->setRange(1, 999);
    m_scaleSlider->setPageStep(10);
    m_scaleSlider->setValue(100);

    if (m_actions.isEmpty())
        buildActions();

    statusBar()->addWidget(m_seriesLabel, 0);
    m_seriesLabel->setText(QStringLiteral("SETUP"));
    m_seriesLabel->show();

    auto *frameToolBar = findChild<QToolBar *>(QStringLiteral("frameToolBar"));
    frameToolBar->addWidget(new QLabel(QStringLiteral("Frame Count:"), frameToolBar));
    // Hidden while they waited for the tool bar: shown by their tool bar actions from now on.
    m_frameCountBox->setVisible(true);
    m_scaleSlider->setVisible(true);
    frameToolBar->addWidget(m_frameCountBox);
    frameToolBar->addWidget(m_scaleSlider);

    setUpPalettes();
    setCurrentSeriesName(QString());
    m_startupScaleLink = connect(m_scaleSlider, &QSlider::valueChanged, this, &Framor::setScale);
    m_currentWindow = nullptr;
    if (m_session->holdsLock() && !m_session->isClosing())
        loadJob(true);
}

void Framor::setUpPalettes()
{
    m_ui->Glass->setComponent(QStringLiteral("Glass"));
    m_ui->Doors->setComponent(QStringLiteral("Door"));
    m_ui->Vents->setComponent(QStringLiteral("Vent"));
    m_ui->HMullions->setComponent(QStringLiteral("HMullion"));
    m_ui->VMullions->setComponent(QStringLiteral("VMullion"));
    m_ui->Jamb->setComponent(QStringLiteral("Jamb"));
    m_ui->Head->setComponent(QStringLiteral("Head"));
    m_ui->Sill->setComponent(QStringLiteral("Sill"));

    for (const QString &extra : {QStringLiteral("Horizontal Grid Line"),
                                 QStringLiteral("Vertical Grid Line"), QStringLiteral("Label")}) {
        auto *entry = new QListWidgetItem(extra, m_ui->Extras);
        entry->setData(Qt::UserRole, extra);
    }
    for (ListWidget *palette : catalogPalettes()) {
        connect(this, &Framor::SeriesName, palette, &ListWidget::setSeriesName);
        connect(this, &Framor::refreshComponents, palette, &ListWidget::getItems);
    }
}

// --- actions ---------------------------------------------------------------------------------

namespace {

enum class MenuOf { None, Jobs, Windows, Alignments, Reports, Styles };
enum class BarOf { None, Window, Align };

// One action of the main window. `run` acts on the main window; `onWindow` on the current
// window, linked while it is current.
struct ActionSpec
{
    const char *name;
    const char *text;
    const char *icon;
    const char *keys;
    QKeySequence::StandardKey standardKey;
    const char *toolTip;
    MenuOf menu;
    BarOf bar;
    void (*run)(Framor *);
    void (Window::*onWindow)();
    bool barFirst = false; // joins its tool bar before its menu
};

constexpr auto noKey = QKeySequence::UnknownKey;

// In the order they join their menus and tool bars.
const ActionSpec actionTable[] = {
    {"actionUndoLastAction", "Undo Last Action", "undo.png", "Ctrl+Z", noKey, "Undo Last Action",
     MenuOf::Alignments, BarOf::Align, nullptr, nullptr},
    {"actionLeftAlign", "&Left Align", "designer_left.png", "Ctrl+L", noKey, "Align Left",
     MenuOf::Alignments, BarOf::Align, nullptr, &Window::alignLefts},
    {"actionRightAlign", "&Right Align", "designer_right.png", "Ctrl+R", noKey, "Align Right",
     MenuOf::Alignments, BarOf::Align, nullptr, &Window::alignRights},
    {"actionTopAlign", "&Top Align", "designer_up.png", "Ctrl+T", noKey, "Align Top",
     MenuOf::Alignments, BarOf::Align, nullptr, &Window::alignTops},
    {"actionBottomAlign", "&Bottom Align", "designer_down.png", "Ctrl+B", noKey, "Align Bottom",
     MenuOf::Alignments, BarOf::Align, nullptr, &Window::alignBottoms},
    {"actionJoin2Items", "Join 2 Items", "", "Ctrl+J", noKey, "Join 2 Items", MenuOf::Alignments,
     BarOf::Align, nullptr, &Window::connect2Items},
    {"actionUnJoin2Items", "unJoin 2 Items", "", "Ctrl+U", noKey, "unJoin 2 Items",
     MenuOf::Alignments, BarOf::Align, nullptr, &Window::disconnect2Items},
    {"actionEqualizeSpace", "Equalize &Space", "equalspace.png", "Ctrl+Shift+S", noKey,
     "Equalize Spaces", MenuOf::Alignments, BarOf::Align, nullptr, &Window::equalizeSpace},
    {"actionNewWindow", "&New Window", "newwindow.png", "Ctrl+N", noKey, "New Window",
     MenuOf::Windows, BarOf::Window, [](Framor *f) { f->newwindow(); }, nullptr},
    {"actionViewJobDetails", "View Job Details", "", "", noKey, "View Job Details", MenuOf::Jobs,
     BarOf::None, [](Framor *f) { f->viewJob(); }, nullptr},
    {"actionCopyWindow", "&Copy Window", "editcopy.png", "Ctrl+C", noKey, "Copy Window",
     MenuOf::Windows, BarOf::Window, [](Framor *f) { f->copyWindow(); }, nullptr},
    // Import stays out of reach, as designed: created and connected only.
    {"actionLoadJob", "&Load Job", "newwindow.png", "", noKey, "Load Job", MenuOf::None,
     BarOf::None, [](Framor *f) { f->loadJob(); }, nullptr},
    {"actionViewAll", "View All", "", "", noKey, "", MenuOf::None, BarOf::Window, nullptr,
     nullptr},
    {"actionIncreaseFont", "Increase Font", "", "", QKeySequence::ZoomIn, "", MenuOf::Styles,
     BarOf::None, nullptr, &Window::increaseFontSize},
    {"actionDecreaseFont", "Decrease Font", "", "", QKeySequence::ZoomOut, "", MenuOf::Styles,
     BarOf::None, nullptr, &Window::decreaseFontSize},
    {"actionPrintWindow", "&Print Window", "print.png", "Ctrl+P", noKey, "Print Window",
     MenuOf::Windows, BarOf::Window, nullptr, &Window::printWindow},
    {"actionExportWindowToDxf", "&Export Window to DXF", "dxf.png", "Ctrl+E", noKey,
     "Export Window to DXF", MenuOf::Windows, BarOf::Window, nullptr, &Window::createDXF},
    {"actionDeleteWindow", "&Delete Window", "delete.png", "Ctrl+D", noKey, "Delete Window",
     MenuOf::Windows, BarOf::Window, [](Framor *f) { f->deleteWindow(); }, nullptr},
    {"actionMetric", "Metric", "", "", noKey, "Set Metric Measurements", MenuOf::Styles,
     BarOf::Window, nullptr, nullptr},
    {"actionBrushStyles", "Brush Styles", "", "", noKey, "Brush Styles", MenuOf::Styles,
     BarOf::None, [](Framor *f) { f->brushStyle(); }, nullptr},
    {"actionSaveJob", "&Save Job", "newwindow.png", "Ctrl+S", noKey, "Save Job", MenuOf::Jobs,
     BarOf::None, [](Framor *f) { f->saveJob(); }, nullptr},
    {"actionPartsReport", "Parts Report", "", "", noKey, "Parts Report", MenuOf::Reports,
     BarOf::None, [](Framor *f) { f->partsReport(); }, nullptr},
    {"actionExit", "Exit", "", "Ctrl+Q", noKey, "Exit Application", MenuOf::Jobs, BarOf::None,
     [](Framor *f) { f->close(); }, nullptr},
    {"actionStockInventory", "Stock Inventory", "", "", noKey, "Stock Inventory", MenuOf::Reports,
     BarOf::None, [](Framor *f) { f->showInventoryAdmin(); }, nullptr},
    {"actionEqualizeSizes", "Equalize Sizes", "equalsize.png", "", noKey, "Equalize Sizes",
     MenuOf::Alignments, BarOf::Align, nullptr, &Window::equalizeSize},
    {"actionClearAlarms", "Clear Alarms", "designer_timeedit.png", "", noKey,
     "Clear Active Alarms", MenuOf::Alignments, BarOf::Align, nullptr, &Window::clearAlarms, true},
};

QAction *makeAction(const ActionSpec &spec, QObject *parent)
{
    const QString text = QString::fromLatin1(spec.text);
    const QString icon = QString::fromLatin1(spec.icon);
    auto *action =
        icon.isEmpty()
            ? new QAction(text, parent)
            : new QAction(QIcon(QStringLiteral(":/Framor/Resources/") + icon), text, parent);
    action->setObjectName(QString::fromLatin1(spec.name));
    action->setShortcut(spec.standardKey != noKey ? QKeySequence(spec.standardKey)
                                                  : QKeySequence(QString::fromLatin1(spec.keys)));
    action->setToolTip(QString::fromLatin1(spec.toolTip));
    return action;
}

} // namespace

void Framor::buildActions()
{
    QToolBar *bars[3] = {};
    const auto bar = [&](BarOf of, const char *name) {
        auto *toolBar = new QToolBar(this);
        toolBar->setObjectName(QString::fromLatin1(name));
        addToolBar(toolBar);
        bars[int(of)] = toolBar;
    };
    bar(BarOf::Window, "windowToolBar");
    bar(BarOf::Align, "alignToolBar");
    bar(BarOf::None, "frameToolBar"); // filled by startup
    QMenu *menus[6] = {};
    const auto menu = [&](MenuOf of, const char *name, const QString &title) {
        QMenu *m = menuBar()->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        menus[int(of)] = m;
    };
    menu(MenuOf::Jobs, "menuJobs", QStringLiteral("&Jobs"));
    menu(MenuOf::Windows, "menuWindows", QStringLiteral("&Windows"));
    menu(MenuOf::Alignments, "menuAlignments", QStringLiteral("&Alignments"));
    menu(MenuOf::Reports, "menuReports", QStringLiteral("Reports"));
    menu(MenuOf::Styles, "menuStyles", QStringLiteral("Styles"));

    for (const ActionSpec &spec : actionTable) {
        QAction *action = makeAction(spec, this);
        m_actions.insert(action->objectName(), action);
        if (spec.bar != BarOf::None && spec.barFirst)
            bars[int(spec.bar)]->addAction(action);
        if (spec.menu != MenuOf::None)
            menus[int(spec.menu)]->addAction(action);
        if (spec.bar != BarOf::None && !spec.barFirst)
            bars[int(spec.bar)]->addAction(action);
        if (const auto run = spec.run)
            connect(action, &QAction::triggered, this, [this, run] { run(this); });
    }
    QAction *metric = action(QStringLiteral("actionMetric"));
    metric->setCheckable(true);
    // Never broken: the text follows the check mark whichever window is current.
    connect(metric, &QAction::triggered, this, &Framor::setMetricBtn);
}

// --- current window --------------------------------------------------------------------------

void Framor::currentTabChanged(Window *window)
{
    if (!window) {
        // No tab left: nothing may stay connected to a window that is about to go.
        disconnectSignals();
        m_currentWindow = nullptr;
        return;
    }
    connectWindow(window);
}

void Framor::connectWindow(Window *window)
{
    disconnectSignals();
    if (!window)
        return;
    m_currentWindow = window;
    ElevationView *view = window->elevation();

    // Set before connecting, so that neither calls back into the window or its view.
    if (view)
        m_scaleSlider->setValue(view->scaleValue());
    m_seriesLabel->setText(window->series());
    setMetricBtn(window->isMetric());
    m_frameCountBox->setValue(window->count());

    QList<QMetaObject::Connection> &links = m_windowLinks;
    if (view)
        links << connect(m_scaleSlider, &QSlider::valueChanged, view, &ElevationView::setScale);
    links << connect(m_frameCountBox, qOverload<int>(&QSpinBox::valueChanged), window,
                     &Window::setCount);
    // Before start-up there are no actions yet.
    if (!m_actions.isEmpty())
        connectActions(window, view);

    Q_EMIT SeriesName(window->series());
    Q_EMIT refreshComponents();
}

void Framor::connectActions(Window *window, ElevationView *view)
{
    QList<QMetaObject::Connection> &links = m_windowLinks;
    if (view)
        links << connect(action(QStringLiteral("actionViewAll")), &QAction::triggered, view,
                         &ElevationView::resetSize);
    links << connect(action(QStringLiteral("actionUndoLastAction")), &QAction::triggered,
                     window->undoStack(), &QUndoStack::undo);
    links << connect(action(QStringLiteral("actionMetric")), &QAction::toggled, window,
                     &Window::setMetric);
    for (const ActionSpec &spec : actionTable) {
        if (spec.onWindow)
            links << connect(action(QString::fromLatin1(spec.name)), &QAction::triggered, window,
                             spec.onWindow);
    }
}

void Framor::disconnectSignals()
{
    // Only our own links: others made to these senders (a spy, a later caller) stay.
    for (const QMetaObject::Connection &link : std::as_const(m_windowLinks))
        disconnect(link);
    m_windowLinks.clear();
    if (m_startupScaleLink) {
        disconnect(m_startupScaleLink);
        m_startupScaleLink = {};
    }
}

void Framor::setMetricBtn(bool metric)
{
    if (QAction *button = action(QStringLiteral("actionMetric")))
        button->setText(metric ? QStringLiteral("Metric") : QStringLiteral("Inches"));
}

// --- window commands -------------------------------------------------------------------------

bool Framor::windowNameFree(const QString &name) const
{
    bool taken = name.isEmpty();
    for (int i = 0; !taken && i < m_ui->Windows->count(); ++i)
        taken = m_ui->Windows->windowName(i) == name;
    if (taken)
        Messages::warning(nullptr, QStringLiteral("Cannot duplicate Frame Names"),
                          QStringLiteral("Please Pick a different Name"));
    return !taken;
}

void Framor::takeJob(Window *window) const
{
    if (const Job *job = currentJob()) {
        window->setJobName(job->jobname);
        window->setJobID(job->jobId);
    }
}

void Framor::newwindow()
{
    // A tab made now would be thrown away by the load, or missed by the save.
    if (jobBusy())
        return;
    delete m_windowNameDialog;
    m_windowNameDialog = new WindowName(this);
    if (Dialogs::exec(m_windowNameDialog) != QDialog::Accepted || !m_windowNameDialog)
        return;
    const QString name = m_windowNameDialog->windowName();
    if (!windowNameFree(name))
        return;
    m_currentSeries = m_windowNameDialog->seriesName();
    Window *window = m_ui->Windows->addWindowTab(name, m_currentSeries);
    takeJob(window);
    m_windowNameDialog->applyOptions(window);
    connectWindow(window);
}

void Framor::copyWindow()
{
    if (jobBusy())
        return;
    const QPointer<Window> source = m_currentWindow.data();
    if (!source)
        return;
    source->pushUndo(true);
    const QString xml = source->toXml();

    WindowCopyUI dialog;
    if (Dialogs::exec(&dialog) != QDialog::Accepted || !source)
        return;
    const QString name = dialog.windowName();
    if (!windowNameFree(name))
        return;
    Window *copy = m_ui->Windows->addCopyTab(source, xml, name);
    takeJob(copy);
    connectWindow(copy);
    copy->pushUndo(true);
}

void Framor::deleteWindow()
{
    if (jobBusy() || !m_ui->Windows->currentView())
        return;
    const QMessageBox::StandardButton answer = Messages::warning(
        this, QStringLiteral("Confirm Delete?"),
        QStringLiteral("Are you sure you want to delete this window from the job?"),
        QMessageBox::No | QMessageBox::Yes, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        m_ui->Windows->removeWindow();
}

void Framor::viewJob()
{
    if (jobBusy())
        return;
    Job *job = currentJob();
    if (!job) {
        Messages::warning(nullptr, QStringLiteral("No Job"),
                          QStringLiteral("You must create or load a job first"));
        return;
    }
    JobInfo dialog(catalogueNames());
    dialog.setJob(job);
    if (Dialogs::exec(&dialog) != QDialog::Accepted || currentJob() != job)
        return;
    // The title block prints the window's own copy of the job name.
    for (Window *window : windowList())
        window->setJobName(job->jobname);
}

void Framor::newJob()
{
    if (jobBusy())
        return;
    Job *job = replaceCurrentJob();
    loadWindows();
    JobInfo dialog(catalogueNames());
    dialog.setJob(job);
    Dialogs::exec(&dialog);
}

void Framor::brushStyle()
{
    auto *brushes = new Brushes(this);
    brushes->show();
}

void Framor::setCurrentSeriesName(const QString &series)
{
    m_currentSeries = series;
    m_seriesLabel->setText(series);
    Q_EMIT SeriesName(series);
    Q_EMIT refreshComponents();
}

void Framor::loadWindows()
{
    m_ui->Windows->removeAllWindows();
    m_currentWindow = nullptr;
}

// --- placeholder view ------------------------------------------------------------------------

void Framor::setScale(int value)
{
    const qreal factor = value / 2000.0;
    m_ui->graphicsView->scale(factor, factor);
}

void Framor::on_actionPrint_triggered()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    m_ui->graphicsView->render(&painter, QRectF(), QRect(), Qt::KeepAspectRatio);
}

// --- job lock --------------------------------------------------------------------------------

bool Framor::updateLock()
{
    return updateLock(true, jobID());
}

bool Framor::updateLock(bool lock, const QString &jid)
{
    return showResult(m_session->updateLock(lock, jid));
}

// --- job load and save -----------------------------------------------------------------------

QString Framor::jobToXml() const
{
    const Job *job = currentJob();
    if (!job)
        return QString();
    return JobWriter::toXml(*job, windowList());
}

bool Framor::readJobInto(const QByteArray &text, bool refreshPalettes)
{
    Job *job = replaceCurrentJob();
    m_ui->Windows->removeAllWindows();
    m_currentWindow = nullptr;

    JobReader reader;
    const bool read = m_ui->Windows->readJob(reader, text, job);
    if (!read)
        Messages::information(nullptr, importTitle, reader.errorString());

    // The job reference names the job, whatever the file said.
    job->jobId = jobID().toInt();
    for (Window *window : windowList())
        window->setJobID(job->jobId);

    if (refreshPalettes) {
        finishStartupFeedback();
        m_ui->Glass->getItems();
    }
    if (ElevationView *first = m_ui->Windows->view(0))
        connectWindow(first->window());
    return read;
}

void Framor::loadJob(bool)
{
    if (jobBusy())
        return;
    m_session->beginLoad();
    loadAtStartup();
    m_session->endLoad();
}

void Framor::loadAtStartup()
{
    if (m_session->hasRecoveryFile()) {
        const QMessageBox::StandardButton answer = Messages::question(
            nullptr, QStringLiteral("Found Temp File"),
            QStringLiteral("Do you want to recover from a TempFile?\nA temp file can be from a "
                           "crash or saving problems (internet down)"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            QByteArray text;
            if (m_session->readRecoveryFile(&text)) {
                m_session->setLoadCounts(readJobInto(text, true));
                return;
            }
            Messages::warning(nullptr, QStringLiteral("Error"),
                              QStringLiteral("Sorry this couldn't be opened... Removing"));
        }
        m_session->removeCrashFile();
    }
    QByteArray text;
    const bool whole = showResult(m_session->fetchJob(&text));
    const bool read = readJobInto(text, true);
    m_session->jobLoaded(text, whole && read);
}

void Framor::loadJob()
{
    if (jobBusy())
        return;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Import Job"),
                                                      QStringLiteral("Exported Jobs/untitled.xml"),
                                                      QStringLiteral("XML (*.xml)"));
    if (!path.isEmpty())
        importJob(path);
}

void Framor::importJob(const QString &path)
{
    if (jobBusy())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QByteArray text;
    const JobSession::Result file = m_session->readImportFile(path, &text);
    if (!file.ok) {
        QGuiApplication::restoreOverrideCursor();
        showResult(file);
        return;
    }
    m_session->beginLoad();
    readJobInto(text, false);
    QGuiApplication::restoreOverrideCursor();
    m_session->endLoad();
}

void Framor::showSaveNotice(const QString &text)
{
    if (!m_saveNotice) {
        m_saveNotice = new QMessageBox(this);
        m_saveNotice->setStandardButtons(QMessageBox::NoButton);
        m_saveNotice->setWindowModality(Qt::NonModal);
        m_saveNotice->setWindowTitle(QStringLiteral("Framor"));
    }
    m_saveNotice->setText(text);
    m_saveNotice->show();
    QCoreApplication::processEvents();
}

bool Framor::saveJob()
{
    if (jobBusy() || !currentJob())
        return false;
    if (!m_session->loadCounts())
        return showResult(m_session->saveJob());
    // The boxes of the save come before a close asked for meanwhile.
    const JobSession::WaitScope scope(m_session);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const JobSession::Result saved = m_session->saveJob();
    if (m_saveNotice)
        m_saveNotice->hide();
    QGuiApplication::restoreOverrideCursor();
    return showResult(saved);
}

// --- timer and closing -----------------------------------------------------------------------

void Framor::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_session->lockTimerId()) {
        QMainWindow::timerEvent(event);
        return;
    }
    tick();
}

void Framor::tick()
{
    showResult(m_session->tick());
}

void Framor::sessionIdle()
{
    if (isBusy() || !m_closeDeferred)
        return;
    m_closeDeferred = false;
    QTimer::singleShot(0, this, [this] { close(); });
}

void Framor::closeEvent(QCloseEvent *event)
{
    if (m_session->isClosing()) {
        acceptClose(event);
        return;
    }
    // Not in the middle of a wait: asked again once it is over.
    if (isBusy()) {
        m_closeDeferred = true;
        event->ignore();
        return;
    }
    if (!loadCounts()) {
        // Nothing of the job to save; a recovery file from an earlier run stays for the next.
        m_session->beginClose();
        showResult(m_session->releaseLock());
        acceptClose(event);
        return;
    }
    const QMessageBox::StandardButton answer =
        Messages::question(nullptr, QStringLiteral("Close and Save"),
                           QStringLiteral("Do you wish to save Job?\n(Cancel keeps job open)"),
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) {
        event->ignore();
        return;
    }
    closeApp(answer == QMessageBox::Yes ? CloseMode::Save : CloseMode::NoSave);
    acceptClose(event);
}

void Framor::acceptClose(QCloseEvent *event)
{
    // Cost sheets and the stock editor have no parent (a modal job dialog must not block
    // them), nor have the parts viewers: they go with us.
    CostSheet::closeAll();
    if (m_inventoryWindow)
        m_inventoryWindow->close();
    for (Window *window : windowList()) {
        if (window->partsView())
            window->partsView()->close();
    }
    event->accept();
}

void Framor::closeApp(CloseMode mode)
{
    bool saveFailed = false;
    if (mode == CloseMode::AskToSave) {
        if (Messages::question(nullptr, QStringLiteral("Save Job"),
                               QStringLiteral("Do you want to Save job on server"),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            saveFailed = !saveJob();
    } else if (mode == CloseMode::Save) {
        saveFailed = !saveJob();
    }
    showResult(m_session->finishClose(saveFailed));
}
