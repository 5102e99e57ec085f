#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

class FrameItem;
class Measurement;
class Window;

namespace Ui {
class AddMeasurementClass;
}

// Asks which kind of measurement to add between the red and the blue item, which side (or the
// centre) of each it measures and on which side of the frame it stands; then makes it.
class AddMeasurement : public QDialog
{
    Q_OBJECT

public:
    explicit AddMeasurement(QWidget *parent = nullptr);
    ~AddMeasurement() override;

    // "V" (vertical) or "H" (horizontal).
    QString measureType() const { return m_measureType; }
    // The window's measurement of the kind and sides chosen between the two items, if it has
    // one already.
    Measurement *existingMeasurement() const;

public Q_SLOTS:
    virtual void measuretype_clicked(int id);
    // Connected by name when the form is set up.
    virtual void on_buttonOk_clicked();
    virtual void setRedItem(FrameItem *item) { m_red = item; }
    virtual void setBlueItem(FrameItem *item) { m_blue = item; }
    // Makes the measurement chosen, bound to both items; nothing when the window has that one
    // already, or an item never announces the side asked for.
    void createMeasurement();
    virtual void setWindow(Window *window) { m_window = window; }

private:
    std::unique_ptr<Ui::AddMeasurementClass> ui;
    QPointer<FrameItem> m_red;
    QPointer<FrameItem> m_blue;
    QPointer<Window> m_window;
    QString m_measureType = QStringLiteral("V");
};
