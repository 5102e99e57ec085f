#include "core/WaitProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QStringList>
#include <QTimer>

namespace {

// Long enough not to spin, short enough for repaints and the dialog's own animation.
constexpr int sliceMs = 50;

// Only the end of the wait takes it away: neither Escape nor the close button does.
class WaitDialog final : public QProgressDialog
{
public:
    explicit WaitDialog(QWidget *over)
        : QProgressDialog(over)
    {
        setWindowTitle(QStringLiteral("Framor"));
        setWindowModality(Qt::ApplicationModal);
        setCancelButton(nullptr);
        setRange(0, 0);
        setAutoClose(false);
        setAutoReset(false);
        setMinimumDuration(0);
    }

    void reject() override {}

protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

struct Notices
{
    QStringList texts;
    QElapsedTimer since;
    QPointer<QProgressDialog> dialog;
};

Notices &notices()
{
    static Notices state;
    return state;
}

void showWhenDue()
{
    Notices &state = notices();
    if (state.texts.isEmpty() || state.dialog || state.since.elapsed() < WaitProgress::showDelayMs)
        return;
    // Widgets need a widget application; elsewhere the wait just goes on without a dialog.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // Over the window the user is looking at; its own window when there is none.
    auto *dialog = new WaitDialog(QApplication::activeWindow());
    dialog->setLabelText(state.texts.last());
    dialog->show();
    state.dialog = dialog;
}

QEventLoop::ProcessEventsFlags waitFlags()
{
    showWhenDue();
    const QProgressDialog *dialog = notices().dialog;
    // Once the modal dialog shows, input meant for the windows behind it goes nowhere.
    if (dialog && dialog->isVisible())
        return QEventLoop::AllEvents;
    return QEventLoop::ExcludeUserInputEvents;
}

} // namespace

WaitProgress::WaitProgress(const QString &text)
{
    Notices &state = notices();
    if (state.texts.isEmpty())
        state.since.start();
    state.texts.append(text);
    if (state.dialog)
        state.dialog->setLabelText(text);
}

WaitProgress::~WaitProgress()
{
    Notices &state = notices();
    state.texts.removeLast();
    if (!state.texts.isEmpty()) {
        if (state.dialog)
            state.dialog->setLabelText(state.texts.last());
        return;
    }
    delete state.dialog;
}

bool WaitProgress::runUntil(const std::function<bool()> &done, QDeadlineTimer deadline)
{
    // Wakes the loop now and then even when nothing else comes.
    QTimer slice;
    slice.setSingleShot(true);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        const qint64 left = deadline.remainingTime();
        slice.start(int(left < 0 ? sliceMs : qBound(qint64(1), left, qint64(sliceMs))));
        QCoreApplication::processEvents(waitFlags() | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void WaitProgress::processEvents()
{
    QCoreApplication::processEvents(waitFlags());
}

QProgressDialog *WaitProgress::dialog()
{
    return notices().dialog;
}
