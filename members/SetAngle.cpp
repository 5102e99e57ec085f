/*
 * Turns either an angle in degrees or a rise and run into a slope in radians. Two checkable group
 * boxes pick the input, and a click on one flips the other so that one of them stays on. angle()
 * looks at which box is on, then reads its fields in the same fixed locale that the validator
 * uses.
 */
#include "members/SetAngle.h"

#include "ui_SetAngle.h"

#include <QDoubleValidator>

#include <cmath>

namespace {

constexpr double pi = 3.1415926535898;

// Fields take and read a point whatever the user's locale, as every length field does.
QLocale fieldLocale()
{
    QLocale locale = QLocale::c();
    // A comma is refused rather than skipped: 1,000 fails to convert, so readField gives 0 and not
    // 1000.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

double readField(const QLineEdit *field)
{
    bool ok = false;
    const double number = fieldLocale().toDouble(field->text(), &ok);
    return ok ? number : 0.0;
}

} // namespace

SetAngle::SetAngle(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::SetAngleClass>())
{
    ui->setupUi(this);

    auto *validator = new QDoubleValidator(-90.0, 90.0, 5, this);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(fieldLocale());
    ui->angle->setValidator(validator);
    ui->rise->setValidator(validator);
    ui->run->setValidator(validator);

    // clicked comes from the user and not from setChecked, so the two slots cannot set each other
    // off.
    connect(ui->groupBox, &QGroupBox::clicked, this, &SetAngle::bg2);
    connect(ui->groupBox_2, &QGroupBox::clicked, this, &SetAngle::bg);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ui->groupBox->setChecked(true);
    ui->groupBox_2->setChecked(false);
}

SetAngle::~SetAngle() = default;

qreal SetAngle::angle() const
{
    if (ui->groupBox->isChecked())
        return readField(ui->angle) * pi / 180.0;

    const double rise = readField(ui->rise);
    const double run = readField(ui->run);
    if (run == 0.0) // straight up or down, as 90 or -90 degrees; no rise either: no slope
        return rise == 0.0 ? 0.0 : std::copysign(pi / 2, rise);
    // The result lies between -pi/2 and pi/2, and two negatives cancel: rise -3 over run -3 gives
    // pi/4, the same as 3 over 3.
    return std::atan(rise / run);
}

void SetAngle::bg2(bool on)
{
    ui->groupBox_2->setChecked(!on);
}

void SetAngle::bg(bool on)
{
    ui->groupBox->setChecked(!on);
}
