#pragma once

#include <QDialog>

namespace Ui {
class NewLabelClass;
}
class QLineEdit;

// Asks for one line of text (a label's text, a grid line's caption).
class NewLabel : public QDialog
{
    Q_OBJECT
public:
    explicit NewLabel(QWidget *parent = nullptr);
    ~NewLabel() override;

    QLineEdit *newlabel() const;

private:
    Ui::NewLabelClass *ui;
};
