/*
 * Places one frame member at an entered distance from another, along the one axis the red item can
 * move on. The setters supply the two items, the window and its unit; moveItem reads the side
 * buttons and the measure widget when it runs. Quick picks work by checking those same side
 * buttons, so both ways of choosing end in one calculation. The handlers connected here close the
 * dialog or adjust other widgets, and none of them moves an item.
 */
#include "scene/AdvancedDistance.h"

#include "scene/FrameItem.h"
#include "scene/MeasureWidget.h"
#include "scene/Window.h"
#include "ui_AdvancedDistance.h"

namespace {

bool movesAcross(const FrameItem *item)
{
    return item->type() == VMullionType || item->type() == VGridLineType;
}

bool movesDown(const FrameItem *item)
{
    return item->type() == HMullionType || item->type() == HGridLineType;
}

// The smaller edge (0), the centre (1) or the larger edge (2) of an item along one axis.
qreal coordinate(const FrameItem *item, bool across, int which)
{
    switch (which) {
    case 0:
        return across ? item->left() : item->top();
    case 1:
        return across ? item->xCenter() : item->yCenter();
    default:
        return across ? item->right() : item->bottom();
    }
}

} // namespace

AdvancedDistance::AdvancedDistance(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::AdvancedDistanceClass>())
{
    ui->setupUi(this);
    // A checked quick pick chooses the sides itself.
    ui->to_group->setEnabled(false);
    ui->from_group->setEnabled(false);
    // setChecked does not emit clicked, so code that switches the quick pick itself has to enable
    // or disable the two groups as well.
    connect(ui->quickpick_group, &QGroupBox::clicked, this, [this](bool quickPick) {
        ui->to_group->setEnabled(!quickPick);
        ui->from_group->setEnabled(!quickPick);
    });
    connect(ui->centers_btn, &QRadioButton::clicked, this, [this] {
        ui->second_to->setChecked(true);
        ui->second_from->setChecked(true);
    });
    connect(ui->isMetric, &QCheckBox::clicked, ui->measurewidget, &MeasureWidget::setMetric);
    connect(ui->pushButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->OK_btn, &QPushButton::clicked, this, &QDialog::accept);
}

AdvancedDistance::~AdvancedDistance() = default;

void AdvancedDistance::setRed(FrameItem *item)
{
    m_red = item;
    if (!item)
        return;
    // Whatever does not move across is labelled Top and Bottom, even a type that moveItem turns
    // away.
    const bool across = movesAcross(item);
    const QString first = across ? QStringLiteral("Left") : QStringLiteral("Top");
    const QString third = across ? QStringLiteral("Right") : QStringLiteral("Bottom");
    for (QRadioButton *button : {ui->first_to, ui->first_from})
        button->setText(first);
    for (QRadioButton *button : {ui->second_to, ui->second_from})
        button->setText(QStringLiteral("Center"));
    for (QRadioButton *button : {ui->third_to, ui->third_from})
        button->setText(third);
}

void AdvancedDistance::setWindow(Window *window)
{
    m_window = window;
    if (window)
        setMetric(window->isMetric());
}

void AdvancedDistance::setMetric(bool metric)
{
    m_metric = metric;
    ui->isMetric->setChecked(metric);
    // The constructor connects clicked, which setChecked does not emit, so the widget has to be
    // told directly.
    ui->measurewidget->setMetric(metric);
}

void AdvancedDistance::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ui->measurewidget->setFocus();
}

void AdvancedDistance::moveItem()
{
    // Both are QPointers, so an item deleted since it was set reads as null here.
    if (!m_red || !m_blue)
        return;
    const qreal distance = ui->measurewidget->value();
    // The red item alone decides the axis; the blue one is read along it whatever its type.
    const bool across = movesAcross(m_red);
    if (!across && !movesDown(m_red))
        return;
    if (ui->quickpick_group->isChecked()) {
        // Example: blue spans 0 to 50 and red 100 to 150, so blue is first (25 < 125). Frame size
        // measures from 0 to red's right edge, and a distance of 200 moves that edge from 150 to
        // 200. Daylight opening measures from 50 to red's left edge, and a distance of 80 moves
        // that edge from 100 to 130.
        const bool blueFirst = coordinate(m_blue, across, 1) < coordinate(m_red, across, 1);
        if (ui->frame_btn->isChecked()) { // outer edge to outer edge
            (blueFirst ? ui->first_from : ui->third_from)->setChecked(true);
            (blueFirst ? ui->third_to : ui->first_to)->setChecked(true);
        } else if (ui->dlo_btn->isChecked()) { // inner edge to inner edge
            (blueFirst ? ui->third_from : ui->first_from)->setChecked(true);
            (blueFirst ? ui->first_to : ui->third_to)->setChecked(true);
        } else if (ui->centers_btn->isChecked()) {
            // Set again here because an earlier move with another quick pick may have left other
            // sides checked.
            ui->second_to->setChecked(true);
            ui->second_from->setChecked(true);
        }
    }
    const auto choice = [](QRadioButton *first, QRadioButton *second) {
        return first->isChecked() ? 0 : second->isChecked() ? 1 : 2;
    };
    const int to = choice(ui->first_to, ui->second_to);
    const int from = choice(ui->first_from, ui->second_from);
    const qreal reference = coordinate(m_blue, across, from);
    const qreal current = coordinate(m_red, across, to);
    // The red item stays on the side of the reference where it was.
    const qreal target = current >= reference ? reference + distance : reference - distance;
    // The setter must match the edge that coordinate read for `to`, or the distance would hold for
    // another edge.
    switch (to) {
    case 0:
        across ? m_red->setL(target) : m_red->setT(target);
        break;
    case 1:
        across ? m_red->setXC(target) : m_red->setYC(target);
        break;
    default:
        across ? m_red->setR(target) : m_red->setB(target);
        break;
    }
}
