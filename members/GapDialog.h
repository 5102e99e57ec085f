#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class GapDialogClass;
}

// Asks for a grid line's gap in eighths of an inch, from 0 to 1".
class GapDialog : public QDialog
{
    Q_OBJECT

public:
    explicit GapDialog(QWidget *parent = nullptr);
    ~GapDialog() override;

    // The chosen gap in millimetres.
    qreal value() const;
    // Preselects the eighth nearest to a gap, so that a gap set here reopens as itself.
    void setGap(qreal mm);
    static int indexForGap(qreal mm);

private:
    std::unique_ptr<Ui::GapDialogClass> ui;
};
