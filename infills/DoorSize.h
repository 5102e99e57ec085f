#pragma once

#include <QDialog>

namespace Ui {
class DoorSizeClass;
}
class QButtonGroup;

// Size, hinge and swing of a door. A standard single or double size, a custom size in inches
// and 32nds (or millimetres with "Metric"), or "Fill-In" to keep the opening as it is. All
// lengths leave the dialog in millimetres.
class DoorSize : public QDialog
{
    Q_OBJECT
public:
    explicit DoorSize(QWidget *parent = nullptr);
    ~DoorSize() override;

    virtual double doorWidth() const { return m_doorWidth; }
    virtual double doorHeight() const { return m_doorHeight; }
    // The checked ids: the door's hinge index (0 left, 1 right, 2 double) and swing index
    // (0 in, 1 out).
    virtual int hinge() const;
    virtual int swing() const;
    bool isFillIn() const;
    // Pre-checks the hinge and swing buttons of those ids; another id keeps the default.
    void checkHinge(int id);
    void checkSwing(int id);

public Q_SLOTS:
    virtual void setMetric(bool metric);
    virtual void calcHeight();
    virtual void calcWidth();
    virtual void metricSet(bool metric);

private Q_SLOTS:
    void sizeGroupButtonPressed(int id);

private:
    double customLength(const QString &text, int thirtySeconds) const;

    Ui::DoorSizeClass *ui;
    double m_doorWidth = 914.4;
    double m_doorHeight = 2133.6;
    QButtonGroup *m_sizeGroup = nullptr;
    QButtonGroup *m_hingeGroup = nullptr;
    QButtonGroup *m_swingGroup = nullptr;
};
