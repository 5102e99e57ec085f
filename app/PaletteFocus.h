#pragma once

#include <QObject>

class QToolBox;
class QWidget;

// Keeps the keyboard focus in the palettes when the user turns the tool box's page. Hiding the
// page that held the focus would hand it on along the tab chain, to the tool bar's frame-count
// box with its text selected, where the next key would change the window's frame count.
class PaletteFocus : public QObject
{
public:
    // Watches the tool box; a child of it.
    explicit PaletteFocus(QToolBox *toolBox);

private:
    void focusChanged(QWidget *old, QWidget *now);
    void pageChanged(int index);

    QToolBox *m_toolBox;
    // The user was working in the tool box when the focus last moved.
    bool m_inToolBox = false;
};
