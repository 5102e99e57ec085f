/*
 * Drives the whole program against a job server in the same process, through start-up, loading, a
 * simulated crash and recovery. The server is started once and kept, while beginTest and endTest
 * give each test its own folder, stored data and settings. A start writes a bootstrap file that
 * points to the server, hands it to Program::start and waits until the windows are in tabs.
 * Recovery takes two runs in order: editAndCrash leaves the file behind and startRecovered picks
 * it up.
 */
#include "tests/support/JobServiceFixture.h"

#include "app/Framor.h"
#include "app/Program.h"
#include "app/WindowSet.h"
#include "core/PrivateFiles.h"
#include "core/ProgramEnd.h"
#include "scene/Estimate.h"
#include "scene/Material.h"
#include "server/JobServer.h"
#include "service/Gzip.h"
#include "service/Job.h"
#include "service/JobSave.h"
#include "service/JobSession.h"
#include "service/PostHeader.h"
#include "service/Session.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SampleData.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTimerEvent>

namespace FramorTest {

QByteArray readFixture(const QString &name)
{
    QFile file(QStringLiteral(FRAMOR_FIXTURES_DIR "/") + name);
    // A missing fixture gives the same result as an empty one, so a wrong name shows only in what
    // is made of the bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tick(Framor *framor)
{
    QTimerEvent event(framor->lockTimerId());
    // sendEvent delivers at once, so the handler has run by the time tick returns. The event
    // carries the id of the lock timer for the handler to recognise.
    QCoreApplication::sendEvent(framor, &event);
}

PostHeader jobUploadRequest(const QString &reference, const QByteArray &gzip)
{
    // The program's own, checked byte for byte against the rule in the service tests.
    return JobSave::uploadRequest(reference, gzip);
}

bool takeJobLock(const QString &reference)
{
    JobSession session;
    return session.updateLock(true, reference).ok;
}

void JobServiceFixture::startServer()
{
    m_server = std::make_unique<TestServer>();
    QString error;
    // QVERIFY2 leaves only this function when it fails; the calling test function goes on unless
    // it checks for the failure itself.
    QVERIFY2(m_server->start(&error), qPrintable(error));
}

void JobServiceFixture::beginTest()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Every start finds the program's files as a new user has them.
    QDir(privateDirectory()).removeRecursively();
    // The settings are kept apart from the private folder and need clearing of their own. Removing
    // that folder has already taken away any recovery file of an earlier test, which would
    // otherwise bring up the recovery offer.
    QSettings(QStringLiteral("framor"), QStringLiteral("user")).clear();
    QVERIFY(server().storeCatalogueList(listBody));
    QVERIFY(server().storeCatalogue(QStringLiteral("S100"),
                                    gzipCompress(readFixture(QStringLiteral("members.sql")))));
    QVERIFY(server().storeJob(reference, gzipCompress(readFixture(QStringLiteral("job.xml")))));
}

void JobServiceFixture::endTest()
{
    // A test that ended its program by a signal leaves the next one a fresh start.
    ProgramEnd::resetForTests();
    // The server outlives the test, so injected failures, recorded requests and a changed identity
    // would carry over into the next one.
    server().clearFailures();
    server().clearRecords();
    QVERIFY(server().useDefaultIdentity());
    Material::close();
    Estimate::close();
    clearCurrentJob();
    m_dir.reset();
}

void JobServiceFixture::serveSampleJob(const QString &ref)
{
    QVERIFY(server().storeCatalogueList(readSample(QStringLiteral("catalogs/list.txt"))));
    QVERIFY(server().storeCatalogue(
        QStringLiteral("NorthlineSF200"),
        gzipCompress(readSample(QStringLiteral("catalogs/NorthlineSF200.sql")))));
    QVERIFY(server().storeJob(ref, gzipCompress(readSample(QStringLiteral("jobs/1001.xml")))));
}

QString JobServiceFixture::bootstrap(const QString &ref)
{
    const QString path = m_dir->filePath(QStringLiteral("bootstrap.xml"));
    // Only the reference is escaped, so that one such as A&B keeps the XML well formed; the host
    // and the session code go in as they are.
    const QByteArray xml = "<bootstrap><host>" + server().hostText().toUtf8() +
                           "</host><encryptionCode>" + m_server->sessionCode().toUtf8() +
                           "</encryptionCode><reference>" + ref.toHtmlEscaped().toUtf8() +
                           "</reference></bootstrap>";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(xml) == xml.size() ? path : QString();
}

std::unique_ptr<Framor> JobServiceFixture::startProgram(int *exitCode, const QString &ref)
{
    *exitCode = -99;
    // Until Program::start is reached the exit code stays at -99, so a bootstrap file that could
    // not be written can be told from a start-up that ended early.
    const QString path = bootstrap(ref);
    if (path.isEmpty())
        return nullptr;
    return Program::start({QStringLiteral("framor"), path}, exitCode);
}

QString JobServiceFixture::crashFilePath()
{
    // Built from the fixed reference, so for 6001 it is frm-6001.tmp; a program started with
    // another ref is not covered.
    return QDir(privateDirectory())
        .filePath(QStringLiteral("frm-") + reference + QStringLiteral(".tmp"));
}

QString JobServiceFixture::baseFilePath()
{
    return QDir(privateDirectory())
        .filePath(QStringLiteral("frm-") + reference + QStringLiteral(".base"));
}

std::unique_ptr<Framor> JobServiceFixture::startLoaded()
{
    int code = -99;
    std::unique_ptr<Framor> framor = startProgram(&code);
    // When loading does not finish, the local pointer still owns the program and destroys it on
    // return.
    return framor && waitLoaded(framor.get()) ? std::move(framor) : nullptr;
}

bool JobServiceFixture::waitLoaded(Framor *framor, int tabs)
{
    // The tab count alone is not enough: the tabs may be there while the progress bar still shows
    // work going on.
    return waitFor([&] { return framor->windowSet()->count() == tabs && !framor->progressBar(); },
                   20000);
}

bool JobServiceFixture::editAndCrash(const QString &jobname)
{
    // Declared before the program, so it is destroyed after it and still catches a box shown
    // during destruction. Any box makes the result false.
    MessageRecorder recorder;
    std::unique_ptr<Framor> framor = startLoaded();
    if (!framor)
        return false;
    // Written straight into the job, without going through a window; the tick that follows is what
    // puts it into the recovery file.
    currentJob()->jobname = jobname;
    tick(framor.get());
    Material::close();
    return recorder.isEmpty() && QFile::exists(framor->crashFilePath());
}

std::unique_ptr<Framor>
JobServiceFixture::startRecovered(MessageRecorder *recorder, const QString &jobname,
                                  const QList<QMessageBox::StandardButton> &later)
{
    // Queued before the start because the recovery offer comes up while the program is loading.
    // Yes goes first, as the answers are used in order.
    recorder->queueAnswers(QList<QMessageBox::StandardButton>{QMessageBox::Yes} + later);
    std::unique_ptr<Framor> framor = startLoaded();
    // The name set by editAndCrash exists only in the recovery file, so finding it here proves
    // that the job came from there and not from the server.
    if (!framor || !currentJob() || currentJob()->jobname != jobname)
        return nullptr;
    return framor;
}

void JobServiceFixture::closeWithoutSaving(Framor *framor)
{
    MessageRecorder recorder;
    // The answer must be waiting before close(), which asks about saving while it runs. The caller
    // still owns the program afterwards.
    recorder.queueAnswers({QMessageBox::No});
    framor->close();
    Material::close();
}

} // namespace FramorTest
