#pragma once

#include <QList>
#include <QMetaObject>

class QLabel;
class QMainWindow;
class QSlider;
class QSpinBox;
class Window;

// The series label, the frame-count box and the zoom slider of the main window, which act on
// the current window. They exist from the start, hidden, so that connecting a window always
// finds them; place() puts them on the status bar and the frame tool bar.
class FrameControls
{
public:
    explicit FrameControls(QMainWindow *owner);
    FrameControls(const FrameControls &) = delete;
    FrameControls &operator=(const FrameControls &) = delete;

    QLabel *seriesLabel() const { return m_seriesLabel; }
    QSpinBox *frameCountBox() const { return m_frameCountBox; }
    QSlider *scaleSlider() const { return m_scaleSlider; }

    // The label on the status bar, the box and the slider on the "frameToolBar", all shown.
    void place(QMainWindow *owner);
    // Shows the window's series, count and zoom; set before connecting, so that neither calls
    // back into the window or its view.
    void show(const Window *window);
    // The box sets the window's count, one undo step a value, and shows the count as it
    // changes; the slider sets its view's zoom. The caller breaks them.
    QList<QMetaObject::Connection> connectTo(Window *window) const;

private:
    QLabel *m_seriesLabel = nullptr;
    QSpinBox *m_frameCountBox = nullptr;
    QSlider *m_scaleSlider = nullptr;
};
