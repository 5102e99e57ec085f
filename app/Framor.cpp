#include "app/Framor.h"

#include "app/ListWidget.h"
#include "app/Messages.h"
#include "app/Session.h"
#include "app/ShellLogging.h"
#include "app/WindowSet.h"
#include "estimating/CalcParts.h"
#include "scene/ElevationView.h"
#include "scene/Window.h"

#include "ui_Framor.h"

#include <QDomDocument>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QThread>

namespace {

const QString errorTitle = QStringLiteral("ERROR");
const QString cannotImport = QStringLiteral("Cannot Import Job");

} // namespace

Framor::Framor(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , m_ui(std::make_unique<Ui::FramorClass>())
{
    // The 150-second lock and crash-file timer and the two network managers come with the
    // job service.
    m_ui->setupUi(this);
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
    delete m_partsWizard;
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Messages::critical(this, errorTitle, cannotImport);
        QGuiApplication::restoreOverrideCursor();
        return;
    }
    const QByteArray content = file.readAll();
    file.close();

    QDomDocument document(QStringLiteral("bootstrap"));
    int line = 0;
    int column = 0;
    if (!document.setContent(content, nullptr, &line, &column)) {
        // Not ours, as far as we can tell: it stays where it is.
        Messages::critical(this, errorTitle,
                           cannotImport + QStringLiteral("\n\nThe start-up file is not valid XML "
                                                         "(line %1, column %2).")
                                              .arg(line)
                                              .arg(column));
        QGuiApplication::restoreOverrideCursor();
        return;
    }
    // It holds a credential: gone as soon as it has been read, whatever its values are.
    if (!file.remove())
        qCWarning(lcShell) << "cannot remove the start-up file" << path << file.errorString();

    QString code;
    bool hasCode = false;
    QString host;
    QString reference;
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("encryptionCode")) {
            code = e.text();
            hasCode = true;
        } else if (e.tagName() == QLatin1String("reference")) {
            reference = e.text();
        } else if (e.tagName() == QLatin1String("host")) {
            host = e.text();
        }
    }
    const QString cookie = hasCode ? QStringLiteral("PHPSESSID=") + code : QString();
    const SessionProblem problem = setSession(cookie, host);
    if (problem != SessionProblem::None) {
        const QString why =
            problem == SessionProblem::InvalidCookie
                ? QStringLiteral("The start-up file holds an invalid session code.")
                : QStringLiteral("The start-up file names an invalid server host.");
        Messages::critical(this, errorTitle, cannotImport + QStringLiteral("\n\n") + why);
        QGuiApplication::restoreOverrideCursor();
        return;
    }
    setJobID(reference);

    // One wait cursor and the progress window stay until the job has been read.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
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

void Framor::loadDatabase()
{
    // The job lock, the Material connection and the catalogue list request come with the job
    // service; its chain ends in startup().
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

    // The icons, tool bars, menus and actions are built here once they exist; the frame tool
    // bar then takes a "Frame Count:" label, the frame-count box and the slider.

    statusBar()->addWidget(m_seriesLabel, 0);
    m_seriesLabel->setText(QStringLiteral("SETUP"));
    m_seriesLabel->show();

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
    connect(m_scaleSlider, &QSlider::valueChanged, this, &Framor::setScale);
    m_currentWindow = nullptr;
    // The job load (crash-file recovery or download) follows here with the job service.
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
    m_frameCountBox->setValue(window->count());

    if (view)
        connect(m_scaleSlider, &QSlider::valueChanged, view, &ElevationView::setScale);
    connect(m_frameCountBox, qOverload<int>(&QSpinBox::valueChanged), window, &Window::setCount);

    Q_EMIT SeriesName(window->series());
    Q_EMIT refreshComponents();
}

void Framor::disconnectSignals()
{
    disconnect(m_scaleSlider, &QSlider::valueChanged, nullptr, nullptr);
    disconnect(m_frameCountBox, qOverload<int>(&QSpinBox::valueChanged), nullptr, nullptr);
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
