/*
 * Collects a length and the end that should move, and lets the caller fit the form to the task.
 * The unit box drives the entry through a signal, while lengths go in and out in millimetres.
 * Answers are read straight from the widgets, so relabelling or hiding a part does not change how
 * they are worked out.
 */
#include "members/SizeIt.h"

#include "scene/MeasureWidget.h"
#include "ui_SizeIt.h"

#include <QButtonGroup>

SizeIt::SizeIt(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::SizeItClass>())
{
    ui->setupUi(this);
    ui->Metric->setChecked(false);

    // Each pair gets its own group, so choosing an end does not clear the choice between dlo and
    // frame.
    auto *measureFrom = new QButtonGroup(this);
    measureFrom->setExclusive(true);
    measureFrom->addButton(ui->dlo);
    measureFrom->addButton(ui->frame);
    auto *change = new QButtonGroup(this);
    change->setExclusive(true);
    change->addButton(ui->upper);
    change->addButton(ui->Lower);

    connect(ui->Metric, &QCheckBox::toggled, ui->measurement, &MeasureWidget::setMetric);
    connect(ui->pushButton11, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->pushButton, &QPushButton::clicked, this, &QDialog::reject);
}

SizeIt::~SizeIt() = default;

qreal SizeIt::value() const
{
    return ui->measurement->value();
}

bool SizeIt::changesUpperEnd() const
{
    return ui->upper->isChecked();
}

bool SizeIt::changesLowerEnd() const
{
    return ui->Lower->isChecked();
}

void SizeIt::setEndChoiceEnabled(bool enabled)
{
    ui->anchorpoint->setEnabled(enabled);
}

// Hides QWidget::setFocus(), which is not virtual: a call through a QWidget pointer focuses the
// dialog and not the entry.
void SizeIt::setFocus()
{
    ui->measurement->setFocus();
}

void SizeIt::setMetric(bool metric)
{
    ui->Metric->setChecked(metric);
    // Also when the box already showed it: the entry may have been switched on its own.
    ui->measurement->setMetric(metric);
}

void SizeIt::setOriginalSize(qreal mm)
{
    ui->measurement->setValue(mm);
}

void SizeIt::setHLabels()
{
    // Only the wording changes: the right end still answers to changesUpperEnd and the left to
    // changesLowerEnd.
    ui->upper->setText(tr("Right"));
    ui->Lower->setText(tr("Left"));
}

void SizeIt::setSizing()
{
    ui->typemeasure->setEnabled(false);
    ui->typemeasure->hide();
}

void SizeIt::setMoving()
{
    ui->anchorpoint->setEnabled(false);
    // A later setEndChoiceEnabled(true) would enable this again but not show it.
    ui->anchorpoint->hide();
}
