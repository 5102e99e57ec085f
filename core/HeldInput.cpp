/*
 * Swallows input for the whole application while an instance lives. The constructor installs the
 * object as a filter on the application object, which sees events before their receivers do, and
 * the destructor takes it off. An event is dropped when its type counts as input and its receiver
 * lies outside the active modal widget.
 */
#include "core/HeldInput.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
        return true;
    default:
        // Close, Paint and Timer events come here and so still reach their receivers.
        return false;
    }
}

// Within a modal box or dialog opened meanwhile (the question a close asks): it is answered
// as usual.
bool inOpenedModal(QObject *watched)
{
    const QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    // Qt hands native input to the QWindow first and to a widget after that, so both kinds of
    // receiver must pass, or the box could not be answered.
    if (const auto *window = qobject_cast<QWindow *>(watched))
        return window == modal->windowHandle();
    const auto *widget = qobject_cast<QWidget *>(watched);
    return widget && (widget == modal || modal->isAncestorOf(widget));
}

} // namespace

HeldInput::HeldInput()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

HeldInput::~HeldInput()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool HeldInput::eventFilter(QObject *watched, QEvent *event)
{
    if (isInput(event->type()) && !inOpenedModal(watched))
        return true;
    return QObject::eventFilter(watched, event);
}
