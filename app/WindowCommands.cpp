/*
 * Runs the dialogs behind the window and job commands and carries their results into the tabs and
 * the current job. Making and copying a window follow one path: the name is checked against the
 * open tabs, the tab is added, then the current job's name and id are put on the new window.
 * Copying and viewing the job check again, once the dialog has closed, that what they began with
 * is still there.
 */
#include "app/WindowCommands.h"

#include "app/JobInfo.h"
#include "app/WindowCopyUI.h"
#include "app/WindowName.h"
#include "app/WindowSet.h"
#include "service/Job.h"
#include "core/Dialogs.h"
#include "core/Messages.h"
#include "scene/Window.h"

WindowCommands::WindowCommands(QWidget *parent, WindowSet *tabs)
    : m_parent(parent)
    , m_tabs(tabs)
{
}

WindowCommands::~WindowCommands() = default;

bool WindowCommands::nameFree(const QString &name) const
{
    bool taken = name.isEmpty();
    // Compares with the name behind each tab title, so "A&B" matches a tab titled "A&&B"; an empty
    // name skips the loop and gets the same warning.
    for (int i = 0; !taken && i < m_tabs->count(); ++i)
        taken = m_tabs->windowName(i) == name;
    if (taken)
        Messages::warning(nullptr, QStringLiteral("Cannot duplicate Frame Names"),
                          QStringLiteral("Please Pick a different Name"));
    return !taken;
}

void WindowCommands::takeJob(Window *window)
{
    if (const Job *job = currentJob()) {
        window->setJobName(job->jobname);
        window->setJobID(job->jobId);
    }
}

Window *WindowCommands::newWindow(QString *series)
{
    // The dialog outlives the call, so the last one goes here. The pointer turns null if the
    // parent deletes the dialog while it is open.
    delete m_nameDialog;
    m_nameDialog = new WindowName(m_parent);
    if (Dialogs::exec(m_nameDialog) != QDialog::Accepted || !m_nameDialog)
        return nullptr;
    const QString name = m_nameDialog->windowName();
    if (!nameFree(name))
        return nullptr;
    *series = m_nameDialog->seriesName();
    Window *window = m_tabs->addWindowTab(name, *series);
    takeJob(window);
    m_nameDialog->applyOptions(window);
    return window;
}

Window *WindowCommands::copyWindow(Window *window)
{
    // Turns null if the window is deleted while the dialog is open.
    const QPointer<Window> source = window;
    if (!source)
        return nullptr;
    source->pushUndo(true);
    // Taken before the dialog opens, so the copy shows the window as it was then.
    const QString xml = source->toXml();

    WindowCopyUI dialog;
    // Asked while the dialog is open, so that the user changes the name rather than start again.
    dialog.setNameCheck([this](const QString &name) { return nameFree(name); });
    if (Dialogs::exec(&dialog) != QDialog::Accepted || !source)
        return nullptr;
    const QString name = dialog.windowName();
    if (!nameFree(name))
        return nullptr;
    Window *copy = m_tabs->addCopyTab(source, xml, name);
    takeJob(copy);
    return copy;
}

void WindowCommands::deleteWindow()
{
    if (!m_tabs->currentView())
        return;
    const QMessageBox::StandardButton answer = Messages::warning(
        m_parent, QStringLiteral("Confirm Delete?"),
        QStringLiteral("Are you sure you want to delete this window from the job?"),
        QMessageBox::No | QMessageBox::Yes, QMessageBox::No);
    // Removes whichever tab is current at the time of the answer.
    if (answer == QMessageBox::Yes)
        m_tabs->removeWindow();
}

void WindowCommands::viewJob(const QStringList &catalogueNames)
{
    Job *job = currentJob();
    if (!job) {
        Messages::warning(nullptr, QStringLiteral("No Job"),
                          QStringLiteral("You must create or load a job first"));
        return;
    }
    JobInfo dialog(catalogueNames);
    dialog.setJob(job);
    // Compares the pointers without following the old one, so a job replaced during the dialog is
    // not read afterwards.
    if (Dialogs::exec(&dialog) != QDialog::Accepted || currentJob() != job)
        return;
    // The title block prints the window's own copy of the job name.
    for (Window *window : m_tabs->windows())
        window->setJobName(job->jobname);
}

// Unlike viewJob(), ignores the answer and leaves the windows' job names alone.
void WindowCommands::editJob(Job *job, const QStringList &catalogueNames)
{
    JobInfo dialog(catalogueNames);
    dialog.setJob(job);
    Dialogs::exec(&dialog);
}
