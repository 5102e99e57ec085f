#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class SetAngleClass;
}

// Asks for a slope, in degrees or as rise over run.
class SetAngle : public QDialog
{
    Q_OBJECT

public:
    explicit SetAngle(QWidget *parent = nullptr);
    ~SetAngle() override;

    // In radians. A field that does not read as a number counts 0; a rise with no run is 90
    // degrees up or down, and neither rise nor run gives 0.
    qreal angle() const;

private Q_SLOTS:
    void bg2(bool on);
    void bg(bool on);

private:
    std::unique_ptr<Ui::SetAngleClass> ui;
};
