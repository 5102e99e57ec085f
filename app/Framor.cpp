#include "app/Framor.h"

#include "app/Brushes.h"
#include "app/JobInfo.h"
#include "app/ListWidget.h"
#include "app/WindowCopyUI.h"
#include "app/WindowName.h"
#include "app/WindowSet.h"
#include "app/service/BootstrapFile.h"
#include "app/service/CatalogueCache.h"
#include "app/service/CatalogueClient.h"
#include "app/service/Gzip.h"
#include "app/service/HttpReply.h"
#include "app/service/HttpsSender.h"
#include "app/service/Job.h"
#include "app/service/JobFileLock.h"
#include "app/service/JobReader.h"
#include "app/service/JobWriter.h"
#include "app/service/LockReply.h"
#include "app/service/NetworkFailure.h"
#include "app/service/PostHeader.h"
#include "app/service/RequestWait.h"
#include "app/service/Session.h"
#include "core/CheckedFile.h"
#include "core/Dialogs.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "core/PrivateFiles.h"
#include "core/WaitProgress.h"
#include "estimating/CalcParts.h"
#include "estimating/CostSheet.h"
#include "estimating/Inventory.h"
#include "estimating/InventoryAdmin.h"
#include "scene/ElevationView.h"
#include "scene/Estimate.h"
#include "scene/Material.h"
#include "scene/PartsView.h"
#include "scene/Window.h"

#include "ui_Framor.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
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

#include <future>

namespace {

const QString errorTitle = QStringLiteral("ERROR");
const QString cannotImport = QStringLiteral("Cannot Import Job");
const QString importTitle = QStringLiteral("Framor Job Import");
const QString networkError = QStringLiteral("Network Error");
const QString lockPath = QStringLiteral("/addon/setLockStatus.php");
const QString iconRoot = QStringLiteral(":/Framor/Resources/");

constexpr int tickMs = 150000;

// The request wait's own replies are ours to delete, whatever way we leave.
struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};
using ReplyHolder = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// Whole or not at all, and for the user alone: the recovery file is their work, and a failed
// write must leave the last good copy. Any thread.
bool writePrivateFile(const QString &path, const QByteArray &text)
{
    if (path.isEmpty() || text.isEmpty())
        return false;
    QString error;
    if (writeFileChecked(path, text, &error, FileAccess::OwnerOnly))
        return true;
    qCDebug(lcShell).noquote() << error;
    return false;
}

// A GET of the catalogue chain, with the fixed request lines every request carries.
PostHeader catalogueRequest(const QString &target, bool gzipBody)
{
    PostHeader header(target);
    header.setRequest(QStringLiteral("GET"), target);
    header.addValue(QStringLiteral("Host"), sessionHost());
    header.addValue(QStringLiteral("Cookie"), sessionCookie());
    // Named by us, so the body stays gzip as the cache keeps it.
    if (gzipBody)
        header.addValue(QStringLiteral("Accept-Encoding"), QStringLiteral("gzip,deflate"));
    return header;
}

// The lock and job requests: no redirect may take the cookie elsewhere.
QNetworkRequest serverRequest(const QString &path, const QList<QPair<QString, QString>> &query,
                              const QList<QPair<QByteArray, QByteArray>> &rawHeaders = {})
{
    QNetworkRequest request = RequestWait::sessionRequest(path, query, rawHeaders);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return request;
}

} // namespace

Framor::WaitScope::WaitScope(Framor *framor)
    : m_framor(framor)
{
    ++m_framor->m_waits;
}

Framor::WaitScope::~WaitScope()
{
    --m_framor->m_waits;
    m_framor->waitEnded();
}

Framor::Framor(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , m_ui(std::make_unique<Ui::FramorClass>())
{
    m_lockTimerId = startTimer(tickMs);
    m_ui->setupUi(this);
    m_jobManager = new QNetworkAccessManager(this);
    m_lockManager = new QNetworkAccessManager(this);
    m_jobWait = std::make_unique<RequestWait>(m_jobManager);
    m_lockWait = std::make_unique<RequestWait>(m_lockManager);
    m_versionText = QStringLiteral("Version %1.%2").arg(4).arg(12);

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
    if (m_catalogueClient)
        m_catalogueClient->disconnect(this);
    clearCurrentJob();
    delete m_partsWizard;
    delete m_inventoryWindow;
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
    const BootstrapFile bootstrap = BootstrapFile::read(path);
    switch (bootstrap.status()) {
    case BootstrapFile::Status::CannotOpen:
        Messages::critical(this, errorTitle, cannotImport);
        QGuiApplication::restoreOverrideCursor();
        return;
    case BootstrapFile::Status::NotXml:
        // Not ours, as far as we can tell: it stays where it is.
        Messages::critical(this, errorTitle,
                           cannotImport + QStringLiteral("\n\nThe start-up file is not valid XML "
                                                         "(line %1, column %2).")
                                              .arg(bootstrap.line())
                                              .arg(bootstrap.column()));
        QGuiApplication::restoreOverrideCursor();
        return;
    case BootstrapFile::Status::Refused:
        // Too big or too deep to be ours: left alone, and start-up goes on without a session.
        qCWarning(lcShell) << "the start-up file is not read:" << bootstrap.errorString();
        break;
    case BootstrapFile::Status::Read:
        // It holds a credential: gone as soon as it has been read, whatever its values are.
        if (!QFile::remove(path))
            qCWarning(lcShell) << "cannot remove the start-up file" << path;
        break;
    }

    const SessionProblem problem = setSession(bootstrap.cookie(), bootstrap.host());
    if (problem != SessionProblem::None) {
        const QString why =
            problem == SessionProblem::InvalidCookie
                ? QStringLiteral("The start-up file holds an invalid session code.")
                : QStringLiteral("The start-up file names an invalid server host.");
        Messages::critical(this, errorTitle, cannotImport + QStringLiteral("\n\n") + why);
        QGuiApplication::restoreOverrideCursor();
        return;
    }
    setJobID(bootstrap.reference());

    // Before the server is asked for anything: a second copy must not touch the job's lock
    // there, nor the first copy's recovery file.
    if (!takeJobFileLock()) {
        Messages::critical(
            nullptr, QStringLiteral("Cannot get access"),
            QStringLiteral("Job %1 is already open in Framor on this computer.").arg(m_jobID));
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
    if (!updateLock(true, m_jobID)) {
        Messages::critical(nullptr, QStringLiteral("Cannot get access"),
                           QStringLiteral("We are unable to get an exclusive access lock to this "
                                          "file\nShutting down"));
        finishStartupFeedback();
        // Before the event loop this reaches main, which then ends the process.
        exitProgram(0);
        return;
    }
    m_lockGranted = true;

    QString error;
    if (!Material::open(&error)) {
        qCDebug(lcShell) << "Failed to open Materials database: " << error;
        Messages::warning(nullptr, QStringLiteral("Material Memory"),
                          QStringLiteral("THIS DIDNT CREATE A DB"));
    }
    openEstimate();
    // The stock editor's store; without it the editor shows its warning when opened.
    if (!Inventory::isOpen() && !Inventory::open(Inventory::defaultPath(), &error))
        qCDebug(lcShell) << "Failed to open the inventory store: " << error;

    releaseCatalogueClient();
    m_catalogueClient = new CatalogueClient(sessionHost(), this);
    QCoreApplication::processEvents();
    connect(m_catalogueClient, &CatalogueClient::done, this, &Framor::readCatalogs);
    connect(m_catalogueClient, &CatalogueClient::sslErrors, this, &Framor::ignoreSslErrors);
    m_catalogueClient->request(catalogueRequest(QStringLiteral("/getCatalogs.php"), false));
}

void Framor::openEstimate()
{
    // Costs, cost template and item parameters, kept per user across runs. Without the file
    // the sheets report their own failure when they read it. A second session start keeps the
    // store the open sheets use.
    if (Estimate::isOpen())
        return;
    QString error;
    const QString dir = privateDirectory(&error);
    if (dir.isEmpty() || !Estimate::open(QDir(dir).filePath(estimateFileName()), &error))
        qCDebug(lcShell) << "Cannot open the Estimate store:" << error;
}

void Framor::releaseCatalogueClient()
{
    // Called from the client's own signals: it goes once they have returned.
    if (m_catalogueClient) {
        m_catalogueClient->disconnect(this);
        m_catalogueClient->deleteLater();
    }
    m_catalogueClient = nullptr;
}

void Framor::readCatalogs(bool error)
{
    QByteArray body;
    QString errorText;
    if (m_catalogueClient) {
        body = m_catalogueClient->readAll();
        errorText = m_catalogueClient->errorString();
    }
    releaseCatalogueClient();
    if (m_closing)
        return;

    const auto noCatalogues = [] {
        Messages::warning(nullptr, QStringLiteral("NO CATALOGS"),
                          QStringLiteral("NO CATALOGS REGISTERED TO YOU"));
    };
    // A failed list is never read as one: its body may be anything.
    if (error) {
        Messages::warning(nullptr, QString(), errorText);
        noCatalogues();
        return;
    }
    const CatalogueList list = parseCatalogueList(body);
    advanceProgress(8);
    if (list.isEmpty()) {
        noCatalogues();
        return;
    }
    if (!list.versionLine.contains(m_versionText)) {
        // The lock this run took goes first: no one else could open the job until it expired.
        if (updateLock(false, m_jobID))
            m_lockGranted = false;
        Messages::warning(nullptr, sessionHost(),
                          QStringLiteral("Using Older Version\n") + list.versionLine +
                              QStringLiteral(" Available\nUsing ") + m_versionText +
                              QStringLiteral("\n Please update your version to continue "
                                             "\n(re-install from login page)\n"));
        exitProgram(0);
        return;
    }
    if (list.catalogues.isEmpty()) {
        noCatalogues();
        return;
    }
    m_catalogueList = list.catalogues;
    // The chain uses its list up; the job dialog offers the names later.
    m_catalogueNames.clear();
    for (const CatalogueEntry &entry : list.catalogues)
        m_catalogueNames.append(entry.name);
    runCatalogueSteps();
}

void Framor::runCatalogueSteps()
{
    while (!m_catalogueList.isEmpty()) {
        m_catalogue = m_catalogueList.takeFirst();
        m_catalogueFile = CatalogueCache::filePath(m_catalogue.name);
        if (CatalogueCache::storedDate(m_catalogue.name) == m_catalogue.date &&
            !m_catalogueFile.isEmpty() && QFile::exists(m_catalogueFile)) {
            // Unchanged: no request, and on to the next at once.
            if (readTempSqlFile()) {
                advanceProgress(3);
                continue;
            }
            // Empty or damaged: not trusted, whatever its date says, and fetched again.
            CatalogueCache::forgetDate(m_catalogue.name);
        }
        m_catalogueClient = new CatalogueClient(sessionHost(), this);
        connect(m_catalogueClient, &CatalogueClient::requestFinished, this, &Framor::readSQL);
        connect(m_catalogueClient, &CatalogueClient::sslErrors, this, &Framor::ignoreSslErrors);
        connect(m_catalogueClient, &CatalogueClient::done, this, &Framor::nextCat);
        m_catalogueClient->request(
            catalogueRequest(QStringLiteral("/getCatalog.php?filename=") +
                                 PostHeader::encodeQueryValue(m_catalogue.name),
                             true));
        return;
    }
    startup();
}

void Framor::readSQL(int, bool error)
{
    if (!m_catalogueClient || m_closing)
        return;
    // Whatever goes wrong, the cache and its date stay as they were and the older copy, if
    // there is one, is what runs.
    const auto runOlderCopy = [this] {
        if (!m_catalogueFile.isEmpty() && QFile::exists(m_catalogueFile))
            readTempSqlFile();
    };
    if (error) {
        Messages::warning(nullptr, QStringLiteral("Yikes"), m_catalogueClient->errorString());
        runOlderCopy();
        return;
    }
    const QByteArray body = m_catalogueClient->readAll();
    QByteArray sql;
    QString gzipError;
    if (body.isEmpty() || !gzipDecompress(body, &sql, &gzipError)) {
        Messages::warning(nullptr, QStringLiteral("Yikes"),
                          QStringLiteral("Catalogue %1: the download is not valid gzip data")
                              .arg(m_catalogue.name));
        runOlderCopy();
        return;
    }
    QString writeError;
    if (!CatalogueCache::write(m_catalogue.name, body, &writeError)) {
        qCDebug(lcShell) << "cannot write the catalogue cache" << writeError;
        Messages::warning(nullptr, errorTitle, QStringLiteral("could not write cached db file"));
        return;
    }
    // Only now does the cache stand for this date.
    CatalogueCache::storeDate(m_catalogue.name, m_catalogue.date);
    runCatalogue(sql);
}

bool Framor::readTempSqlFile()
{
    QByteArray sql;
    switch (CatalogueCache::read(m_catalogue.name, &sql)) {
    case CatalogueCache::Copy::Unreadable:
        Messages::warning(nullptr, QStringLiteral("DB Cache file"), QStringLiteral("Not Opened"));
        return true;
    case CatalogueCache::Copy::Broken:
        return false;
    case CatalogueCache::Copy::Whole:
        break;
    }
    runCatalogue(sql);
    return true;
}

void Framor::runCatalogue(const QByteArray &sql)
{
    advanceProgress(4);
    // Catalogue text is trusted to fill the database; the authorizer keeps it from files.
    const QList<Material::LineError> errors = Material::runScript(CatalogueCache::sqlText(sql));
    for (const Material::LineError &e : errors) {
        Messages::warning(nullptr, errorTitle, e.error);
        Messages::warning(nullptr, QStringLiteral("SQL"), e.statement);
    }
}

void Framor::nextCat(bool)
{
    releaseCatalogueClient();
    advanceProgress(3);
    if (m_closing)
        return;
    runCatalogueSteps();
}

void Framor::ignoreSslErrors(const QList<QSslError> &errors)
{
    QString text = QStringLiteral("SSL ERRORS\n");
    for (const QSslError &e : errors)
        text += QLatin1Char('"') + e.errorString() + QStringLiteral("\" ");
    qCDebug(lcShell).noquote() << text;
    // Reported only: the certificate is not accepted and the request fails.
    for (const QSslError &e : errors)
        Messages::warning(nullptr, QString(), e.errorString());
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

    if (!actionUndoLastAction)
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

    setCurrentSeriesName(QString());
    m_startupScaleLink = connect(m_scaleSlider, &QSlider::valueChanged, this, &Framor::setScale);
    m_currentWindow = nullptr;
    if (m_lockGranted && !m_closing)
        loadJob(true);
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
    if (actionUndoLastAction)
        connectActions(window, view);

    Q_EMIT SeriesName(window->series());
    Q_EMIT refreshComponents();
}

void Framor::connectActions(Window *window, ElevationView *view)
{
    QList<QMetaObject::Connection> &links = m_windowLinks;
    if (view)
        links << connect(actionViewAll, &QAction::triggered, view, &ElevationView::resetSize);
    links << connect(actionUndoLastAction, &QAction::triggered, window->undoStack(),
                     &QUndoStack::undo);
    const auto link = [&](QAction *action, void (Window::*slot)()) {
        links << connect(action, &QAction::triggered, window, slot);
    };
    link(actionEqualizeSpace, &Window::equalizeSpace);
    link(actionEqualizeSizes, &Window::equalizeSize);
    link(actionBottomAlign, &Window::alignBottoms);
    link(actionLeftAlign, &Window::alignLefts);
    link(actionRightAlign, &Window::alignRights);
    link(actionTopAlign, &Window::alignTops);
    link(actionJoin2Items, &Window::connect2Items);
    link(actionUnJoin2Items, &Window::disconnect2Items);
    links << connect(actionMetric, &QAction::toggled, window, &Window::setMetric);
    link(actionClearAlarms, &Window::clearAlarms);
    link(actionPrintWindow, &Window::printWindow);
    link(actionExportWindowToDxf, &Window::createDXF);
    link(actionIncreaseFont, &Window::increaseFontSize);
    link(actionDecreaseFont, &Window::decreaseFontSize);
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
    if (actionMetric)
        actionMetric->setText(metric ? QStringLiteral("Metric") : QStringLiteral("Inches"));
}

// --- actions ---------------------------------------------------------------------------------

QAction *Framor::makeAction(const QString &name, const QString &text, const QString &icon,
                            const QKeySequence &shortcut, const QString &toolTip)
{
    auto *action =
        icon.isEmpty() ? new QAction(text, this) : new QAction(QIcon(iconRoot + icon), text, this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    action->setToolTip(toolTip);
    return action;
}

void Framor::buildActions()
{
    auto *windowToolBar = new QToolBar(this);
    windowToolBar->setObjectName(QStringLiteral("windowToolBar"));
    auto *alignToolBar = new QToolBar(this);
    alignToolBar->setObjectName(QStringLiteral("alignToolBar"));
    auto *frameToolBar = new QToolBar(this);
    frameToolBar->setObjectName(QStringLiteral("frameToolBar"));
    addToolBar(windowToolBar);
    addToolBar(alignToolBar);
    addToolBar(frameToolBar);

    const auto menu = [this](const char *name, const QString &title) {
        QMenu *m = menuBar()->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    QMenu *jobs = menu("menuJobs", QStringLiteral("&Jobs"));
    QMenu *windows = menu("menuWindows", QStringLiteral("&Windows"));
    QMenu *alignments = menu("menuAlignments", QStringLiteral("&Alignments"));
    QMenu *reports = menu("menuReports", QStringLiteral("Reports"));
    QMenu *styles = menu("menuStyles", QStringLiteral("Styles"));

    const auto place = [](QAction *action, QMenu *inMenu, QToolBar *inToolBar) {
        if (inMenu)
            inMenu->addAction(action);
        if (inToolBar)
            inToolBar->addAction(action);
    };
    const QKeySequence none;
    const auto key = [](const char *text) { return QKeySequence(QString::fromLatin1(text)); };

    actionUndoLastAction =
        makeAction(QStringLiteral("actionUndoLastAction"), QStringLiteral("Undo Last Action"),
                   QStringLiteral("undo.png"), key("Ctrl+Z"), QStringLiteral("Undo Last Action"));
    place(actionUndoLastAction, alignments, alignToolBar);
    actionLeftAlign = makeAction(QStringLiteral("actionLeftAlign"), QStringLiteral("&Left Align"),
                                 QStringLiteral("designer_left.png"), key("Ctrl+L"),
                                 QStringLiteral("Align Left"));
    place(actionLeftAlign, alignments, alignToolBar);
    actionRightAlign = makeAction(
        QStringLiteral("actionRightAlign"), QStringLiteral("&Right Align"),
        QStringLiteral("designer_right.png"), key("Ctrl+R"), QStringLiteral("Align Right"));
    place(actionRightAlign, alignments, alignToolBar);
    actionTopAlign =
        makeAction(QStringLiteral("actionTopAlign"), QStringLiteral("&Top Align"),
                   QStringLiteral("designer_up.png"), key("Ctrl+T"), QStringLiteral("Align Top"));
    place(actionTopAlign, alignments, alignToolBar);
    actionBottomAlign = makeAction(
        QStringLiteral("actionBottomAlign"), QStringLiteral("&Bottom Align"),
        QStringLiteral("designer_down.png"), key("Ctrl+B"), QStringLiteral("Align Bottom"));
    place(actionBottomAlign, alignments, alignToolBar);
    actionJoin2Items =
        makeAction(QStringLiteral("actionJoin2Items"), QStringLiteral("Join 2 Items"), QString(),
                   key("Ctrl+J"), QStringLiteral("Join 2 Items"));
    place(actionJoin2Items, alignments, alignToolBar);
    actionUnJoin2Items =
        makeAction(QStringLiteral("actionUnJoin2Items"), QStringLiteral("unJoin 2 Items"),
                   QString(), key("Ctrl+U"), QStringLiteral("unJoin 2 Items"));
    place(actionUnJoin2Items, alignments, alignToolBar);
    actionEqualizeSpace = makeAction(
        QStringLiteral("actionEqualizeSpace"), QStringLiteral("Equalize &Space"),
        QStringLiteral("equalspace.png"), key("Ctrl+Shift+S"), QStringLiteral("Equalize Spaces"));
    place(actionEqualizeSpace, alignments, alignToolBar);

    actionNewWindow =
        makeAction(QStringLiteral("actionNewWindow"), QStringLiteral("&New Window"),
                   QStringLiteral("newwindow.png"), key("Ctrl+N"), QStringLiteral("New Window"));
    place(actionNewWindow, windows, windowToolBar);
    connect(actionNewWindow, &QAction::triggered, this, &Framor::newwindow);
    actionViewJobDetails =
        makeAction(QStringLiteral("actionViewJobDetails"), QStringLiteral("View Job Details"),
                   QString(), none, QStringLiteral("View Job Details"));
    place(actionViewJobDetails, jobs, nullptr);
    connect(actionViewJobDetails, &QAction::triggered, this, &Framor::viewJob);
    actionCopyWindow =
        makeAction(QStringLiteral("actionCopyWindow"), QStringLiteral("&Copy Window"),
                   QStringLiteral("editcopy.png"), key("Ctrl+C"), QStringLiteral("Copy Window"));
    place(actionCopyWindow, windows, windowToolBar);
    connect(actionCopyWindow, &QAction::triggered, this, &Framor::copyWindow);
    // Import stays out of reach, as designed: created and connected only.
    actionLoadJob = makeAction(QStringLiteral("actionLoadJob"), QStringLiteral("&Load Job"),
                               QStringLiteral("newwindow.png"), none, QStringLiteral("Load Job"));
    connect(actionLoadJob, &QAction::triggered, this, [this] { loadJob(); });
    actionViewAll = makeAction(QStringLiteral("actionViewAll"), QStringLiteral("View All"),
                               QString(), none, QString());
    place(actionViewAll, nullptr, windowToolBar);
    actionIncreaseFont =
        makeAction(QStringLiteral("actionIncreaseFont"), QStringLiteral("Increase Font"),
                   QString(), QKeySequence(QKeySequence::ZoomIn), QString());
    place(actionIncreaseFont, styles, nullptr);
    actionDecreaseFont =
        makeAction(QStringLiteral("actionDecreaseFont"), QStringLiteral("Decrease Font"),
                   QString(), QKeySequence(QKeySequence::ZoomOut), QString());
    place(actionDecreaseFont, styles, nullptr);
    actionPrintWindow =
        makeAction(QStringLiteral("actionPrintWindow"), QStringLiteral("&Print Window"),
                   QStringLiteral("print.png"), key("Ctrl+P"), QStringLiteral("Print Window"));
    place(actionPrintWindow, windows, windowToolBar);
    actionExportWindowToDxf = makeAction(
        QStringLiteral("actionExportWindowToDxf"), QStringLiteral("&Export Window to DXF"),
        QStringLiteral("dxf.png"), key("Ctrl+E"), QStringLiteral("Export Window to DXF"));
    place(actionExportWindowToDxf, windows, windowToolBar);
    actionDeleteWindow =
        makeAction(QStringLiteral("actionDeleteWindow"), QStringLiteral("&Delete Window"),
                   QStringLiteral("delete.png"), key("Ctrl+D"), QStringLiteral("Delete Window"));
    connect(actionDeleteWindow, &QAction::triggered, this, &Framor::deleteWindow);
    place(actionDeleteWindow, windows, windowToolBar);
    actionMetric = makeAction(QStringLiteral("actionMetric"), QStringLiteral("Metric"), QString(),
                              none, QStringLiteral("Set Metric Measurements"));
    actionMetric->setCheckable(true);
    place(actionMetric, styles, windowToolBar);
    // Never broken: the text follows the check mark whichever window is current.
    connect(actionMetric, &QAction::triggered, this, &Framor::setMetricBtn);
    actionBrushStyles =
        makeAction(QStringLiteral("actionBrushStyles"), QStringLiteral("Brush Styles"), QString(),
                   none, QStringLiteral("Brush Styles"));
    connect(actionBrushStyles, &QAction::triggered, this, &Framor::brushStyle);
    place(actionBrushStyles, styles, nullptr);
    actionSaveJob =
        makeAction(QStringLiteral("actionSaveJob"), QStringLiteral("&Save Job"),
                   QStringLiteral("newwindow.png"), key("Ctrl+S"), QStringLiteral("Save Job"));
    connect(actionSaveJob, &QAction::triggered, this, [this] { saveJob(); });
    place(actionSaveJob, jobs, nullptr);
    actionPartsReport =
        makeAction(QStringLiteral("actionPartsReport"), QStringLiteral("Parts Report"), QString(),
                   none, QStringLiteral("Parts Report"));
    connect(actionPartsReport, &QAction::triggered, this, &Framor::partsReport);
    actionExit = makeAction(QStringLiteral("actionExit"), QStringLiteral("Exit"), QString(),
                            key("Ctrl+Q"), QStringLiteral("Exit Application"));
    connect(actionExit, &QAction::triggered, this, &QWidget::close);
    place(actionExit, jobs, nullptr);
    place(actionPartsReport, reports, nullptr);
    actionStockInventory =
        makeAction(QStringLiteral("actionStockInventory"), QStringLiteral("Stock Inventory"),
                   QString(), none, QStringLiteral("Stock Inventory"));
    connect(actionStockInventory, &QAction::triggered, this, &Framor::showInventoryAdmin);
    place(actionStockInventory, reports, nullptr);
    actionEqualizeSizes =
        makeAction(QStringLiteral("actionEqualizeSizes"), QStringLiteral("Equalize Sizes"),
                   QStringLiteral("equalsize.png"), none, QStringLiteral("Equalize Sizes"));
    place(actionEqualizeSizes, alignments, alignToolBar);
    actionClearAlarms = makeAction(
        QStringLiteral("actionClearAlarms"), QStringLiteral("Clear Alarms"),
        QStringLiteral("designer_timeedit.png"), none, QStringLiteral("Clear Active Alarms"));
    place(actionClearAlarms, nullptr, alignToolBar);
    place(actionClearAlarms, alignments, nullptr);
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

    auto *view = new ElevationView;
    view->setSeriesName(m_currentSeries);
    view->setWindowID(name);
    m_ui->Windows->setCurrentIndex(m_ui->Windows->addTab(view, WindowSet::tabTitle(name)));

    Window *window = view->window();
    window->setCount(1);
    window->setSeriesName(m_currentSeries);
    window->setSupplier();
    window->setWindowID(name);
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

    auto *view = new ElevationView;
    view->setResizeAnchor(QGraphicsView::AnchorViewCenter);
    view->setWindowID(name);
    view->setSeriesName(source->series());
    m_ui->Windows->setCurrentIndex(m_ui->Windows->addTab(view, WindowSet::tabTitle(name)));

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
    JobInfo dialog(m_catalogueNames);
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
    JobInfo dialog(m_catalogueNames);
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
    return updateLock(true, m_jobID);
}

bool Framor::updateLock(bool lock, const QString &jid)
{
    const QNetworkRequest request = serverRequest(
        lockPath, {{QStringLiteral("lock"), lock ? QStringLiteral("1") : QStringLiteral("0")},
                   {QStringLiteral("jid"), jid}});
    QNetworkReply *raw = nullptr;
    RequestWait::Outcome outcome;
    {
        const WaitScope scope(this);
        const WaitProgress progress(
            (lock ? QStringLiteral("Locking job %1 on %2\u2026")
                  : QStringLiteral("Releasing the lock on job %1 on %2\u2026"))
                .arg(jid, sessionHost()));
        outcome = m_lockWait->get(request, &raw);
    }
    if (outcome == RequestWait::Outcome::Busy)
        return false;
    const ReplyHolder reply(raw);
    if (!reply || reply->error() != QNetworkReply::NoError) {
        Messages::plainWarning(
            nullptr, networkError,
            NetworkFailure::withReason(QStringLiteral("Experienced network problems issue lock"),
                                       m_lockWait->failure()));
        return false;
    }
    QString message;
    switch (readLockReply(reply->readAll(), &message)) {
    case LockAnswer::Granted:
        return true;
    case LockAnswer::SetRefused:
        Messages::plainWarning(
            nullptr, QString(),
            NetworkFailure::withReason(QStringLiteral("Could not Extend/Set Lock"), message));
        return false;
    case LockAnswer::ReleaseRefused:
        Messages::plainWarning(
            nullptr, QString(),
            NetworkFailure::withReason(QStringLiteral("Could not Release Lock"), message));
        return false;
    case LockAnswer::Refused:
        break;
    }
    return false;
}

// --- job load, save and crash recovery -------------------------------------------------------

QString Framor::jobToXml() const
{
    const Job *job = currentJob();
    if (!job)
        return QString();
    return JobWriter::toXml(*job, windowList());
}

QString Framor::crashFilePath() const
{
    const QString dir = privateDirectory();
    if (dir.isEmpty())
        return QString();
    return QDir(dir).filePath(QStringLiteral("frm-") + encodedFileName(m_jobID) +
                              QStringLiteral(".tmp"));
}

QString Framor::jobLockPath() const
{
    const QString dir = privateDirectory();
    if (dir.isEmpty())
        return QString();
    return QDir(dir).filePath(QStringLiteral("frm-") + encodedFileName(m_jobID) +
                              QStringLiteral(".lock"));
}

bool Framor::takeJobFileLock()
{
    const QString path = jobLockPath();
    if (path.isEmpty())
        return true; // no private directory: no recovery file either
    if (m_jobFileLock && m_jobFileLock->path() == path)
        return true; // this window's own, from an earlier start
    auto lock = std::make_unique<JobFileLock>(path);
    switch (lock->tryLock()) {
    case JobFileLock::Result::Taken:
        m_jobFileLock = std::move(lock);
        return true;
    case JobFileLock::Result::HeldByAnother:
        return false;
    case JobFileLock::Result::Failed:
        // As with a recovery file that cannot be written: the session goes on unguarded.
        qCWarning(lcShell) << "cannot create the job's lock file" << path;
        return true;
    }
    return true;
}

bool Framor::writeCrashFile(const QByteArray &text)
{
    return writePrivateFile(crashFilePath(), text);
}

void Framor::removeCrashFile()
{
    const QString path = crashFilePath();
    if (!path.isEmpty() && QFile::exists(path))
        QFile::remove(path);
}

QByteArray Framor::downloadJob(const QString &step, QString *failure)
{
    const QNetworkRequest request =
        serverRequest(QStringLiteral("/getJob.php"), {{QStringLiteral("jid"), m_jobID}},
                      {{QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("gzip,deflate")}});
    QNetworkReply *raw = nullptr;
    RequestWait::Outcome outcome;
    {
        const WaitScope scope(this);
        const WaitProgress progress(step.arg(m_jobID, sessionHost()));
        outcome = m_jobWait->get(request, &raw);
    }
    if (outcome == RequestWait::Outcome::Busy) {
        if (failure)
            *failure = QStringLiteral("Another download of the job was still waiting");
        return QByteArray();
    }
    const ReplyHolder reply(raw);
    if (!reply || reply->error() != QNetworkReply::NoError) {
        const QString why = m_jobWait->failure();
        if (failure)
            *failure = why;
        Messages::plainWarning(
            nullptr, networkError,
            NetworkFailure::withReason(
                QStringLiteral("Experienced network problems issue loadJob"), why));
        return QByteArray();
    }
    // Still gzip: we named the encodings ourselves, so the manager leaves the body alone.
    return reply->readAll();
}

bool Framor::readJobInto(const QByteArray &text, bool refreshPalettes)
{
    Job *job = replaceCurrentJob();
    m_ui->Windows->removeAllWindows();
    m_currentWindow = nullptr;

    JobReader reader;
    const bool read = reader.read(text, job, m_ui->Windows);
    if (!read)
        Messages::information(nullptr, importTitle, reader.errorString());

    // The job reference names the job, whatever the file said.
    job->jobId = m_jobID.toInt();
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
    if (m_loading || m_saving)
        return;
    m_loading = true;
    loadAtStartup();
    m_loading = false;
    waitEnded();
}

void Framor::loadAtStartup()
{
    const QString path = crashFilePath();
    if (!path.isEmpty() && QFile::exists(path)) {
        const QMessageBox::StandardButton answer = Messages::question(
            nullptr, QStringLiteral("Found Temp File"),
            QStringLiteral("Do you want to recover from a TempFile?\nA temp file can be from a "
                           "crash or saving problems (internet down)"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray text = file.readAll();
                file.close();
                // The file stays as it is: it holds the only copy of that work.
                m_loadCounts = readJobInto(text, true);
                return;
            }
            Messages::warning(nullptr, QStringLiteral("Error"),
                              QStringLiteral("Sorry this couldn't be opened... Removing"));
        }
        QFile::remove(path);
    }

    const QByteArray gzip = downloadJob(QStringLiteral("Loading job %1 from %2\u2026"));
    QByteArray text;
    QString gzipError;
    bool whole = false;
    if (!gzip.isEmpty()) {
        whole = gzipDecompress(gzip, &text, &gzipError);
        if (!whole)
            Messages::information(nullptr, importTitle,
                                  QStringLiteral("The job from the server is not valid gzip "
                                                 "data: %1")
                                      .arg(gzipError));
    }
    const bool read = readJobInto(text, true);
    // Only a job that came whole may be saved over the server's or kept as the recovery file.
    m_loadCounts = whole && read;
    if (m_loadCounts && !writeCrashFile(text))
        qCDebug(lcShell) << "cannot write the crash-recovery file";
}

void Framor::loadJob()
{
    if (m_loading || m_saving)
        return;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Import Job"),
                                                      QStringLiteral("Exported Jobs/untitled.xml"),
                                                      QStringLiteral("XML (*.xml)"));
    if (!path.isEmpty())
        importJob(path);
}

void Framor::importJob(const QString &path)
{
    if (m_loading || m_saving)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Messages::critical(nullptr, errorTitle, cannotImport);
        QGuiApplication::restoreOverrideCursor();
        return;
    }
    const QByteArray text = file.readAll();
    file.close();
    // Checked before anything is cleared: a wrong file must not throw away the job.
    QString error;
    if (!JobReader::check(text, &error)) {
        QGuiApplication::restoreOverrideCursor();
        Messages::information(nullptr, importTitle, error);
        return;
    }
    m_loading = true;
    readJobInto(text, false);
    m_loading = false;
    QGuiApplication::restoreOverrideCursor();
    waitEnded();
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
    if (m_saving || m_loading)
        return false;
    if (!currentJob())
        return false;
    if (!m_loadCounts) {
        // Whatever the editor holds now is not the job; the server's copy must stay.
        Messages::warning(nullptr, errorTitle,
                          QStringLiteral("The job was not loaded, so it was not saved.\nThe job "
                                         "on the server is unchanged."));
        return false;
    }
    m_saving = true;
    const WaitScope scope(this);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto done = [this] {
        if (m_saveNotice)
            m_saveNotice->hide();
        QGuiApplication::restoreOverrideCursor();
        m_saving = false;
    };

    const QString fileName = m_jobID + QStringLiteral(".xml");
    const QString xml = jobToXml();
    showSaveNotice(QStringLiteral("Please Wait Saving Job...."));
    const QByteArray sent = JobWriter::toBytes(xml);
    // The recovery file holds what is being sent until the server is known to have it. It is
    // written while the job goes out, so the disk's flush costs the save nothing.
    std::future<bool> crashFileWritten =
        std::async(std::launch::async, writePrivateFile, crashFilePath(), sent);
    const QByteArray gzip = gzipCompress(sent);

    HttpReply uploadReply;
    const auto upload = [&] {
        PostHeader request(QStringLiteral("/putgzJob.php"));
        request.addValue(QStringLiteral("Cookie"), sessionCookie());
        request.addValue(QStringLiteral("Host"), sessionHost());
        request.setBoundary(PostHeader::standardBoundary());
        request.addField(QStringLiteral("jid"), m_jobID);
        request.addField(QStringLiteral("submit"), QStringLiteral("submit"));
        request.addFile(QStringLiteral("upload_file"), gzip, fileName);
        request.finish(true);
        bool ok = false;
        sendHttpsRequest(request, &ok, &uploadReply);
        if (uploadReply.notConnected)
            Messages::warning(nullptr, QString(), uploadReply.failure);
        return ok;
    };
    bool uploaded = false;
    {
        const WaitProgress progress(
            QStringLiteral("Saving job %1 to %2\u2026").arg(m_jobID, sessionHost()));
        uploaded = upload() || upload();
    }
    if (!crashFileWritten.get())
        Messages::warning(nullptr, QStringLiteral("Warning"),
                          QStringLiteral("Could not create a temp file for crash protection"));
    if (!uploaded) {
        done();
        Messages::plainWarning(
            nullptr, errorTitle,
            NetworkFailure::withReason(
                QStringLiteral("An error occured Saving the job\nHolding Temp file!!"),
                uploadReply.failure));
        return false;
    }

    showSaveNotice(QStringLiteral("Please Wait Verifing Job...."));
    QString why;
    const QByteArray stored = downloadJob(QStringLiteral("Verifying job %1 on %2\u2026"), &why);
    QByteArray storedText;
    QString gzipError;
    const bool whole = !stored.isEmpty() && gzipDecompress(stored, &storedText, &gzipError);
    done();
    if (whole && storedText == sent) {
        removeCrashFile();
        return true;
    }
    // The upload's status is not what decides it, but an error status is the likely cause.
    if (uploadReply.status != 200)
        why = NetworkFailure::ofSent(true, uploadReply);
    else if (why.isEmpty())
        why = whole ? QStringLiteral("The job on the server differs from the job sent")
                    : QStringLiteral("The job on the server is not valid gzip data");
    Messages::Box box;
    box.kind = Messages::Kind::Information;
    box.title = QStringLiteral("Saving");
    box.text = NetworkFailure::withReason(
        QStringLiteral("Verification Failed\nHolding Temp File!!!"), why);
    box.textFormat = Qt::PlainText;
    Messages::show(box);
    return false;
}

void Framor::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_lockTimerId) {
        QMainWindow::timerEvent(event);
        return;
    }
    tick();
}

void Framor::tick()
{
    // Nothing to renew before start-up holds the lock, or once closing has begun.
    if (!m_lockGranted || m_closing)
        return;
    // A lock request already waiting is as good as this renewal: skipped.
    if (!m_lockWait->isBusy() && !updateLock(true, m_jobID))
        Messages::warning(nullptr, QString(),
                          QStringLiteral("Something has gone wrong we no longer have a lock on "
                                         "this job.\n  Please check internet connectivity"));
    // Until a job counts, the recovery file may be the only copy of the work: left alone. A
    // save in progress writes it itself.
    if (!m_loadCounts || m_loading || m_saving || m_closing)
        return;
    if (!writeCrashFile(JobWriter::toBytes(jobToXml())))
        Messages::warning(nullptr, QStringLiteral("Warning"),
                          QStringLiteral("Could not create a temp file for crash protection"));
}

void Framor::waitEnded()
{
    if (isBusy() || !m_closeDeferred)
        return;
    m_closeDeferred = false;
    QTimer::singleShot(0, this, [this] { close(); });
}

void Framor::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        acceptClose(event);
        return;
    }
    // Not in the middle of a wait: asked again once it is over.
    if (isBusy()) {
        m_closeDeferred = true;
        event->ignore();
        return;
    }
    if (!m_loadCounts) {
        // Nothing of the job to save; a recovery file from an earlier run stays for the next.
        m_closing = true;
        if (m_lockGranted && updateLock(false, m_jobID))
            m_lockGranted = false;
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
    closeApp(answer == QMessageBox::Yes ? 1 : 0);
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

void Framor::closeApp(int mode)
{
    bool saveFailed = false;
    if (mode == 2) {
        if (Messages::question(nullptr, QStringLiteral("Save Job"),
                               QStringLiteral("Do you want to Save job on server"),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            saveFailed = !saveJob();
    } else if (mode == 1) {
        saveFailed = !saveJob();
    }
    m_closing = true;
    killTimer(m_lockTimerId);
    bool released = false;
    if (m_lockGranted) {
        released = updateLock(false, m_jobID);
        if (released)
            m_lockGranted = false;
    }
    if (released && !saveFailed && m_loadCounts)
        removeCrashFile();
    // The job is closed here: another copy may open it now.
    m_jobFileLock.reset();
}
