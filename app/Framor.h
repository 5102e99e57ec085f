#pragma once

#include "app/FrameControls.h"
#include "app/ToolWindows.h"
#include "service/JobSession.h"

#include <QList>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QSslError>
#include <QStringList>

#include <memory>
#include <optional>

class CalcParts;
class ElevationView;
class QAction;
class InventoryAdmin;
class ListWidget;
class MainActions;
class QLabel;
class QMessageBox;
class QProgressBar;
class QSlider;
class QSpinBox;
class StartupProgress;
class Window;
class WindowCommands;
class WindowSet;

namespace Ui {
class FramorClass;
}

// The main window: the window tabs, the component palettes, the series label, the frame-count
// box and the zoom slider, which act on the current window. Its job session (JobSession) does
// the work with the job server: start-up, the lock and its renewal, the catalogues, the job
// load, the save and the crash-recovery file; the window shows their progress and their boxes.
class Framor : public QMainWindow
{
    Q_OBJECT
    Q_PROPERTY(QString JobID READ jobID WRITE setJobID)

public:
    // How closeApp ends the session: asking whether to save first, saving, or not saving.
    enum class CloseMode { AskToSave, Save, NoSave };

    explicit Framor(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~Framor() override;

    QString jobID() const { return m_session->jobId(); }
    QString versionText() const { return m_session->versionText(); }
    QString currentSeries() const { return m_currentSeries; }
    Window *currentWindow() const;
    // The window of every tab, in tab order.
    QList<Window *> windowList() const;

    WindowSet *windowSet() const;
    ListWidget *palette(const QString &name) const;
    QLabel *seriesLabel() const { return m_frame->seriesLabel(); }
    QSpinBox *frameCountBox() const { return m_frame->frameCountBox(); }
    QSlider *scaleSlider() const { return m_frame->scaleSlider(); }
    // The names of the catalogues the server listed at start-up, in the list's order.
    QStringList catalogueNames() const { return m_session->catalogueNames(); }
    // The start-up progress window, or null when start-up never got that far.
    QProgressBar *progressBar() const;

    // Ends the program with `code`. Before the event loop runs, the code is kept for the
    // program entry, which then returns it without showing the window; inside the loop, the
    // loop ends with it.
    void exitProgram(int code);
    std::optional<int> pendingExitCode() const { return m_pendingExitCode; }

    // The job file text of the current job and the tabs; empty with no current job.
    QString jobToXml() const;
    // True once a job came whole from the server or from the recovery file chosen at start-up;
    // until then nothing is saved and no crash-recovery file is written.
    bool loadCounts() const { return m_session->loadCounts(); }
    // The crash-recovery file of the job reference (empty without a private directory).
    QString crashFilePath() const { return m_session->crashFilePath(); }
    // The lock file beside it that keeps a second copy of the program off the job.
    QString jobLockPath() const { return m_session->jobLockPath(); }
    // The Estimate store (costs, cost template, item parameters) in the private directory,
    // opened when the catalogues load.
    static QString estimateFileName() { return JobSession::estimateFileName(); }
    // The 150-second lock and crash-file timer.
    int lockTimerId() const { return m_session->lockTimerId(); }
    // A request wait (lock, job download, job upload) is running.
    bool isWaiting() const { return m_session->isWaiting(); }
    // A request wait, a save or a load is running: a close waits for it.
    bool isBusy() const { return m_session->isBusy(); }
    bool holdsLock() const { return m_session->holdsLock(); }
    JobSession *session() const { return m_session; }
    // Writes the recovery file with the job as it stands, as the tick does, when the program is
    // about to end without a close; nothing goes to the server. Any box is only logged: no one
    // may be there to answer it.
    void keepEditsOnDisk();

public Q_SLOTS:
    void loadWindows();
    // Opens a new "Optimization / Reports" wizard over the job's windows, replacing the last.
    void partsReport() { m_tools->partsReport(windowList()); }
    // Opens a new stock inventory editor, replacing the one opened before.
    void showInventoryAdmin() { m_tools->showInventoryAdmin(); }
    void setCurrentSeriesName(const QString &series);
    // The tool bars, the actions, the frame-count box and the slider act on this window and
    // its view from now on.
    void connectWindow(Window *window);
    // Breaks what connectWindow linked, and the start-up link of the slider.
    void disconnectSignals();
    // The Metric action reads "Metric" or "Inches", and is pressed for a metric window.
    void setMetricBtn(bool metric);

    // The window commands; none runs while a job load or save is under way.
    // Asks for a name, series, options and notes, then adds the window as the current tab.
    void newwindow();
    // Asks for a name, then adds a copy of the current window as the current tab.
    void copyWindow();
    // Asks, then removes the current tab with its window.
    void deleteWindow();
    // The job's properties; an accepted change of name reaches every window's title block.
    void viewJob();
    // An empty job without windows, then its properties.
    void newJob();
    // Another fill-style window; each closes with the main window.
    void brushStyle();
    void setJobID(const QString &id) { m_session->setJobId(id); }
    // Takes a session from a caller that already holds one, then starts the catalogue chain;
    // false (and nothing changed) when a value fails the session checks.
    bool setSessionID(const QString &cookie, const QString &host);
    // Reads and deletes the bootstrap file, keeps its session, takes the job's lock file on
    // this computer (or ends start-up when another copy holds it), shows the progress window
    // and starts the catalogue chain.
    void loadFile(const QString &path);
    // The palettes' part types, the fixed extras and the default series, then the job load
    // when start-up holds the job lock; the catalogue chain runs it after the last catalogue.
    void startup();

    // Takes (true) or releases (false) the job lock on the server; true when it was granted.
    // Waits in place; false at once, without a request, while another lock request waits.
    bool updateLock(bool lock, const QString &jid);
    bool updateLock();
    // Uploads the job and verifies it by downloading it again; true when they agree.
    bool saveJob();
    // The start-up load: the crash-recovery file when the user wants it, else the download.
    void loadJob(bool startup);
    // Import: asks for a job file, then importJob.
    void loadJob();
    // Reads a local job file in place of the job; the job reference stays.
    void importJob(const QString &path);
    // Saves as the mode says, then releases the lock.
    void closeApp(CloseMode mode);
    void closeApp() { closeApp(CloseMode::AskToSave); }
    // What the 150-second timer does: renew the lock, rewrite the crash-recovery file.
    void tick();

Q_SIGNALS:
    void refreshComponents();
    void SeriesName(const QString &series);

protected:
    void timerEvent(QTimerEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // The first show fits the window into its screen.
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    void on_actionPrint_triggered();
    void on_actionMultiSelected_triggered() {}
    void setScale(int value);
    void loadDatabase();
    // The catalogue chain's steps, which the session runs.
    void readCatalogs(bool error) { m_session->readCatalogs(error); }
    void readSQL(int id, bool error) { m_session->readSQL(id, error); }
    // False when the cached copy is empty or damaged: then nothing of it has run.
    bool readTempSqlFile() { return m_session->readTempSqlFile(); }
    void nextCat(bool error) { m_session->nextCat(error); }
    void ignoreSslErrors(const QList<QSslError> &errors) { m_session->ignoreSslErrors(errors); }
    void currentTabChanged(Window *window);

public:
    CalcParts *partsWizard() const { return m_tools->partsWizard(); }
    InventoryAdmin *inventoryWindow() const { return m_tools->inventoryWindow(); }

private:
    // Shows the result's boxes (over `parent`) and says whether the step did what was asked.
    static bool showResult(const JobSession::Result &result, QWidget *parent = nullptr);
    void catalogueChainStopped(const JobSession::Result &result, bool endProgram);
    void acceptClose(QCloseEvent *event);
    void sessionIdle();

    QAction *action(const QString &name) const;
    bool jobBusy() const { return m_session->jobBusy(); }

    QList<ListWidget *> catalogPalettes() const;
    void setUpPalettes();

    void loadAtStartup();
    // How a read of a job file into the tabs ended: whole, not a job file (after its box), or
    // stopped by a close.
    enum class JobRead { Whole, NotAJob, Stopped };
    JobRead readJobInto(const QByteArray &text, bool refreshPalettes);
    void showSaveNotice(const QString &text);
    // No larger than the available area of its screen, and within it.
    void fitIntoScreen();
    // The panes of the detail in every window take its label from the job again.
    void relabelPanes(const QString &detail);

    std::unique_ptr<Ui::FramorClass> m_ui;
    JobSession *m_session = nullptr;
    std::unique_ptr<FrameControls> m_frame;
    QPointer<Window> m_currentWindow;
    QString m_currentSeries;
    std::unique_ptr<StartupProgress> m_startup;
    std::optional<int> m_pendingExitCode;

    bool m_closeDeferred = false;
    QPointer<QMessageBox> m_saveNotice;
    std::unique_ptr<WindowCommands> m_commands;
    QList<QMetaObject::Connection> m_windowLinks;
    QMetaObject::Connection m_startupScaleLink;
    std::unique_ptr<MainActions> m_actions;
    std::unique_ptr<ToolWindows> m_tools;
    bool m_shown = false;
};
