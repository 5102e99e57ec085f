#pragma once

#include <QString>

#include <memory>

class JobServer;

namespace FramorTest {

// The job server in-process on an ephemeral loopback port, TLS on, with its data directory in
// the test's fresh temporary directory. start() trusts its CA through the program's own
// start-up step (SSL_CERT_FILE) and points sessionHost and sessionCookie at it.
class TestServer
{
public:
    explicit TestServer(const QString &sessionCode = QStringLiteral("test-session-1"));
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    bool start(QString *error = nullptr);

    JobServer &server() { return *m_server; }
    JobServer *operator->() { return m_server.get(); }
    QString dataDir() const { return m_dataDir; }
    QString sessionCode() const { return m_sessionCode; }
    QString cookie() const { return QStringLiteral("PHPSESSID=") + m_sessionCode; }

    // Certificates the client must refuse: one for another host from the trusted CA, one for
    // localhost from a CA nobody trusts. Each gives the base path for JobServer::setIdentity.
    bool makeWrongHostIdentity(QString *basePath, QString *error = nullptr);
    bool makeUntrustedIdentity(QString *basePath, QString *error = nullptr);
    // The server shows one of them from now on (until JobServer::useDefaultIdentity).
    enum class Refused { WrongHost, UntrustedCa };
    bool showRefusedCertificate(Refused which, QString *error = nullptr);

private:
    QString m_dataDir;
    QString m_sessionCode;
    std::unique_ptr<JobServer> m_server;
};

} // namespace FramorTest
