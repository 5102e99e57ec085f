#include "tests/support/JobServiceFixture.h"

#include "app/Framor.h"
#include "app/service/Gzip.h"
#include "app/service/Job.h"
#include "core/PrivateFiles.h"
#include "scene/Estimate.h"
#include "scene/Material.h"
#include "server/JobServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QTimerEvent>

namespace FramorTest {

QByteArray readFixture(const QString &name)
{
    QFile file(QStringLiteral(FRAMOR_FIXTURES_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tick(Framor *framor)
{
    QTimerEvent event(framor->lockTimerId());
    QCoreApplication::sendEvent(framor, &event);
}

void JobServiceFixture::startServer()
{
    m_server = std::make_unique<TestServer>();
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
}

void JobServiceFixture::beginTest()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Every start finds the program's files as a new user has them.
    QDir(privateDirectory()).removeRecursively();
    QSettings(QStringLiteral("framor"), QStringLiteral("user")).clear();
    QVERIFY(server().storeCatalogueList(listBody));
    QVERIFY(server().storeCatalogue(QStringLiteral("S100"),
                                    gzipCompress(readFixture(QStringLiteral("members.sql")))));
    QVERIFY(server().storeJob(reference, gzipCompress(readFixture(QStringLiteral("job.xml")))));
}

void JobServiceFixture::endTest()
{
    server().clearFailures();
    server().clearRecords();
    QVERIFY(server().useDefaultIdentity());
    Material::close();
    Estimate::close();
    clearCurrentJob();
    m_dir.reset();
}

QString JobServiceFixture::bootstrap(const QString &ref)
{
    const QString path = m_dir->filePath(QStringLiteral("bootstrap.xml"));
    const QByteArray xml = "<bootstrap><host>" + server().hostText().toUtf8() +
                           "</host><encryptionCode>" + m_server->sessionCode().toUtf8() +
                           "</encryptionCode><reference>" + ref.toHtmlEscaped().toUtf8() +
                           "</reference></bootstrap>";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(xml) == xml.size() ? path : QString();
}

} // namespace FramorTest
