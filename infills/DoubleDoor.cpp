#include "infills/DoubleDoor.h"

#include "ui_DoubleDoor.h"

#include "core/NumberFormat.h"
#include "infills/Door.h"
#include "scene/LengthText.h"
#include "scene/Window.h"

#include <cmath>

namespace {

constexpr double thirtySecond = 0.03125 * 25.4;

} // namespace

DoubleDoor::DoubleDoor(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DoubleDoorClass)
{
    ui->setupUi(this);
    ui->horizontalSlider->setOrientation(Qt::Horizontal);
    ui->horizontalSlider->setPageStep(1);
    connect(ui->cancel_btn, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->ok_btn, &QPushButton::clicked, this, &DoubleDoor::okClicked);
    connect(ui->horizontalSlider, &QSlider::valueChanged, this, &DoubleDoor::sliderValueChanged);
}

DoubleDoor::~DoubleDoor()
{
    delete ui;
}

void DoubleDoor::setDoor(Door *door)
{
    m_door = door;
    if (!door)
        return;
    m_metric = door->window() && door->window()->isMetric();
    const double scale = m_metric ? 1.0 : 32 / 25.4;
    m_fullWidth = door->width() * scale;
    // A leaf of whole steps reaches its last one (the scale may leave it a hair below).
    ui->horizontalSlider->setMaximum(int(std::floor(m_fullWidth + 1e-6)));
    // A stored leaf is a whole number of steps that the scale can leave a hair below it: the
    // nearest step, or an untouched OK would shrink the leaf by one.
    const int start = door->doubleDoorSize() == 0
                          ? int(m_fullWidth / 2)
                          : int(std::lround(door->doubleDoorSize() * scale));
    ui->horizontalSlider->setValue(start);
    // A start at the old value sends no change; the fields must show it all the same.
    sliderValueChanged(ui->horizontalSlider->value());
}

double DoubleDoor::leftWidth() const
{
    const int value = ui->horizontalSlider->value();
    return m_metric ? value : value * thirtySecond;
}

void DoubleDoor::sliderValueChanged(int value)
{
    if (value == 0) {
        ui->leftdoor->clear();
        ui->rightdoor->clear();
        return;
    }
    if (m_metric) {
        ui->leftdoor->setText(formatFixed(value, 1));
        ui->rightdoor->setText(formatFixed(std::trunc(m_fullWidth - value), 1));
    } else {
        ui->leftdoor->setText(mmToImperialText(value * thirtySecond, 32));
        ui->rightdoor->setText(mmToImperialText((m_fullWidth - value) * thirtySecond, 32));
    }
}

void DoubleDoor::okClicked()
{
    const int value = ui->horizontalSlider->value();
    if (m_door) {
        const QString text = m_metric ? QString::number(value) : formatGeneral(leftWidth());
        m_door->setParameter(QStringLiteral("DoubleDoorSize"), text);
    }
    accept();
}
