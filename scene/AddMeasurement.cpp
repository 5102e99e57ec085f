/*
 * Offers the sides that fit a vertical or a horizontal measurement and makes the one chosen
 * between two items. Picking a type refills both lists and sets the type that the lookup and the
 * creation use. The window and both items must be set before createMeasurement, which does nothing
 * without them. The OK button only accepts the dialog, so the caller has to ask for the
 * measurement itself.
 */
#include "scene/AddMeasurement.h"

#include "scene/Measurement.h"
#include "scene/Window.h"
#include "ui_AddMeasurement.h"

#include <QButtonGroup>

AddMeasurement::AddMeasurement(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::AddMeasurementClass>())
{
    ui->setupUi(this);
    auto *types = new QButtonGroup(this);
    types->addButton(ui->vertbtn, 0);
    types->addButton(ui->hozibtn, 1);
    // idClicked answers a click and not setChecked, so checking a button from code leaves the
    // lists as they are.
    connect(types, &QButtonGroup::idClicked, this, &AddMeasurement::measuretype_clicked);
}

AddMeasurement::~AddMeasurement() = default;

void AddMeasurement::measuretype_clicked(int id)
{
    const bool vertical = id == 0;
    // These words are also arguments: the chosen text goes unchanged to the window's lookup and to
    // bind, so translating them here would change what is asked for.
    const QStringList locations =
        vertical ? QStringList{QStringLiteral("Top"), QStringLiteral("Center"),
                               QStringLiteral("Bottom")}
                 : QStringList{QStringLiteral("Left"), QStringLiteral("Center"),
                               QStringLiteral("Right")};
    for (QComboBox *box : {ui->selecteditem_location, ui->seconditem_location}) {
        box->clear();
        box->addItems(locations);
    }
    // Preselects the gap between the items when red lies above or left of blue: red's Bottom to
    // blue's Top, or red's Right to blue's Left.
    ui->selecteditem_location->setCurrentIndex(ui->selecteditem_location->findText(
        vertical ? QStringLiteral("Bottom") : QStringLiteral("Right")));
    ui->seconditem_location->setCurrentIndex(ui->seconditem_location->findText(
        vertical ? QStringLiteral("Top") : QStringLiteral("Left")));
    ui->defaultLocation->setText(vertical ? QStringLiteral("Right") : QStringLiteral("Bottom"));
    ui->altLocation->setText(vertical ? QStringLiteral("Left") : QStringLiteral("Top"));
    m_measureType = vertical ? QStringLiteral("V") : QStringLiteral("H");
}

void AddMeasurement::on_buttonOk_clicked()
{
    accept();
}

Measurement *AddMeasurement::existingMeasurement() const
{
    // A QPointer turns null when its object is deleted, so a null result can mean a lost item as
    // well as no match.
    if (!m_window || !m_red || !m_blue)
        return nullptr;
    const QString red = ui->selecteditem_location->currentText();
    const QString blue = ui->seconditem_location->currentText();
    return m_measureType == QLatin1String("V")
               ? m_window->findVMeasurement(m_red, red, m_blue, blue)
               : m_window->findMeasurement(m_red, red, m_blue, blue);
}

void AddMeasurement::createMeasurement()
{
    if (!m_window || !m_red || !m_blue)
        return;
    if (existingMeasurement())
        return;
    const QString red = ui->selecteditem_location->currentText();
    const QString blue = ui->seconditem_location->currentText();
    const bool vertical = m_measureType == QLatin1String("V");
    Measurement *measurement = Measurement::create(m_window, vertical);
    if (!measurement)
        return;
    if (!measurement->bind(m_red, red, m_blue, blue)) {
        // A measurement that could not be tied to both sides is discarded here, before anything
        // else is set on it.
        delete measurement;
        return;
    }
    if (ui->altLocation->isChecked())
        measurement->setTopBottom();
}
