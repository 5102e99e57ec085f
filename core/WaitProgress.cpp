#include "core/WaitProgress.h"

#include "core/ProgramEnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QProgressDialog>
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

struct Notice
{
    QString text;
    QString detail;
    qint64 done = 0;
    qint64 total = 0;
};

struct Notices
{
    QList<Notice> stack;
    QElapsedTimer since;
    QPointer<QProgressDialog> dialog;
};

Notices &notices()
{
    static Notices state;
    return state;
}

// The dialog as the innermost notice has it.
void showNotice(QProgressDialog *dialog, const Notice &notice)
{
    dialog->setLabelText(
        notice.detail.isEmpty() ? notice.text : notice.text + QLatin1Char('\n') + notice.detail);
    // A bar of permille: the dialog's range is an int, a request may be larger.
    if (notice.total > 0) {
        dialog->setRange(0, 1000);
        dialog->setValue(int(qBound(qint64(0), notice.done * 1000 / notice.total, qint64(1000))));
    } else {
        dialog->setRange(0, 0);
    }
}

void showWhenDue()
{
    Notices &state = notices();
    if (state.stack.isEmpty() || state.dialog || state.since.elapsed() < WaitProgress::showDelayMs)
        return;
    // Widgets need a widget application; elsewhere the wait just goes on without a dialog.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // Over the window the user is looking at; its own window when there is none.
    auto *dialog = new WaitDialog(QApplication::activeWindow());
    showNotice(dialog, state.stack.last());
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
    if (state.stack.isEmpty())
        state.since.start();
    state.stack.append(Notice{text, QString(), 0, 0});
    if (state.dialog)
        showNotice(state.dialog, state.stack.last());
}

WaitProgress::~WaitProgress()
{
    Notices &state = notices();
    state.stack.removeLast();
    if (!state.stack.isEmpty()) {
        if (state.dialog)
            showNotice(state.dialog, state.stack.last());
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
        if (deadline.hasExpired() || ProgramEnd::begun())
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

void WaitProgress::setProgress(qint64 done, qint64 total, const QString &detail)
{
    Notices &state = notices();
    if (state.stack.isEmpty())
        return;
    Notice &notice = state.stack.last();
    if (notice.done == done && notice.total == total && notice.detail == detail)
        return;
    notice.done = done;
    notice.total = total;
    notice.detail = detail;
    if (state.dialog)
        showNotice(state.dialog, notice);
}

QProgressDialog *WaitProgress::dialog()
{
    return notices().dialog;
}
