#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class FrameItem;
class Window;

namespace Ui {
class AdvancedDistanceClass;
}

// "Force Distance": moves the red item so that one of its edges, or its centre, lies at an
// entered distance from an edge or the centre of the blue item. Quick picks choose the usual
// pairs: outer edge to outer edge (frame size), centre to centre, inner edge to inner edge
// (daylight opening).
class AdvancedDistance : public QDialog
{
    Q_OBJECT

public:
    explicit AdvancedDistance(QWidget *parent = nullptr);
    ~AdvancedDistance() override;

    bool isMetric() const { return m_metric; }

public Q_SLOTS:
    void setRed(FrameItem *item);
    void setBlue(FrameItem *item) { m_blue = item; }
    void setWindow(Window *window);
    void setMetric(bool metric);
    void moveItem();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::AdvancedDistanceClass> ui;
    QPointer<FrameItem> m_red;
    QPointer<FrameItem> m_blue;
    QPointer<Window> m_window;
    bool m_metric = false;
};
