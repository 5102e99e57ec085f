/*
 * Sets up a dialog that reads the checked base location and the two offsets when Apply is clicked,
 * and then closes as accepted.
 */
#include "members/AddGridPoint.h"

#include "ui_AddGridPoint.h"

AddGridPoint::AddGridPoint(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::AddGridPointClass>())
{
    ui->setupUi(this);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->applyBtn, &QPushButton::clicked, this, &QDialog::accept);
}

AddGridPoint::~AddGridPoint() = default;

// Runs before accept(), because setupUi has already connected it by name by the time the
// constructor connects accept().
void AddGridPoint::on_applyBtn_clicked()
{
    const QRadioButton *const locations[] = {ui->tlBtn, ui->tcBtn, ui->trBtn, ui->clBtn, ui->ccBtn,
                                             ui->crBtn, ui->blBtn, ui->bcBtn, ui->brBtn};
    // Stays -1 when no button is checked.
    int location = -1;
    for (int i = 0; i < 9 && location < 0; ++i) {
        if (locations[i]->isChecked())
            location = i;
    }
    const qreal xOffset = ui->xOffset->value();
    const qreal yOffset = ui->yOffset->value();
    // Nothing is handed on: the caller does not use the answer.
    Q_UNUSED(location)
    Q_UNUSED(xOffset)
    Q_UNUSED(yOffset)
}
