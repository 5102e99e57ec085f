#include "scene/MeasureWidget.h"

#include "core/NumberFormat.h"
#include "scene/LengthText.h"
#include "ui_MeasureWidget.h"

#include <QDoubleValidator>
#include <QIntValidator>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace {

constexpr double mmPerInch = 25.4;
constexpr double mmPerFoot = 304.8;
// The validators' tops: the inch (or millimetre) field and the feet field.
constexpr double inchesTop = 99999.0;
constexpr int feetTop = 1000;

// Fields are written and read in the C locale whatever the user's: a comma is refused rather
// than read as a group separator or a decimal point.
QLocale fieldLocale()
{
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

// A field that does not read as a number counts 0. The validators let a number above their
// top stand while it is typed (the user may be mid-way); reading takes the top and shows it.
double readField(QLineEdit *field, double top, bool whole)
{
    const QLocale locale = fieldLocale();
    bool ok = false;
    const double number =
        whole ? locale.toInt(field->text(), &ok) : locale.toDouble(field->text(), &ok);
    if (!ok)
        return 0.0;
    if (number > top) {
        field->setText(formatFixed(top, 0));
        return top;
    }
    return number;
}

} // namespace

MeasureWidget::MeasureWidget(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::MeasureWidgetClass>())
{
    ui->setupUi(this);
    setMetric(false);
    setFeet(false);
    m_value = 0.0;

    auto *inches = new QDoubleValidator(0.0, inchesTop, 5, ui->measurement);
    inches->setNotation(QDoubleValidator::StandardNotation);
    inches->setLocale(fieldLocale());
    ui->measurement->setValidator(inches);
    auto *feet = new QIntValidator(0, feetTop, ui->feet);
    feet->setLocale(fieldLocale());
    ui->feet->setValidator(feet);

    // textEdited, not textChanged: filling the fields from the value must not touch them.
    for (QLineEdit *field : {ui->measurement, ui->feet}) {
        connect(field, &QLineEdit::textEdited, this, [this](const QString &text) {
            m_userEdited = true;
            resetIndex(text);
        });
        connect(field, &QLineEdit::editingFinished, this, &MeasureWidget::readIfEdited);
    }
    connect(ui->fraction, &QComboBox::activated, this, qOverload<>(&MeasureWidget::setValue));

    recalculateValue();
}

MeasureWidget::~MeasureWidget()
{
    // A focused field losing its focus as the children go would finish its edit into a
    // half-destroyed widget.
    for (QLineEdit *field : {ui->measurement, ui->feet})
        disconnect(field, nullptr, this, nullptr);
}

void MeasureWidget::setMetric(bool metric)
{
    if (metric) {
        ui->fraction->hide();
        ui->feet->hide();
        ui->ft_lbl->hide();
        ui->label->setText(tr("Millimetres:"));
        m_metric = true;
    } else {
        ui->label->setText(tr("Inches:"));
        m_metric = false;
        ui->feet->setVisible(m_feet);
        ui->ft_lbl->setVisible(m_feet);
        ui->fraction->show();
    }
    recalculateValue();
}

void MeasureWidget::setValue(qreal mm)
{
    m_value = mm;
    recalculateValue();
}

void MeasureWidget::setFeet(bool feet)
{
    m_feet = feet;
    // In metric mode the feet field appears when the widget goes back to imperial.
    if (m_metric)
        return;
    ui->fraction->show();
    ui->label->setText(tr("Inches:"));
    ui->feet->setVisible(feet);
    ui->ft_lbl->setVisible(feet);
    recalculateValue();
}

void MeasureWidget::recalculateValue()
{
    m_userEdited = false;
    if (m_metric) {
        ui->measurement->setText(formatFixed(m_value, 5));
        fitWidest(ui->measurement, formatFixed(inchesTop + 0.99999, 5));
        return;
    }

    // The entry has no minus sign: a negative length shows its magnitude.
    double rest = std::fabs(m_value);
    int inches = 0;
    int thirtySeconds = 0;
    if (m_feet) {
        // Just below a foot, so that exact multiples of a foot are not shown as a foot less.
        const double foot = std::nextafter(mmPerFoot, 0.0);
        double feet = std::trunc(rest / foot);
        rest -= feet * foot;
        mmToInches32(rest, inches, thirtySeconds);
        if (inches >= 12) {
            feet += 1.0;
            inches -= 12;
        }
        ui->feet->setText(formatFixed(feet, 0));
    } else {
        mmToInches32(rest, inches, thirtySeconds);
    }
    ui->measurement->setText(QString::number(inches));
    ui->fraction->setCurrentIndex(thirtySeconds);
    fitWidest(ui->measurement, formatFixed(inchesTop, 0));
    fitWidest(ui->feet, QString::number(feetTop));
}

void MeasureWidget::fitWidest(QLineEdit *field, const QString &widest)
{
    // A field narrower than its figure scrolls the first digits out of sight, and 7315.2 then
    // reads as 315.2: it is kept as wide as the widest figure it takes, or the one it shows.
    const QFontMetrics metrics = field->fontMetrics();
    const int text =
        std::max(metrics.horizontalAdvance(widest), metrics.horizontalAdvance(field->text()));
    const QMargins margins = field->textMargins();
    // QLineEdit's own margin each side, and the cursor.
    const int inner = text + margins.left() + margins.right() + 2 * 2 + 1;
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->hasFrame() ? 1 : 0;
    const QSize outer = field->style()->sizeFromContents(QStyle::CT_LineEdit, &option,
                                                         QSize(inner, metrics.height()), field);
    field->setMinimumWidth(outer.width());
}

void MeasureWidget::setFocus()
{
    QLineEdit *field = ui->feet->isVisibleTo(this) ? ui->feet : ui->measurement;
    field->setFocus();
    field->selectAll();
}

void MeasureWidget::leaveEvent(QEvent *event)
{
    readIfEdited();
    QWidget::leaveEvent(event);
}

void MeasureWidget::setValue()
{
    const double number = readField(ui->measurement, inchesTop, false);
    if (m_metric) {
        m_value = number;
    } else {
        const double feet = m_feet ? readField(ui->feet, feetTop, true) : 0.0;
        m_value = feet * mmPerFoot + number * mmPerInch +
                  ui->fraction->currentIndex() * mmPerInch * 0.03125;
    }
    m_userEdited = false;
}

void MeasureWidget::resetIndex(const QString &)
{
    ui->fraction->setCurrentIndex(0);
}

void MeasureWidget::readIfEdited()
{
    if (m_userEdited)
        setValue();
}
