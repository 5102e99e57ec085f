#include "infills/NewLabel.h"

#include "ui_NewLabel.h"

NewLabel::NewLabel(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::NewLabelClass)
{
    ui->setupUi(this);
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
