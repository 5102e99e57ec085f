/*
 * Prepares and clears the state that main-window command tests share. beginCase() loads the
 * fixture database and makes the temporary folder, then startWithTabs() or makeJob() adds what a
 * test needs. The window accessors dereference m_framor, so call them between startWithTabs() and
 * endCase().
 */
#include "tests/app/MainWindowCase.h"

#include "app/Framor.h"
#include "app/WindowSet.h"
#include "scene/ElevationView.h"
#include "service/Job.h"
#include "tests/app/CommandAnswers.h"
#include "tests/support/Catalogue.h"

#include <QTemporaryDir>
#include <QTest>

namespace FramorTest {

// Defined here because the header merely forward-declares Framor and QTemporaryDir, and unique_ptr
// needs complete types to destroy them.
MainWindowCase::MainWindowCase() = default;

MainWindowCase::~MainWindowCase() = default;

void MainWindowCase::beginCase()
{
    QString error;
    QVERIFY2(loadFixtureCatalogue(QStringLiteral("members.sql"), &error), qPrintable(error));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void MainWindowCase::endCase()
{
    // The window goes first, before the job and the folder set up around it.
    m_framor.reset();
    clearCurrentJob();
    m_dir.reset();
}

void MainWindowCase::startWithTabs()
{
    m_framor = std::make_unique<Framor>();
    m_framor->startup();
    m_framor->windowSet()->addNewWindow(QStringLiteral("A"), QStringLiteral("S100"));
    m_framor->windowSet()->addNewWindow(QStringLiteral("B"), QStringLiteral("S100"));
    QCOMPARE(m_framor->currentWindow(), windowB());
}

QAction *MainWindowCase::act(const char *name)
{
    return mainAction(*m_framor, name);
}

QAction *MainWindowCase::action(const QString &name)
{
    return mainAction(*m_framor, qPrintable(name));
}

Window *MainWindowCase::windowA() const
{
    return m_framor->windowSet()->view(0)->window();
}

Window *MainWindowCase::windowB() const
{
    return m_framor->windowSet()->view(1)->window();
}

void MainWindowCase::makeJob(const QString &name, int id)
{
    Job *job = replaceCurrentJob();
    job->jobname = name;
    job->jobId = id;
}

} // namespace FramorTest
