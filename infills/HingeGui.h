#pragma once

#include <QDialog>

namespace Ui {
class HingeGuiClass;
}
class QButtonGroup;

// Asks which side of a vent is hinged (or which way it slides). The button ids are the vent's
// hinge indices.
class HingeGui : public QDialog
{
    Q_OBJECT
public:
    explicit HingeGui(QWidget *parent = nullptr);
    ~HingeGui() override;

    // Checks the button of a hinge index 1 to 6; any other value checks nothing.
    void checkHinge(int index);
    // The checked button's id, 0 when none is.
    int hinge() const;
    QButtonGroup *buttons() const { return m_group; }

private Q_SLOTS:
    void setHinge(int id);

private:
    Ui::HingeGuiClass *ui;
    QButtonGroup *m_group = nullptr;
    int m_hinge = 0;
};
