#pragma once

#include <QDialog>

#include <functional>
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
    // OK asks it first: a name it refuses (it tells the user why) keeps the dialog open with
    // the name selected to be typed over.
    void setNameCheck(std::function<bool(const QString &)> check);

public Q_SLOTS:
    void accept() override;

private:
    std::unique_ptr<Ui::WindowCopyUIClass> ui;
    std::function<bool(const QString &)> m_nameCheck;
};
