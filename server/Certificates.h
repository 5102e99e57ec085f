#pragma once

#include <QStringList>

class QSslCertificate;
class QSslKey;

// Keys and certificates for the local server, made with the openssl command. A base path
// "dir/name" stands for the pair "dir/name.pem" (certificate) and "dir/name.key" (key, 0600).
class Certificates
{
public:
    // A self-signed CA.
    static bool makeCa(const QString &basePath, const QString &commonName, QString *error);

    // A server certificate signed by the CA at caBasePath, for the given names and addresses.
    static bool makeLeaf(const QString &basePath, const QString &caBasePath,
                         const QString &commonName, const QStringList &dnsNames,
                         const QStringList &ipAddresses, QString *error);

    // The data directory's CA and localhost certificate (DNS:localhost, IP:127.0.0.1), made
    // when missing. The directory "tls" in it is private to the user.
    static bool ensureServerFiles(const QString &dataDir, QString *error);
    static QString caBasePath(const QString &dataDir);
    static QString serverBasePath(const QString &dataDir);

    static bool load(const QString &basePath, QSslCertificate *certificate, QSslKey *key,
                     QString *error);
};
