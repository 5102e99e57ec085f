#include "app/SessionEnd.h"

#include "app/Framor.h"
#include "core/Logging.h"
#include "core/ProgramEnd.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] written by the handler, [1] read in the event loop.
int signalSockets[2] = {-1, -1};
constexpr int endingSignals[] = {SIGTERM, SIGHUP};

void onSignal(int number)
{
    // Only what is safe in a handler: one write, errno as it was.
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
    errno = saved;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : endingSignals)
        ::sigaction(number, &action, nullptr);
}

} // namespace

SessionEnd::SessionEnd(Framor *framor)
    : m_framor(framor)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) {
        qCWarning(lcShell)
            << "no socket pair for the ending signals: they end the program at once";
        signalSockets[0] = signalSockets[1] = -1;
    } else {
        // A handler must never wait, even with the pair full.
        ::fcntl(signalSockets[0], F_SETFL, ::fcntl(signalSockets[0], F_GETFL) | O_NONBLOCK);
        m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &SessionEnd::signalled);
        setHandler(onSignal);
    }
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // The desktop may still cancel its end: the program stays, with its edits on disk.
        connect(application, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager &) { keepEdits(); });
    }
    // A quit that no close asked for.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &SessionEnd::keepEdits);
}

SessionEnd::~SessionEnd()
{
    if (signalSockets[0] < 0)
        return;
    setHandler(SIG_DFL);
    delete m_notifier;
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

void SessionEnd::signalled()
{
    char byte = 0;
    if (::read(signalSockets[1], &byte, 1) != 1)
        return;
    qCInfo(lcShell) << "ending on signal" << int(byte);
    keepEdits();
    m_ending = true;
    // Whatever runs now (a question, a save's wait) gives up, asks and sends nothing more, and
    // every event loop ends.
    ProgramEnd::begin();
    QCoreApplication::exit(0);
}

void SessionEnd::keepEdits()
{
    if (!m_ending)
        m_framor->keepEditsOnDisk();
}
