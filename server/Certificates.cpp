/*
 * Makes and reads the certificate and key pairs used for the local server's TLS, by writing small
 * configuration files into a temporary directory and running the openssl command on them.
 * ensureServerFiles drives the making: it prepares the tls directory, has makeCa write the CA pair
 * if it is incomplete, then has makeLeaf sign a localhost pair with it. load goes the other way
 * and turns a pair on disk into Qt objects. A failing step ends the chain with false and a text in
 * *error, which is written without a null check.
 */
#include "server/Certificates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>

namespace {

const QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Blocks the caller until openssl has ended, for up to 10 seconds to start and 60 to finish. The
// arguments go over as a list, without a shell, so paths with blanks need no quoting.
bool runOpenssl(const QStringList &arguments, QString *error)
{
    QProcess process;
    // openssl reports its errors on stderr; merged into stdout, they are picked up by readAll for
    // the message below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForStarted(10000)) {
        *error = QStringLiteral("cannot run openssl: %1").arg(process.errorString());
        return false;
    }
    // The exit status and code mean something only once the process has finished, so the wait is
    // tested first. After a timeout the QProcess destructor kills the child that still runs.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("openssl %1 failed: %2")
                     .arg(arguments.value(0), QString::fromLocal8Bit(process.readAll()).trimmed());
        return false;
    }
    return true;
}

bool writeText(const QString &path, const QByteArray &text, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text) != text.size()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// The shift clears the top bit: 0xffffffffffffffff becomes 0x7fffffffffffffff.
QString randomSerial()
{
    // Positive and 63 bits, so that no two certificates of one CA share a serial.
    return QStringLiteral("0x%1").arg(QRandomGenerator::system()->generate64() >> 1, 0, 16);
}

// requestLines lands inside the [req] section, so each of its lines must end with a line break.
// The text ends inside [dn], so whatever a caller appends has to open a section of its own.
QByteArray requestConfig(const QString &commonName, const QByteArray &requestLines = {})
{
    QByteArray cn = commonName.toUtf8();
    // A line break would end the CN line, and the rest of the name would be read as further
    // configuration. "A\nB" becomes "A B".
    cn.replace('\n', ' ');
    return "[req]\nprompt = no\ndistinguished_name = dn\n" + requestLines + "[dn]\nCN = " + cn +
           "\n";
}

bool makeKeyPrivate(const QString &basePath, QString *error)
{
    if (!QFile::setPermissions(basePath + QStringLiteral(".key"), privateFile)) {
        *error = QStringLiteral("cannot make %1.key private").arg(basePath);
        return false;
    }
    return true;
}

} // namespace

bool Certificates::makeCa(const QString &basePath, const QString &commonName, QString *error)
{
    // The directory goes with its contents on each return, so the configuration leaves no trace;
    // the key and certificate are written to basePath, outside it.
    QTemporaryDir work;
    if (!work.isValid()) {
        *error = QStringLiteral("no temporary directory for openssl");
        return false;
    }
    const QString config = work.filePath(QStringLiteral("ca.cnf"));
    // x509_extensions names the [ca] section that follows; without that link openssl would not put
    // these extensions into the certificate.
    const QByteArray text = requestConfig(commonName, "x509_extensions = ca\n") +
                            "[ca]\n"
                            "basicConstraints = critical,CA:TRUE\n"
                            "keyUsage = critical,keyCertSign,cRLSign\n"
                            "subjectKeyIdentifier = hash\n";
    if (!writeText(config, text, error))
        return false;
    // With -x509 the command writes a self-signed certificate instead of a request. -nodes leaves
    // the key without a passphrase, which load relies on, as it passes none.
    if (!runOpenssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-new"),
                     QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                     QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                     QStringLiteral("-sha256"), QStringLiteral("-days"), QStringLiteral("3650"),
                     QStringLiteral("-set_serial"), randomSerial(), QStringLiteral("-config"),
                     config, QStringLiteral("-keyout"), basePath + QStringLiteral(".key"),
                     QStringLiteral("-out"), basePath + QStringLiteral(".pem")},
                    error))
        return false;
    return makeKeyPrivate(basePath, error);
}

// Works in two steps: openssl req makes a new key and a request, then openssl x509 has the CA sign
// it. Both files of the CA pair must exist by then.
bool Certificates::makeLeaf(const QString &basePath, const QString &caBasePath,
                            const QString &commonName, const QStringList &dnsNames,
                            const QStringList &ipAddresses, QString *error)
{
    QTemporaryDir work;
    if (!work.isValid()) {
        *error = QStringLiteral("no temporary directory for openssl");
        return false;
    }
    QStringList names;
    for (const QString &name : dnsNames)
        names << QStringLiteral("DNS:") + name;
    for (const QString &address : ipAddresses)
        names << QStringLiteral("IP:") + address;
    // One file serves both steps: the request reads [req] and [dn], the signing reads [leaf].
    const QString config = work.filePath(QStringLiteral("leaf.cnf"));
    QByteArray text = requestConfig(commonName) +
                      "[leaf]\nbasicConstraints = critical,CA:FALSE\n"
                      "keyUsage = critical,digitalSignature,keyEncipherment\n"
                      "extendedKeyUsage = serverAuth\n"
                      "subjectKeyIdentifier = hash\n"
                      "authorityKeyIdentifier = keyid\n";
    if (!names.isEmpty())
        text += "subjectAltName = " + names.join(QLatin1Char(',')).toUtf8() + "\n";
    if (!writeText(config, text, error))
        return false;
    const QString request = work.filePath(QStringLiteral("leaf.csr"));
    if (!runOpenssl({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-newkey"),
                     QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                     QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                     QStringLiteral("-config"), config, QStringLiteral("-keyout"),
                     basePath + QStringLiteral(".key"), QStringLiteral("-out"), request},
                    error))
        return false;
    if (!makeKeyPrivate(basePath, error))
        return false;
    // The extensions come from the [leaf] section through -extfile and -extensions, not from the
    // request, which carries none.
    return runOpenssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                       request, QStringLiteral("-CA"), caBasePath + QStringLiteral(".pem"),
                       QStringLiteral("-CAkey"), caBasePath + QStringLiteral(".key"),
                       QStringLiteral("-set_serial"), randomSerial(), QStringLiteral("-sha256"),
                       QStringLiteral("-days"), QStringLiteral("825"), QStringLiteral("-extfile"),
                       config, QStringLiteral("-extensions"), QStringLiteral("leaf"),
                       QStringLiteral("-out"), basePath + QStringLiteral(".pem")},
                      error);
}

bool Certificates::ensureServerFiles(const QString &dataDir, QString *error)
{
    const QString tlsDir = QDir(dataDir).filePath(QStringLiteral("tls"));
    // mkpath also succeeds when the directory exists, so its permissions are set anew on each
    // call. The owner needs the execute bit to enter a directory.
    if (!QDir().mkpath(tlsDir) ||
        !QFile::setPermissions(tlsDir, privateFile | QFileDevice::ExeOwner)) {
        *error = QStringLiteral("cannot make the directory %1").arg(tlsDir);
        return false;
    }
    const QString ca = caBasePath(dataDir);
    const QString server = serverBasePath(dataDir);
    // A pair counts only as a whole: if either file is gone, both are made again.
    const bool haveCa = QFileInfo::exists(ca + QStringLiteral(".pem")) &&
                        QFileInfo::exists(ca + QStringLiteral(".key"));
    if (!haveCa) {
        if (!makeCa(ca, QStringLiteral("framor jobserver local CA"), error))
            return false;
    }
    const bool haveServer = QFileInfo::exists(server + QStringLiteral(".pem")) &&
                            QFileInfo::exists(server + QStringLiteral(".key"));
    // A new CA has a new key, which the signature on an older server certificate would not match,
    // so the server pair is remade with it.
    if (!haveCa || !haveServer) {
        if (!makeLeaf(server, ca, QStringLiteral("localhost"), {QStringLiteral("localhost")},
                      {QStringLiteral("127.0.0.1")}, error))
            return false;
    }
    return true;
}

QString Certificates::caBasePath(const QString &dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("tls/ca"));
}

QString Certificates::serverBasePath(const QString &dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("tls/localhost"));
}

// The two results are assigned only after both files have been read and parsed, so a failure
// leaves the caller's objects as they were.
bool Certificates::load(const QString &basePath, QSslCertificate *certificate, QSslKey *key,
                        QString *error)
{
    QFile certFile(basePath + QStringLiteral(".pem"));
    QFile keyFile(basePath + QStringLiteral(".key"));
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1.pem and .key").arg(basePath);
        return false;
    }
    const QList<QSslCertificate> certs = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
    // QSslKey must be told the algorithm; Ec fits the prime256v1 keys made above.
    const QSslKey readKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    if (certs.isEmpty() || readKey.isNull()) {
        *error = QStringLiteral("%1.pem or .key holds no certificate or key").arg(basePath);
        return false;
    }
    *certificate = certs.first();
    *key = readKey;
    return true;
}
