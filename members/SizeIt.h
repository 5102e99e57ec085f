#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class SizeItClass;
}

// Asks for a member's new length and which of its ends moves to reach it.
class SizeIt : public QDialog
{
    Q_OBJECT

public:
    explicit SizeIt(QWidget *parent = nullptr);
    ~SizeIt() override;

    // The length in millimetres.
    qreal value() const;
    // Which end the new length moves: the upper (right, bottom) or the lower (left, top) one.
    bool changesUpperEnd() const;
    bool changesLowerEnd() const;
    // A member held by its ends has no choice of which end moves.
    void setEndChoiceEnabled(bool enabled);

    using QDialog::setFocus;
    void setFocus();

public Q_SLOTS:
    virtual void setMetric(bool metric);
    virtual void setOriginalSize(qreal mm);
    virtual void setHLabels();
    virtual void setSizing();
    virtual void setMoving();

private:
    std::unique_ptr<Ui::SizeItClass> ui;
};
