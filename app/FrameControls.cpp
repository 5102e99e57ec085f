/*
 * Builds the series label, count box and zoom slider and ties them to one window at a time. The
 * constructor makes them hidden, and place() moves them into the bars. For each window, the old
 * links are broken first, then show() loads its values and connectTo() links it; otherwise loading
 * would write the new values into the former window.
 */
#include "app/FrameControls.h"

#include "scene/ElevationView.h"
#include "scene/Window.h"

#include <QLabel>
#include <QMainWindow>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>

FrameControls::FrameControls(QMainWindow *owner)
{
    m_seriesLabel = new QLabel(QStringLiteral("SETUP"), owner);
    m_seriesLabel->setObjectName(QStringLiteral("seriesLabel"));
    m_seriesLabel->hide();
    m_frameCountBox = new QSpinBox(owner);
    m_frameCountBox->setObjectName(QStringLiteral("frameCountBox"));
    m_frameCountBox->setRange(1, 9999);
    m_frameCountBox->setSingleStep(1);
    m_frameCountBox->setValue(1);
    // Typed digits give one value when the editing is finished; each arrow or wheel step one.
    m_frameCountBox->setKeyboardTracking(false);
    m_frameCountBox->hide();
    m_scaleSlider = new QSlider(Qt::Horizontal, owner);
    m_scaleSlider->setObjectName(QStringLiteral("scaleSlider"));
    m_scaleSlider->setRange(1, 999);
    m_scaleSlider->setPageStep(10);
    m_scaleSlider->setValue(100);
    m_scaleSlider->hide();
}

void FrameControls::place(QMainWindow *owner)
{
    m_scaleSlider->setOrientation(Qt::Horizontal);
    m_scaleSlider->setRange(1, 999);
    m_scaleSlider->setPageStep(10);
    // This emits valueChanged if the slider stood elsewhere, so links that should not see the
    // reset are made after place().
    m_scaleSlider->setValue(100);

    owner->statusBar()->addWidget(m_seriesLabel, 0);
    m_seriesLabel->setText(QStringLiteral("SETUP"));
    m_seriesLabel->show();

    // The owner must already have a tool bar of this name; the result is used unchecked.
    auto *frameToolBar = owner->findChild<QToolBar *>(QStringLiteral("frameToolBar"));
    frameToolBar->addWidget(new QLabel(QStringLiteral("Frame Count:"), frameToolBar));
    // Hidden while they waited for the tool bar: shown by their tool bar actions from now on.
    m_frameCountBox->setVisible(true);
    m_scaleSlider->setVisible(true);
    frameToolBar->addWidget(m_frameCountBox);
    frameToolBar->addWidget(m_scaleSlider);
}

void FrameControls::show(const Window *window)
{
    // Without an elevation the slider keeps its former value. Slider and box clamp to their
    // ranges: a scale of 1200 shows as 999, a count of 0 as 1.
    if (const ElevationView *view = window->elevation())
        m_scaleSlider->setValue(view->scaleValue());
    m_seriesLabel->setText(window->series());
    m_frameCountBox->setValue(window->count());
}

// Without an elevation the list holds two links instead of three.
QList<QMetaObject::Connection> FrameControls::connectTo(Window *window) const
{
    QList<QMetaObject::Connection> links;
    if (ElevationView *view = window->elevation())
        links << QObject::connect(m_scaleSlider, &QSlider::valueChanged, view,
                                  &ElevationView::setScale);
    links << QObject::connect(m_frameCountBox, qOverload<int>(&QSpinBox::valueChanged), window,
                              &Window::changeCount);
    // An undone count shows in the box; the box's own value sets nothing again.
    QSpinBox *box = m_frameCountBox;
    links << QObject::connect(window, &Window::countChanged, box, [box](int count) {
        // Unblocked, setValue() would emit valueChanged and call changeCount() again, in the
        // middle of an undo.
        const QSignalBlocker blocker(box);
        box->setValue(count);
    });
    return links;
}
