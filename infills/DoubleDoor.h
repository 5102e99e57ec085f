#pragma once

#include <QDialog>
#include <QPointer>

namespace Ui {
class DoubleDoorClass;
}
class Door;

// Divides the leaf width of a double door between its two leaves with a slider in whole
// millimetres (metric window) or 32nds of an inch.
class DoubleDoor : public QDialog
{
    Q_OBJECT
public:
    explicit DoubleDoor(QWidget *parent = nullptr);
    ~DoubleDoor() override;

    // Takes the door's window units and leaf width, and starts at its left leaf (or at half).
    void setDoor(Door *door);
    // The left leaf width the slider gives, in millimetres; the door's own while the slider
    // stays at its start.
    double leftWidth() const;
    bool isMetric() const { return m_metric; }
    double fullWidth() const { return m_fullWidth; }

private Q_SLOTS:
    void sliderValueChanged(int value);
    void okClicked();

private:
    bool isUntouched() const;

    Ui::DoubleDoorClass *ui;
    QPointer<Door> m_door;
    bool m_metric = false;
    double m_fullWidth = 0;
    int m_startValue = 0;
    double m_storedLeaf = 0;
};
