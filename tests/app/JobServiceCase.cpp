/*
 * Runs the program against a test job server and clears up between runs. startJobServer has to
 * come first, as it starts the server and loads the job text; start or startOwn then opens a
 * window, and closeWithoutSaving ends that run.
 */
#include "tests/app/JobServiceCase.h"

#include "app/WindowSet.h"
#include "core/CheckedFile.h"
#include "scene/Material.h"
#include "service/Gzip.h"

#include <QFile>
#include <QGuiApplication>
#include <QTest>

namespace JobServiceTests {

QByteArray readFile(const QString &path, bool *found)
{
    QFile file(path);
    const bool ok = file.open(QIODevice::ReadOnly);
    if (found)
        *found = ok;
    // A file that cannot be opened and an empty one both give an empty array; only *found tells
    // them apart.
    return ok ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray gunzip(const QByteArray &data)
{
    QByteArray out;
    QString error;
    // On failure, whatever was unpacked so far is dropped.
    return gzipDecompress(data, &out, &error) ? out : QByteArray();
}

QStringList tabTitles(const Framor *framor)
{
    QStringList titles;
    for (int i = 0; i < framor->windowSet()->count(); ++i)
        titles << framor->windowSet()->tabText(i);
    return titles;
}

void JobServiceCase::startJobServer()
{
    startServer();
    server().addSession(QStringLiteral("other-session"));
    // Long enough for the probes that look in during a slow reply.
    server().setSlowReplyDelay(400);
    m_jobText = FramorTest::readFixture(QStringLiteral("job.xml"));
    QVERIFY(!m_jobText.isEmpty());
}

void JobServiceCase::endJobTest()
{
    setFileWriteLimitForTests(-1);
    // Override cursors stack, and each restore takes off one, so a test that stopped midway may
    // need several.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    endTest();
}

std::unique_ptr<Framor> JobServiceCase::start(const QString &ref, int *exitCode)
{
    // Stays -99 unless startProgram sets a code.
    int code = -99;
    std::unique_ptr<Framor> framor = startProgram(&code, ref);
    if (exitCode)
        *exitCode = code;
    return framor;
}

std::unique_ptr<Framor> JobServiceCase::startOwn(Framor **framorOut, const QString &ref)
{
    // The pointer goes out before loadFile, so code run during loading can reach the window; the
    // returned unique_ptr owns it.
    auto framor = std::make_unique<Framor>();
    *framorOut = framor.get();
    framor->loadFile(bootstrap(ref));
    framor->show();
    return framor;
}

void JobServiceCase::closeWithoutSaving(Framor *framor, MessageRecorder *recorder)
{
    // Queued before close, which asks about saving before it returns.
    recorder->queueAnswers({QMessageBox::No});
    framor->close();
    Material::close();
}

void JobServiceCase::seedCatalogue(const QByteArray &sql, const QByteArray &list)
{
    QVERIFY(server().storeCatalogueList(list));
    QVERIFY(server().storeCatalogue(catalogue, gzipCompress(sql)));
}

} // namespace JobServiceTests
