/*
 * Turns the choices of a dialog into a width and height in millimetres, with hinge and swing read
 * straight from the checked buttons. The size buttons, typed lengths, fraction boxes and unit box
 * all lead to slots that write the same two stored lengths, so the last slot to run decides them.
 * Button ids carry the meaning: a size id picks the branch in sizeGroupButtonPressed(), while
 * hinge and swing ids are handed out unchanged.
 */
#include "infills/DoorSize.h"

#include "ui_DoorSize.h"

#include <QButtonGroup>
#include <QDoubleValidator>
#include <QLocale>

#include <numeric>

namespace {

constexpr double inch = 25.4;
constexpr double thirtySecond = 0.03125 * inch;

// "", "1/32", "1/16", ... "31/32": index n is n/32 in lowest terms.
QStringList fractionTexts()
{
    // The index doubles as the count of 32nds that customLength() multiplies, so the order here
    // must stay: n = 12 has gcd 4 and gives "3/8" at index 12.
    QStringList texts{QString()};
    for (int n = 1; n < 32; ++n) {
        const int d = std::gcd(n, 32);
        texts << QStringLiteral("%1/%2").arg(n / d).arg(32 / d);
    }
    return texts;
}

} // namespace

DoorSize::DoorSize(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DoorSizeClass)
{
    ui->setupUi(this);
    ui->Metric->setChecked(false);
    ui->heightcbx->addItems(fractionTexts());
    ui->widthcbx->addItems(fractionTexts());

    // Typed lengths are read in the C locale, as every length entry is: "1000,5" under a
    // comma locale would otherwise pass the check and then read as nothing.
    for (QLineEdit *edit : {ui->cheight, ui->cwidth}) {
        auto *validator = new QDoubleValidator(0, 10000, 2, edit);
        validator->setNotation(QDoubleValidator::StandardNotation);
        QLocale locale = QLocale::c();
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
        validator->setLocale(locale);
        edit->setValidator(validator);
    }
    ui->customsizeFrame->setEnabled(false);

    m_sizeGroup = new QButtonGroup(this);
    m_sizeGroup->addButton(ui->singledoor, 1);
    m_sizeGroup->addButton(ui->doubledoor, 2);
    m_sizeGroup->addButton(ui->customdoor, 3);
    m_sizeGroup->addButton(ui->fillin, 4);
    m_hingeGroup = new QButtonGroup(this);
    m_hingeGroup->addButton(ui->leftHinge, 0);
    m_hingeGroup->addButton(ui->rightHinge, 1);
    m_hingeGroup->addButton(ui->DoubleHinge, 2);
    m_swingGroup = new QButtonGroup(this);
    m_swingGroup->addButton(ui->openin, 0);
    m_swingGroup->addButton(ui->openout, 1);

    connect(m_sizeGroup, &QButtonGroup::idPressed, this, &DoorSize::sizeGroupButtonPressed);
    connect(ui->Metric, &QCheckBox::toggled, this, &DoorSize::metricSet);
    // Slots run in the order they were connected: accept() hides the dialog first, so the close()
    // after it finds nothing visible to reject.
    connect(ui->pushButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->pushButton1, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->cheight, &QLineEdit::textChanged, this, &DoorSize::calcHeight);
    connect(ui->cwidth, &QLineEdit::textChanged, this, &DoorSize::calcWidth);
    connect(ui->widthcbx, &QComboBox::currentIndexChanged, this, &DoorSize::calcWidth);
    connect(ui->heightcbx, &QComboBox::currentIndexChanged, this, &DoorSize::calcHeight);
}

DoorSize::~DoorSize()
{
    delete ui;
}

int DoorSize::hinge() const
{
    // -1 while no button of the group is checked.
    return m_hingeGroup->checkedId();
}

int DoorSize::swing() const
{
    return m_swingGroup->checkedId();
}

bool DoorSize::isFillIn() const
{
    return ui->fillin->isChecked();
}

void DoorSize::checkHinge(int id)
{
    if (QAbstractButton *button = m_hingeGroup->button(id))
        button->setChecked(true);
}

void DoorSize::checkSwing(int id)
{
    if (QAbstractButton *button = m_swingGroup->button(id))
        button->setChecked(true);
}

void DoorSize::setMetric(bool metric)
{
    ui->Metric->setChecked(metric);
    // The box signals only a change, so the slot is also called directly for a value the box
    // already had.
    metricSet(metric);
}

// Text that is no number counts as 0. In inches the fraction is added: "36" with index 16 gives
// 914.4 + 12.7 = 927.1 mm; in metric the fraction is ignored.
double DoorSize::customLength(const QString &text, int thirtySeconds) const
{
    bool ok = false;
    double number = QLocale::c().toDouble(text, &ok);
    if (!ok)
        number = 0;
    if (ui->Metric->isChecked())
        return number;
    return number * inch + thirtySeconds * thirtySecond;
}

void DoorSize::calcHeight()
{
    m_doorHeight = customLength(ui->cheight->text(), ui->heightcbx->currentIndex());
}

void DoorSize::calcWidth()
{
    m_doorWidth = customLength(ui->cwidth->text(), ui->widthcbx->currentIndex());
}

void DoorSize::metricSet(bool metric)
{
    for (QComboBox *box : {ui->heightcbx, ui->widthcbx}) {
        if (metric)
            box->setCurrentIndex(0);
        box->setEnabled(!metric);
    }
    calcHeight();
    calcWidth();
}

void DoorSize::sizeGroupButtonPressed(int id)
{
    // The signal comes on the press, before the checked button changes, so the choice is judged by
    // the id. Fill-in (4) leaves the width as it was; isFillIn() tells that case apart.
    ui->customsizeFrame->setEnabled(id == 3);
    if (id == 1)
        m_doorWidth = 914.4;
    else if (id == 2)
        m_doorWidth = 1828.8;
    m_doorHeight = 2133.6;
    if (id == 3) {
        // "Custom Size" takes what its fields show; an empty field keeps the standard size.
        if (!ui->cheight->text().isEmpty())
            calcHeight();
        if (!ui->cwidth->text().isEmpty())
            calcWidth();
    }
}
