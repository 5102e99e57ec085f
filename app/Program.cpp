#include "app/Program.h"

#include "app/Framor.h"
#include "app/ItemKinds.h"
#include "app/SessionEnd.h"
#include "service/Session.h"
#include "service/TrustedCertificates.h"
#include "core/Messages.h"
#include "core/PrivateFiles.h"

#include <QApplication>

#include <cstdio>

namespace Program {
namespace {

// FRAMOR_UNATTENDED: no one is there to answer, so every box is written to stderr and gets
// the answer Enter would give (scripted runs, and the tests that run the program itself).
void answerBoxesUnattended()
{
    Messages::setHandler([](const Messages::Box &box) {
        std::fprintf(stderr, "framor: %s: %s / %s\n", qPrintable(Messages::kindName(box.kind)),
                     qPrintable(box.title), qPrintable(box.text));
        return Messages::defaultAnswer(box);
    });
}

} // namespace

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
    QString settingsProblem;
    if (!makeUserSettingsPrivate(&settingsProblem))
        qWarning("%s", qPrintable(settingsProblem));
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
    registerProgramItemKinds();
    if (qEnvironmentVariableIntValue("FRAMOR_UNATTENDED") == 1)
        answerBoxesUnattended();
    int exitCode = 0;
    const std::unique_ptr<Framor> framor = start(arguments, &exitCode);
    if (!framor)
        return exitCode;
    // A logout, a shutdown or kill keeps the edits in the recovery file before the end.
    const SessionEnd sessionEnd(framor.get());
    return QApplication::exec();
}

} // namespace Program
