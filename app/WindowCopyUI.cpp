/*
 * Asks for a name and lets OK close the dialog only if the check set by the caller, when there is
 * one, takes that name.
 */
#include "app/WindowCopyUI.h"

#include "ui_WindowCopyUI.h"

WindowCopyUI::WindowCopyUI(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::WindowCopyUIClass>())
{
    ui->setupUi(this);
    // accept() is virtual, so the click reaches the override and its name check.
    connect(ui->pushButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->pushButton_2, &QPushButton::clicked, this, &QDialog::reject);
}

WindowCopyUI::~WindowCopyUI() = default;

QString WindowCopyUI::windowName() const
{
    return ui->lineEdit->text();
}

void WindowCopyUI::setNameCheck(std::function<bool(const QString &)> check)
{
    m_nameCheck = std::move(check);
}

void WindowCopyUI::accept()
{
    if (m_nameCheck && !m_nameCheck(windowName())) {
        ui->lineEdit->setFocus();
        ui->lineEdit->selectAll();
        return;
    }
    QDialog::accept();
}
