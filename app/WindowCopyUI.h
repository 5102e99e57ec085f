#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class WindowCopyUIClass;
}

// Asks for the name of a copy of the current window.
class WindowCopyUI : public QDialog
{
    Q_OBJECT

public:
    explicit WindowCopyUI(QWidget *parent = nullptr);
    ~WindowCopyUI() override;

    // The name typed, as it stands.
    QString windowName() const;

private:
    std::unique_ptr<Ui::WindowCopyUIClass> ui;
};
