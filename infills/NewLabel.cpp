/*
 * Prompts for a line of text: ask() starts from the caller's string and writes the typed text back
 * only when the dialog is accepted.
 */
#include "infills/NewLabel.h"

#include "core/Dialogs.h"
#include "ui_NewLabel.h"

NewLabel::NewLabel(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::NewLabelClass)
{
    ui->setupUi(this);
    // pushButton cancels and pushButton_2 confirms; ask() tells them apart by the result code.
    QObject::connect(ui->pushButton, &QPushButton::clicked, this, &QDialog::reject);
    QObject::connect(ui->pushButton_2, &QPushButton::clicked, this, &QDialog::accept);
}

NewLabel::~NewLabel()
{
    delete ui;
}

QLineEdit *NewLabel::newlabel() const
{
    return ui->newlabel;
}

bool NewLabel::ask(QPoint screenPos, QString *text)
{
    NewLabel dialog;
    dialog.move(screenPos);
    dialog.newlabel()->setText(*text);
    if (Dialogs::exec(&dialog) != QDialog::Accepted)
        return false;
    *text = dialog.newlabel()->text();
    return true;
}
