#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AddGridPointClass;
}

// Asks for a grid point on a vertical member: a base location and an offset from it. Its
// answer is not used; grid points come from the reference point dialog.
class AddGridPoint : public QDialog
{
    Q_OBJECT

public:
    explicit AddGridPoint(QWidget *parent = nullptr);
    ~AddGridPoint() override;

Q_SIGNALS:
    void getGridPoint(int location, qreal xOffset, qreal yOffset);

private Q_SLOTS:
    // Connected by name when the form is set up.
    void on_applyBtn_clicked();

private:
    std::unique_ptr<Ui::AddGridPointClass> ui;
};
