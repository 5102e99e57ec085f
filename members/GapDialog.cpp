/*
 * Offers gaps by the eighth of an inch and converts between the chosen entry and millimetres.
 */
#include "members/GapDialog.h"

#include "ui_GapDialog.h"

namespace {

constexpr int lastEighth = 8;

} // namespace

GapDialog::GapDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::GapDialogClass>())
{
    ui->setupUi(this);
    ui->gapItem->clear();
    // An entry's index is its count of eighths, so the order must stay.
    ui->gapItem->addItems({QStringLiteral("0"), QStringLiteral("1/8"), QStringLiteral("1/4"),
                           QStringLiteral("3/8"), QStringLiteral("1/2"), QStringLiteral("5/8"),
                           QStringLiteral("3/4"), QStringLiteral("7/8"), QStringLiteral("1")});
    connect(ui->okbut, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->canbut, &QPushButton::clicked, this, &QDialog::reject);
}

GapDialog::~GapDialog() = default;

qreal GapDialog::value() const
{
    // Index 3 gives 3 * 0.125 * 25.4 = 9.525 mm.
    return ui->gapItem->currentIndex() * 0.125 * 25.4;
}

void GapDialog::setGap(qreal mm)
{
    ui->gapItem->setCurrentIndex(indexForGap(mm));
}

// 9.525 mm gives 3; 30 mm rounds to 9 and is held at 8.
int GapDialog::indexForGap(qreal mm)
{
    // Rounded, not cut: an eighth times 25.4 can land just below itself (9.524999999999999).
    return qBound(0, qRound(mm / 3.175), lastEighth);
}
