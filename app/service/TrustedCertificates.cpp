/*
 * Adds the CA certificates named by SSL_CERT_FILE and SSL_CERT_DIR to Qt's default TLS
 * configuration, next to the system's own. Sockets take the default configuration when they are
 * made, so the call belongs before the first connection. Sources that yield nothing are reported
 * together and do not keep the others from being added.
 */
#include "app/service/TrustedCertificates.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

namespace {

QList<QSslCertificate> readPem(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty list as one without a PEM certificate.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QSslCertificate::fromData(file.readAll(), QSsl::Pem);
}

} // namespace

bool addEnvironmentCaCertificates(QString *error)
{
    QStringList problems;
    QList<QSslCertificate> found;

    const QString certFile = qEnvironmentVariable("SSL_CERT_FILE");
    if (!certFile.isEmpty()) {
        const QList<QSslCertificate> certs = readPem(certFile);
        if (certs.isEmpty())
            problems << QStringLiteral("SSL_CERT_FILE %1 holds no PEM certificate").arg(certFile);
        found += certs;
    }

    const QStringList dirs =
        qEnvironmentVariable("SSL_CERT_DIR").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &dirPath : dirs) {
        const QDir dir(dirPath);
        if (!dir.exists()) {
            problems << QStringLiteral("SSL_CERT_DIR %1 is not a directory").arg(dirPath);
            continue;
        }
        // Counted over the whole directory, so files without certificates are no problem as long
        // as one other has some.
        int inDir = 0;
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Readable);
        for (const QFileInfo &entry : entries) {
            const QList<QSslCertificate> certs = readPem(entry.filePath());
            inDir += certs.size();
            found += certs;
        }
        if (inDir == 0)
            problems << QStringLiteral("SSL_CERT_DIR %1 holds no PEM certificate").arg(dirPath);
    }

    if (!found.isEmpty()) {
        // Setting a list ends Qt's loading of the system roots on demand, so they go in the
        // list too: a real server must still be trusted.
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        QList<QSslCertificate> all = config.caCertificates();
        const QList<QSslCertificate> more = QSslConfiguration::systemCaCertificates() + found;
        for (const QSslCertificate &cert : more) {
            if (!cert.isNull() && !all.contains(cert))
                all.append(cert);
        }
        config.setCaCertificates(all);
        QSslConfiguration::setDefaultConfiguration(config);
    }

    // With neither variable set the result is true; false can still go with certificates that were
    // added.
    if (error)
        *error = problems.join(QLatin1Char('\n'));
    return problems.isEmpty();
}
