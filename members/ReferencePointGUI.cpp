/*
 * Lets the user pick one of nine named points and an x and y offset, which the getters read
 * straight from the widgets, so they give the same answer after a cancel and need the dialog to
 * still exist.
 */
#include "members/ReferencePointGUI.h"

#include "scene/MeasureWidget.h"
#include "ui_ReferencePointGUI.h"

#include <QStringListModel>

ReferencePointGUI::ReferencePointGUI(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ReferencePointGUIClass>())
{
    ui->setupUi(this);
    // Parented to the dialog because setModel does not take ownership of the model.
    auto *points = new QStringListModel(
        {QStringLiteral("Top Left"), QStringLiteral("Top Center"), QStringLiteral("Top Right"),
         QStringLiteral("Center Left"), QStringLiteral("Center"), QStringLiteral("Center Right"),
         QStringLiteral("Bottom Left"), QStringLiteral("Bottom Center"),
         QStringLiteral("Bottom Right")},
        this);
    ui->refPoint->setModel(points);
    ui->refPoint->setCurrentIndex(0);
    ui->xOffset->setMetric(false);
    ui->yOffset->setMetric(false);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ReferencePointGUI::~ReferencePointGUI() = default;

QString ReferencePointGUI::referencePoint() const
{
    // The answer is the list text itself, untranslated, so rewording an entry changes what callers
    // get.
    return ui->refPoint->currentText();
}

qreal ReferencePointGUI::xOffset() const
{
    return ui->xOffset->value();
}

qreal ReferencePointGUI::yOffset() const
{
    return ui->yOffset->value();
}
