#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class ReferencePointGUIClass;
}

// Asks for a reference point on a member: one of nine standard points and an offset from it.
class ReferencePointGUI : public QDialog
{
    Q_OBJECT

public:
    explicit ReferencePointGUI(QWidget *parent = nullptr);
    ~ReferencePointGUI() override;

    QString referencePoint() const;
    // In millimetres.
    qreal xOffset() const;
    qreal yOffset() const;

private:
    std::unique_ptr<Ui::ReferencePointGUIClass> ui;
};
