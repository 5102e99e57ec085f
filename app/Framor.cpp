#include "app/Framor.h"

#include "app/Brushes.h"
#include "app/FrameControls.h"
#include "app/ListWidget.h"
#include "app/MainActions.h"
#include "app/PaletteFocus.h"
#include "app/StartupProgress.h"
#include "app/ToolWindows.h"
#include "app/WindowCommands.h"
#include "app/WindowSet.h"
#include "core/EventPacer.h"
#include "core/HeldInput.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "estimating/CostSheet.h"
#include "estimating/Inventory.h"
#include "infills/Glass.h"
#include "scene/ElevationView.h"
#include "scene/Material.h"
#include "scene/PartsView.h"
#include "scene/StatementRun.h"
#include "scene/Window.h"
#include "service/Job.h"
#include "service/JobReader.h"
#include "service/JobSave.h"
#include "service/JobWriter.h"
#include "service/Session.h"

#include "ui_Framor.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <QWindow>

#include <algorithm>

namespace {

const QString importTitle = QStringLiteral("Framor Job Import");
const QString cannotGetAccess = QStringLiteral("Cannot get access");

} // namespace

Framor::Framor(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , m_ui(std::make_unique<Ui::FramorClass>())
{
    m_session = new JobSession(this);
    // A statement on the catalogue that runs long: the window repaints meanwhile, and a close
    // stops it.
    Material::setStatementCheck([self = QPointer<Framor>(this)] {
        const HeldInput held;
        QCoreApplication::processEvents();
        return self && !self->m_session->isClosing() && !self->m_closeDeferred;
    });
    m_session->setJobWriter([this](const JobSession::TextPieces &take) {
        if (const Job *job = currentJob())
            JobWriter::write(*job, windowList(), take);
    });
    m_startup = std::make_unique<StartupProgress>(this);
    connect(m_session, &JobSession::progressed, this,
            [this](int step) { m_startup->advance(step); });
    connect(m_session, &JobSession::cataloguesLoaded, this, &Framor::startup);
    connect(m_session, &JobSession::chainStopped, this, &Framor::catalogueChainStopped);
    connect(m_session, &JobSession::saveStep, this, &Framor::showSaveNotice);
    connect(m_session, &JobSession::tickDue, this, &Framor::tick);
    connect(m_session, &JobSession::idle, this, &Framor::sessionIdle);
    m_ui->setupUi(this);
    new PaletteFocus(m_ui->toolBox);
    m_commands = std::make_unique<WindowCommands>(this, m_ui->Windows);
    m_tools = std::make_unique<ToolWindows>();

    m_frame = std::make_unique<FrameControls>(this);

    // The placeholder page is no tab of the set, but stays alive (hidden): setScale and
    // printing use its view.
    m_ui->tab->hide();
    connect(m_ui->Windows, &WindowSet::currentWindowChanged, this, &Framor::currentTabChanged);
    connect(m_ui->Glass, &ListWidget::glassLabelChanged, this, &Framor::relabelPanes);
}

Framor::~Framor()
{
    Material::setStatementCheck({});
    // The tabs go with the children below; their removal must not reach this half-gone window.
    disconnect(m_ui->Windows, nullptr, this, nullptr);
    m_session->disconnect(this);
    clearCurrentJob();
    m_tools.reset();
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

Window *Framor::currentWindow() const
{
    return m_currentWindow;
}

QProgressBar *Framor::progressBar() const
{
    return m_startup->bar();
}

QList<Window *> Framor::windowList() const
{
    return m_ui->Windows->windows();
}

void Framor::relabelPanes(const QString &detail)
{
    for (Window *window : windowList()) {
        for (QGraphicsItem *item : window->items()) {
            auto *pane = dynamic_cast<Glass *>(item);
            if (pane && pane->detail() == detail)
                pane->relabel();
        }
    }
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
        Messages::critical(nullptr, cannotGetAccess,
                           QStringLiteral("Job %1 is already open in Framor on this computer.")
                               .arg(Messages::excerpt(jobID())));
        QGuiApplication::restoreOverrideCursor();
        exitProgram(0);
        return;
    }

    // One wait cursor and the progress window stay until the job has been read.
    m_startup->show();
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

// --- catalogues ------------------------------------------------------------------------------

void Framor::loadDatabase()
{
    if (!showResult(m_session->takeLock())) {
        Messages::critical(nullptr, cannotGetAccess,
                           QStringLiteral("We are unable to get an exclusive access lock to this "
                                          "file\nShutting down"));
        m_startup->finish();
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
    if (!m_actions)
        m_actions = std::make_unique<MainActions>(this);
    m_frame->place(this);

    setUpPalettes();
    setCurrentSeriesName(QString());
    m_startupScaleLink =
        connect(m_frame->scaleSlider(), &QSlider::valueChanged, this, &Framor::setScale);
    m_currentWindow = nullptr;
    if (m_session->holdsLock() && !m_session->isClosing())
        loadJob(true);
}

void Framor::setUpPalettes()
{
    const QList<ListWidget *> palettes = catalogPalettes();
    const char *const components[] = {"Glass",    "Door", "Vent", "HMullion",
                                      "VMullion", "Jamb", "Head", "Sill"};
    for (int i = 0; i < palettes.size(); ++i)
        palettes.at(i)->setComponent(QString::fromLatin1(components[i]));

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

    m_frame->show(window);
    setMetricBtn(window->isMetric());
    QList<QMetaObject::Connection> &links = m_windowLinks;
    links << m_frame->connectTo(window);
    // Before start-up there are no actions yet.
    if (m_actions)
        links << m_actions->connectTo(window, view);

    Q_EMIT SeriesName(window->series());
    Q_EMIT refreshComponents();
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

QAction *Framor::action(const QString &name) const
{
    return m_actions ? m_actions->action(name) : nullptr;
}

void Framor::setMetricBtn(bool metric)
{
    QAction *button = action(QStringLiteral("actionMetric"));
    if (!button)
        return;
    button->setText(metric ? QStringLiteral("Metric") : QStringLiteral("Inches"));
    // Pressed as the window is metric, so that a click always switches it; set while no
    // window is connected, or to the state a click already gave it.
    button->setChecked(metric);
}

// --- window commands -------------------------------------------------------------------------

void Framor::newwindow()
{
    // A tab made now would be thrown away by the load, or missed by the save.
    if (jobBusy())
        return;
    if (Window *window = m_commands->newWindow(&m_currentSeries))
        connectWindow(window);
}

void Framor::copyWindow()
{
    if (jobBusy())
        return;
    if (Window *copy = m_commands->copyWindow(m_currentWindow)) {
        connectWindow(copy);
        copy->pushUndo(true);
    }
}

void Framor::deleteWindow()
{
    if (!jobBusy())
        m_commands->deleteWindow();
}

void Framor::viewJob()
{
    if (!jobBusy())
        m_commands->viewJob(catalogueNames());
}

void Framor::newJob()
{
    if (jobBusy())
        return;
    Job *job = replaceCurrentJob();
    loadWindows();
    WindowCommands::editJob(job, catalogueNames());
}

void Framor::brushStyle()
{
    auto *brushes = new Brushes(this);
    brushes->show();
}

void Framor::setCurrentSeriesName(const QString &series)
{
    m_currentSeries = series;
    m_frame->seriesLabel()->setText(series);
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

Framor::JobRead Framor::readJobInto(const QByteArray &text, bool refreshPalettes)
{
    // The window answers all the while (the progress moves, a close is taken and ends the
    // read), but the job's windows take no input until they are all there.
    const HeldInput held;
    Job *job = replaceCurrentJob();
    m_ui->Windows->removeAllWindows();
    m_currentWindow = nullptr;

    JobReader reader;
    // The windows' reads are one run: a statement stopped at the time limit stops the rest.
    StatementRun run;
    EventPacer pacer;
    reader.setPace([this, &pacer, refreshPalettes](double done) {
        if (refreshPalettes)
            m_startup->showLoad(done);
        pacer.pass();
        return !m_closeDeferred && !m_session->isClosing();
    });
    const bool read = m_ui->Windows->readJob(reader, text, job);
    run.end();
    if (reader.stopped())
        return JobRead::Stopped;
    if (!read)
        Messages::information(nullptr, importTitle, reader.errorString());
    else if (!reader.leftOutText().isEmpty())
        Messages::warning(nullptr, importTitle, reader.leftOutText());

    // The job reference names the job, whatever the file said.
    job->jobId = jobID().toInt();
    for (Window *window : windowList())
        window->setJobID(job->jobId);

    if (refreshPalettes) {
        m_startup->finish();
        m_ui->Glass->getItems();
    }
    if (Window *first = m_ui->Windows->window(0))
        connectWindow(first);
    return read ? JobRead::Whole : JobRead::NotAJob;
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
        // No answer (a signal ended the box): the file may hold the only copy of that work, so
        // it stays as it is and nothing replaces it.
        if (answer != QMessageBox::Yes && answer != QMessageBox::No)
            return;
        if (answer == QMessageBox::Yes) {
            QByteArray text;
            if (m_session->readRecoveryFile(&text)) {
                m_session->setLoadCounts(readJobInto(text, true) == JobRead::Whole);
                return;
            }
            Messages::warning(nullptr, QStringLiteral("Error"),
                              QStringLiteral("Sorry this couldn't be opened... Removing"));
        }
        m_session->removeCrashFile();
    }
    QByteArray text;
    const bool whole = showResult(m_session->fetchJob(&text));
    const JobRead read = readJobInto(text, true);
    showResult(m_session->jobLoaded(text, whole && read == JobRead::Whole));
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
    if (!showResult(JobSession::readImportFile(path, &text))) {
        QGuiApplication::restoreOverrideCursor();
        return;
    }
    // Checked before anything is cleared: a wrong file must not throw away the job.
    const JobSession::Result checked = JobSession::checkJobFile(text);
    if (!checked.ok) {
        QGuiApplication::restoreOverrideCursor();
        showResult(checked);
        return;
    }
    m_session->beginLoad();
    // Cut short by a close: what stands in the tabs is no whole job, and is not saved.
    if (readJobInto(text, false) == JobRead::Stopped)
        m_session->setLoadCounts(false);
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
    JobSave save(m_session->saveAccess());
    const auto showSaved = [](const JobSave::Outcome &outcome) {
        return showResult({outcome.kind == JobSave::Outcome::Kind::Saved, outcome.boxes});
    };
    if (!m_session->loadCounts())
        return showSaved(save.run());
    // The boxes of the save come before a close asked for meanwhile.
    const JobSession::WaitScope scope(m_session);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    JobSave::Outcome outcome = save.run();
    while (outcome.kind == JobSave::Outcome::Kind::Question) {
        // The user answers with nothing of the save in the way; the save goes on from the
        // answer, and a box that ends without one (the program ending) sends nothing more.
        if (m_saveNotice)
            m_saveNotice->hide();
        QGuiApplication::restoreOverrideCursor();
        const Messages::Box question = outcome.boxes.takeLast();
        showResult({true, outcome.boxes});
        const QMessageBox::StandardButton answer = Messages::show(question);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        outcome = save.answer(answer);
    }
    if (m_saveNotice)
        m_saveNotice->hide();
    QGuiApplication::restoreOverrideCursor();
    return showSaved(outcome);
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

void Framor::keepEditsOnDisk()
{
    // A close has written or removed the recovery file itself.
    if (m_session->isClosing())
        return;
    for (const Messages::Box &box : m_session->writeRecoveryNow().boxes)
        qCWarning(lcShell).noquote() << box.title << box.text;
}

void Framor::sessionIdle()
{
    if (isBusy() || !m_closeDeferred)
        return;
    m_closeDeferred = false;
    QTimer::singleShot(0, this, [this] { close(); });
}

void Framor::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        fitIntoScreen();
    }
    QMainWindow::showEvent(event);
}

void Framor::fitIntoScreen()
{
    const QScreen *where = screen();
    if (!where || isMaximized() || isFullScreen())
        return;
    const QRect available = where->availableGeometry();
    // The frame the window system puts around the window is known only once it is up: until
    // then, a title bar and borders as the style draws them.
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull()) {
        const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
        frame = QMargins(border, style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border,
                         border);
    }
    const QSize room = available.size().shrunkBy(frame);
    if (size().width() > room.width() || size().height() > room.height()) {
        // Larger than the screen (the form is, on a laptop's): maximised, which the window
        // system fits into the area frame and all; restored, it keeps within the area too.
        resize(size().boundedTo(room));
        move(available.topLeft());
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // Within the area.
    const QSize outer = size().grownBy(frame);
    const QPoint at(
        std::clamp(pos().x(), available.left(), available.right() + 1 - outer.width()),
        std::clamp(pos().y(), available.top(), available.bottom() + 1 - outer.height()));
    if (at != pos())
        move(at);
}

void Framor::closeEvent(QCloseEvent *event)
{
    // Closing already, or ending on a signal: nothing more to ask or to do.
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
    // Cancel, or no answer at all (a signal ended the box): the job stays open as it was.
    if (answer != QMessageBox::Yes && answer != QMessageBox::No) {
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
    m_tools->closeInventory();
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
        const QMessageBox::StandardButton answer =
            Messages::question(nullptr, QStringLiteral("Save Job"),
                               QStringLiteral("Do you want to Save job on server"),
                               QMessageBox::Yes | QMessageBox::No);
        // No answer: the session is not ended either.
        if (answer != QMessageBox::Yes && answer != QMessageBox::No)
            return;
        if (answer == QMessageBox::Yes)
            saveFailed = !saveJob();
    } else if (mode == CloseMode::Save) {
        saveFailed = !saveJob();
    }
    showResult(m_session->finishClose(saveFailed));
}
