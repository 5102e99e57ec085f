#pragma once

#include <QWidget>

#include <memory>

class QLineEdit;

namespace Ui {
class MeasureWidgetClass;
}

// Shows and takes one length, in millimetres or in (feet,) inches and 32nds. The value is held
// in millimetres; users read `Value` when they need it, the widget emits nothing.
class MeasureWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool metric READ isMetric WRITE setMetric)
    Q_PROPERTY(qreal Value READ value WRITE setValue)
    Q_PROPERTY(bool feet READ hasFeet WRITE setFeet)

public:
    explicit MeasureWidget(QWidget *parent = nullptr);
    ~MeasureWidget() override;

    bool isMetric() const { return m_metric; }
    qreal value() const { return m_value; }
    bool hasFeet() const { return m_feet; }

    using QWidget::setFocus;

public Q_SLOTS:
    void setMetric(bool metric);
    // Kept exactly as given; showing it in 32nds does not round it.
    void setValue(qreal mm);
    void setFeet(bool feet);
    void recalculateValue();
    // To the first visible field, its whole text selected.
    void setFocus();

protected:
    // What was typed counts as soon as the pointer leaves, without Enter.
    void leaveEvent(QEvent *event) override;

private Q_SLOTS:
    // Reads the fields into the value.
    void setValue();
    void resetIndex(const QString &text);

private:
    void readIfEdited();
    void fitWidest(QLineEdit *field, const QString &widest);

    std::unique_ptr<Ui::MeasureWidgetClass> ui;
    bool m_metric = false;
    bool m_feet = false;
    double m_value = 0.0;
    // The fields hold something the user typed that is not yet in the value.
    bool m_userEdited = false;
};
