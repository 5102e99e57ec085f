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

    // The dialog at the screen point, starting from `text`; on OK the text typed, else false.
    static bool ask(QPoint screenPos, QString *text);

private:
    Ui::NewLabelClass *ui;
};
