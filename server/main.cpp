// jobserver: the local stand-in for the job server, on loopback with a data directory.
#include "server/JobServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

// Checks the options first, then starts the server and runs the event loop. A bad option value or
// a failed start returns 2 with a message on stderr; once the server runs, the port goes to
// stdout, where a calling program can read it. The server lives on main's stack and so outlasts
// exec().
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("jobserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves jobs, catalogues, inventory and reports from a data directory "
                       "over HTTPS on loopback. Prints the port it listens on.\n"
                       "Session codes may also come from the environment variable "
                       "JOBSERVER_SESSION, blank-separated, which keeps them off the command "
                       "line."));
    parser.addHelpOption();
    const QCommandLineOption dataOption({QStringLiteral("d"), QStringLiteral("data")},
                                        QStringLiteral("The data directory."),
                                        QStringLiteral("dir"));
    const QCommandLineOption portOption({QStringLiteral("p"), QStringLiteral("port")},
                                        QStringLiteral("The port, 0 for any free one."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption sessionOption({QStringLiteral("s"), QStringLiteral("session")},
                                           QStringLiteral("A session code it accepts."),
                                           QStringLiteral("code"));
    const QCommandLineOption lockOption(QStringLiteral("lock-timeout"),
                                        QStringLiteral("Seconds until a lock not renewed "
                                                       "expires."),
                                        QStringLiteral("seconds"), QStringLiteral("300"));
    parser.addOptions({dataOption, portOption, sessionOption, lockOption});
    // Ends the process itself on --help or an unknown option, so the code below sees only options
    // that parsed.
    parser.process(app);

    const auto fail = [](const QString &text) {
        std::fprintf(stderr, "jobserver: %s\n", qPrintable(text));
        return 2;
    };

    if (!parser.isSet(dataOption))
        return fail(QStringLiteral("--data is required"));
    // The option may be given several times; each value is one code, not split at blanks, unlike
    // the environment variable.
    QStringList sessions = parser.values(sessionOption);
    // Blanks between codes: a second session (scripts/demo --second-session) stays off the
    // command line too.
    sessions
        << qEnvironmentVariable("JOBSERVER_SESSION").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (sessions.isEmpty())
        return fail(QStringLiteral("no session code (--session or JOBSERVER_SESSION)"));
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // The range must be checked before the cast to quint16 below: 65536 would wrap to 0 there and
    // ask for any free port.
    if (!portOk || port > 65535)
        return fail(QStringLiteral("bad port"));
    bool lockOk = false;
    const qint64 lockSeconds = parser.value(lockOption).toLongLong(&lockOk);
    if (!lockOk || lockSeconds < 1)
        return fail(QStringLiteral("bad lock timeout"));

    const QString dataDir = parser.value(dataOption);
    if (!QDir().mkpath(dataDir))
        return fail(QStringLiteral("cannot make the data directory %1").arg(dataDir));

    JobServer server(dataDir);
    // Codes and lock timeout are set before start(), so they hold from the first request on.
    for (const QString &code : std::as_const(sessions))
        server.addSession(code);
    // Seconds to milliseconds: the default 300 becomes 300000.
    server.setLockTimeout(lockSeconds * 1000);
    QString error;
    if (!server.start(quint16(port), &error))
        return fail(error);
    // Asked of the server, not taken from the option: with --port 0 the number is only known after
    // the start.
    std::printf("%u\n", unsigned(server.port()));
    // Into a pipe stdout is block-buffered, and exec() does not return while serving: without the
    // flush a reader would wait for the port.
    std::fflush(stdout);
    return app.exec();
}
