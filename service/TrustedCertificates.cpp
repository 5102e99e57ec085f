#include "service/TrustedCertificates.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace {

QList<QSslCertificate> readPem(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Decoding is slow and each session start reads the same files again; keyed by the
    // contents, so a file that changed is read anew.
    static QHash<QByteArray, QList<QSslCertificate>> decoded;
    const QByteArray data = file.readAll();
    auto known = decoded.constFind(data);
    if (known == decoded.constEnd())
        known = decoded.insert(data, QSslCertificate::fromData(data, QSsl::Pem));
    return *known;
}

bool allTrusted(const QList<QSslCertificate> &certs, const QList<QSslCertificate> &trusted)
{
    return std::all_of(certs.begin(), certs.end(), [&](const QSslCertificate &cert) {
        return cert.isNull() || trusted.contains(cert);
    });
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

    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> all = config.caCertificates();
    // When an earlier call added them all, the system roots went in then too: reading those
    // again is what made each start slow.
    if (!allTrusted(found, all)) {
        // Setting a list ends Qt's loading of the system roots on demand, so they go in the
        // list too: a real server must still be trusted.
        const QList<QSslCertificate> more = QSslConfiguration::systemCaCertificates() + found;
        for (const QSslCertificate &cert : more) {
            if (!cert.isNull() && !all.contains(cert))
                all.append(cert);
        }
        config.setCaCertificates(all);
        QSslConfiguration::setDefaultConfiguration(config);
    }

    if (error)
        *error = problems.join(QLatin1Char('\n'));
    return problems.isEmpty();
}
