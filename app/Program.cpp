#include "app/Program.h"

#include "app/Framor.h"
#include "app/Messages.h"
#include "app/Session.h"
#include "app/TrustedCertificates.h"

#include <QApplication>

namespace Program {

std::unique_ptr<Framor> start(const QStringList &arguments, int *exitCode)
{
    if (arguments.size() != 2) {
        Messages::warning(nullptr, QStringLiteral("Cannot Start Application"),
                          QStringLiteral("You cannot start the application without using the "
                                         "service"));
        *exitCode = -1;
        return nullptr;
    }
    // A local job server's CA comes from SSL_CERT_FILE / SSL_CERT_DIR; a bad setting is only
    // reported, since the system's CAs still serve.
    QString certificateProblem;
    if (!addEnvironmentCaCertificates(&certificateProblem))
        qWarning("%s", qPrintable(certificateProblem));
    clearSession();
    auto framor = std::make_unique<Framor>();
    framor->loadFile(arguments.at(1));
    if (const std::optional<int> code = framor->pendingExitCode()) {
        *exitCode = *code;
        return nullptr;
    }
    framor->show();
    *exitCode = 0;
    return framor;
}

int run(const QStringList &arguments)
{
    int exitCode = 0;
    const std::unique_ptr<Framor> framor = start(arguments, &exitCode);
    if (!framor)
        return exitCode;
    return QApplication::exec();
}

} // namespace Program
