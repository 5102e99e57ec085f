/*
 * Runs a JobServer inside the test process and points the program's own client code at it. The
 * constructor gives the server a directory of its own and registers the session code; start() then
 * listens, has the CA trusted and sets the session, stopping at the first step that fails. The
 * identity makers write further certificates into the same directory, for the server to show in
 * place of its own.
 */
#include "tests/support/TestServer.h"

#include "service/Session.h"
#include "service/TrustedCertificates.h"
#include "server/Certificates.h"
#include "server/JobServer.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QTemporaryDir>

namespace FramorTest {
namespace {

QString newDataDir()
{
    static int count = 0;
    // The counter is raised before use: the first server of a process gets jobserver-1, the second
    // jobserver-2, so the two share no data.
    const QString path =
        QDir(freshTempDir()).filePath(QStringLiteral("jobserver-%1").arg(++count));
    QDir().mkpath(path);
    return path;
}

} // namespace

TestServer::TestServer(const QString &sessionCode)
    : m_dataDir(newDataDir())
    , m_sessionCode(sessionCode)
    , m_server(std::make_unique<JobServer>(m_dataDir))
{
    m_server->addSession(m_sessionCode);
}

TestServer::~TestServer() = default;

bool TestServer::start(QString *error)
{
    QString problem;
    if (!m_server->start(0, &problem)) {
        if (error)
            *error = problem;
        return false;
    }
    // This has to be set before the next call, which takes the CA file from the environment.
    qputenv("SSL_CERT_FILE", QFile::encodeName(m_server->caCertificatePath()));
    if (!addEnvironmentCaCertificates(&problem)) {
        if (error)
            *error = problem;
        return false;
    }
    if (setSession(cookie(), m_server->hostText()) != SessionProblem::None) {
        if (error)
            *error = QStringLiteral("the session strings were refused");
        return false;
    }
    return true;
}

bool TestServer::makeWrongHostIdentity(QString *basePath, QString *error)
{
    QString problem;
    *basePath = QDir(m_dataDir).filePath(QStringLiteral("wrong-host"));
    const bool ok = Certificates::makeLeaf(*basePath, Certificates::caBasePath(m_dataDir),
                                           QStringLiteral("wrong.example"),
                                           {QStringLiteral("wrong.example")}, {}, &problem);
    // Written on success too, so the return value and not the text tells the outcome.
    if (error)
        *error = problem;
    return ok;
}

bool TestServer::makeUntrustedIdentity(QString *basePath, QString *error)
{
    QString problem;
    const QString otherCa = QDir(m_dataDir).filePath(QStringLiteral("other-ca"));
    *basePath = QDir(m_dataDir).filePath(QStringLiteral("other-ca-localhost"));
    // The host names are right for localhost, which leaves the issuer as the reason to refuse. The
    // leaf needs the CA's files, so it is not tried when makeCa() fails.
    const bool ok = Certificates::makeCa(otherCa, QStringLiteral("untrusted test CA"), &problem) &&
                    Certificates::makeLeaf(*basePath, otherCa, QStringLiteral("localhost"),
                                           {QStringLiteral("localhost")},
                                           {QStringLiteral("127.0.0.1")}, &problem);
    if (error)
        *error = problem;
    return ok;
}

bool TestServer::showRefusedCertificate(Refused which, QString *error)
{
    QString basePath;
    const bool made = which == Refused::WrongHost ? makeWrongHostIdentity(&basePath, error)
                                                  : makeUntrustedIdentity(&basePath, error);
    return made && m_server->setIdentity(basePath, error);
}

} // namespace FramorTest
