#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class Window;

namespace Ui {
class WindowNameClass;
}

// Asks for a new window's name, series, frame options and notes, or shows and edits the
// options and notes of an existing window.
class WindowName : public QDialog
{
    Q_OBJECT

public:
    explicit WindowName(QWidget *parent = nullptr);
    ~WindowName() override;

    // The dialog on an existing window: its options and notes, written back on OK.
    static void editWindow(Window *window);

    QString windowName() const;
    // The series chosen (the current text of the series list).
    QString seriesName() const;
    // Writes the four frame options and the notes into `window`.
    void applyOptions(Window *window) const;

public Q_SLOTS:
    // Refuses an empty name.
    void accept() override;
    // Shows the window's values; its name and series cannot be changed here.
    void loadWindow(Window *window);
    // Writes the options and the notes back into the window loaded; nothing without one.
    void updateWindow();

private:
    std::unique_ptr<Ui::WindowNameClass> ui;
    QPointer<Window> m_window;
};
