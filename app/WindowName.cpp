/*
 * Collects a name, series, four options and notes, either for a new window or for one already
 * made. The constructor fills the series list from the material database. For a new window the
 * caller reads the fields after OK and calls applyOptions(); for an existing one, editWindow()
 * loads the window first, which locks name and series, and writes back only on OK.
 */
#include "app/WindowName.h"

#include "core/Dialogs.h"
#include "core/Messages.h"
#include "scene/Material.h"
#include "scene/Window.h"

#include "ui_WindowName.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSqlQuery>

#include <algorithm>

WindowName::WindowName(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::WindowNameClass>())
{
    ui->setupUi(this);
    // The validator below lets through up to 100 characters, so this limit is the one that holds
    // for typing.
    ui->windowname->setMaxLength(9);
    // Quotes and percent signs would break the statements and file names the id ends up in.
    ui->windowname->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[^\"'%]{0,100}")), ui->windowname));

    connect(ui->buttonOk, &QPushButton::clicked, this, &WindowName::accept);
    connect(ui->buttonCancel, &QPushButton::clicked, this, &QDialog::reject);

    QSqlQuery q(materialDatabase());
    if (!q.exec(
            QStringLiteral("select distinct series from assemblyconnections order by series;"))) {
        Messages::warning(this, QStringLiteral("Database Error:"),
                          QStringLiteral("Cannot load series"));
        // The dialog stays usable, with the series list as the form set it up.
        return;
    }
    ui->seriesNames->clear();
    // Each row goes in at the top, so the ascending query ends up descending: A, B, C is listed as
    // C, B, A.
    while (q.next())
        ui->seriesNames->insertItem(0, q.value(0).toString());
}

WindowName::~WindowName() = default;

QString WindowName::windowName() const
{
    return ui->windowname->text();
}

QString WindowName::seriesName() const
{
    return ui->seriesNames->currentText();
}

void WindowName::applyOptions(Window *window) const
{
    window->setRain(ui->rainCaulk->isChecked());
    window->setInner(ui->innerCaulk->isChecked());
    window->setVapour(ui->vapourSeal->isChecked());
    window->setPvcFiller(ui->pvcFiller->isChecked());
    window->setNotes(ui->notes->toPlainText());
}

void WindowName::accept()
{
    // Catches only an empty name; whether a tab already has it is checked by
    // WindowCommands::newWindow() once the dialog has closed.
    if (ui->windowname->text().isEmpty()) {
        Messages::warning(this, QStringLiteral("Error"), QStringLiteral("Please Enter a name"));
        return;
    }
    QDialog::accept();
}

void WindowName::loadWindow(Window *window)
{
    // Stored even when null, which makes a later updateWindow() do nothing.
    m_window = window;
    if (!window)
        return;
    ui->windowname->setEnabled(false);
    // The limit is for names typed here; a job from elsewhere may hold longer ones, shown whole.
    ui->windowname->setMaxLength(
        std::max(ui->windowname->maxLength(), int(window->windowID().size())));
    // Must follow the raised limit, since a line edit cuts text to its maximum length: a
    // 12-character id would lose 3.
    ui->windowname->setText(window->windowID());
    ui->seriesNames->setEnabled(false);
    // A series missing from the list gives -1, which leaves no row selected.
    ui->seriesNames->setCurrentIndex(ui->seriesNames->findText(window->series()));
    // Plain: notes that look like markup must come back from OK exactly as they were.
    ui->notes->setPlainText(window->notes());
    ui->rainCaulk->setChecked(window->rain());
    ui->innerCaulk->setChecked(window->inner());
    ui->vapourSeal->setChecked(window->vapour());
    ui->pvcFiller->setChecked(window->pvcFiller());
}

void WindowName::updateWindow()
{
    // Also null when the window was deleted while the dialog was open.
    if (m_window)
        applyOptions(m_window);
}

void WindowName::editWindow(Window *window)
{
    WindowName dialog(nullptr);
    dialog.loadWindow(window);
    // Edits live only in the dialog's fields until here, so Cancel leaves the window as it was.
    if (Dialogs::exec(&dialog) == QDialog::Accepted)
        dialog.updateWindow();
}
