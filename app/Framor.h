#pragma once

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <optional>

class CalcParts;
class ListWidget;
class QLabel;
class QProgressBar;
class QSlider;
class QSpinBox;
class Window;
class WindowSet;

namespace Ui {
class FramorClass;
}

// The main window: the window tabs, the component palettes, the series label, the frame-count
// box and the zoom slider, which act on the current window. It also runs the start-up from
// the bootstrap file.
class Framor : public QMainWindow
{
    Q_OBJECT
    Q_PROPERTY(QString JobID READ jobID WRITE setJobID)

public:
    explicit Framor(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~Framor() override;

    QString jobID() const { return m_jobID; }
    QString versionText() const { return m_versionText; }
    QString currentSeries() const { return m_currentSeries; }
    Window *currentWindow() const;
    // The window of every tab, in tab order.
    QList<Window *> windowList() const;

    WindowSet *windowSet() const;
    ListWidget *palette(const QString &name) const;
    QLabel *seriesLabel() const { return m_seriesLabel; }
    QSpinBox *frameCountBox() const { return m_frameCountBox; }
    QSlider *scaleSlider() const { return m_scaleSlider; }
    // The start-up progress window, or null when start-up never got that far.
    QProgressBar *progressBar() const;

    // Ends the program with `code`. Before the event loop runs, the code is kept for the
    // program entry, which then returns it without showing the window; inside the loop, the
    // loop ends with it.
    void exitProgram(int code);
    std::optional<int> pendingExitCode() const { return m_pendingExitCode; }

public Q_SLOTS:
    void loadWindows();
    // Opens a new "Optimization / Reports" wizard over the job's windows, replacing the last.
    void partsReport();
    void setCurrentSeriesName(const QString &series);
    void connectWindow(Window *window);
    void disconnectSignals();
    void setJobID(const QString &id) { m_jobID = id; }
    // Takes a session from a caller that already holds one, then starts the catalogue chain;
    // false (and nothing changed) when a value fails the session checks.
    bool setSessionID(const QString &cookie, const QString &host);
    // Reads and deletes the bootstrap file, keeps its session, shows the progress window and
    // starts the catalogue chain.
    void loadFile(const QString &path);
    // The palettes' part types, the fixed extras and the default series; the catalogue chain
    // runs it after the last catalogue.
    void startup();

Q_SIGNALS:
    void refreshComponents();
    void SeriesName(const QString &series);

private Q_SLOTS:
    void on_actionPrint_triggered();
    void on_actionMultiSelected_triggered() {}
    void setScale(int value);
    void loadDatabase();
    void currentTabChanged(Window *window);

public:
    CalcParts *partsWizard() const;

private:
    void showProgressWindow();
    QList<ListWidget *> catalogPalettes() const;

    std::unique_ptr<Ui::FramorClass> m_ui;
    QLabel *m_seriesLabel = nullptr;
    QSpinBox *m_frameCountBox = nullptr;
    QSlider *m_scaleSlider = nullptr;
    QPointer<Window> m_currentWindow;
    QString m_currentSeries;
    QString m_versionText;
    QString m_jobID;
    QPointer<QProgressBar> m_progressBar;
    std::optional<int> m_pendingExitCode;
    QPointer<CalcParts> m_partsWizard;
};
