#include "app/Framor.h"
#include "app/WindowSet.h"
#include "scene/Material.h"
#include "server/JobServer.h"
#include "service/Gzip.h"
#include "tests/support/JobServiceFixture.h"
#include "tests/support/LargeJob.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <memory>

using FramorTest::MessageRecorder;
using FramorTest::waitFor;

namespace {

constexpr int largeJobWindows = 2000;

// The longest stretch in which the event loop ran no timer while it lived, and the share of a
// core the process had meanwhile (a loaded machine stretches every step of the program alike),
// and the values the start-up progress bar showed.
class EventGaps
{
public:
    explicit EventGaps(const std::function<QProgressBar *()> &bar)
        : m_bar(bar)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_wall.start();
        m_sinceTick.start();
        m_cpuStart = std::clock();
        m_timer.start();
    }

    void stop()
    {
        m_timer.stop();
        tick();
        const double cpuMs = double(std::clock() - m_cpuStart) * 1000.0 / CLOCKS_PER_SEC;
        m_share = std::clamp(cpuMs / std::max<qint64>(1, m_wall.elapsed()), 0.05, 1.0);
    }

    qint64 longestMs() const { return m_longest; }
    double share() const { return m_share; }
    // The longest stretch as it would have been with a core to itself.
    double longestOnOwnCoreMs() const { return m_longest * m_share; }
    int progressValues() const { return int(m_values.size()); }

private:
    void tick()
    {
        m_longest = std::max(m_longest, m_sinceTick.restart());
        if (QProgressBar *bar = m_bar())
            m_values.insert(bar->value());
    }

    std::function<QProgressBar *()> m_bar;
    QTimer m_timer;
    QElapsedTimer m_wall;
    QElapsedTimer m_sinceTick;
    std::clock_t m_cpuStart = 0;
    qint64 m_longest = 0;
    double m_share = 1;
    QSet<int> m_values;
};

} // namespace

class LargeJobTest : public QObject, protected FramorTest::JobServiceFixture
{
    Q_OBJECT

private:
    std::unique_ptr<Framor> start()
    {
        int code = -99;
        return startProgram(&code);
    }

private Q_SLOTS:
    void initTestCase() { startServer(); }

    void init()
    {
        beginTest();
        const QByteArray job = FramorTest::repeatedWindowsJob(
            FramorTest::readFixture(QStringLiteral("job.xml")), largeJobWindows);
        QVERIFY(!job.isEmpty());
        QVERIFY(server().storeJob(reference, gzipCompress(job)));
    }

    void cleanup() { endTest(); }

    // From the bootstrap file to the last tab, the window keeps answering: events every 200 ms
    // at the longest (of the process's own time), and the progress bar moves.
    void loadKeepsAnswering()
    {
        MessageRecorder recorder;
        Framor *framor = nullptr;
        EventGaps gaps([&framor] { return framor ? framor->progressBar() : nullptr; });
        std::unique_ptr<Framor> started = start();
        framor = started.get();
        QVERIFY(framor);
        QVERIFY(waitFor(
            [&] {
                return framor->windowSet()->count() == largeJobWindows && !framor->progressBar();
            },
            300000));
        gaps.stop();
        qInfo("longest stretch without events: %lld ms with %.0f %% of a core (%.0f ms)",
              gaps.longestMs(), gaps.share() * 100, gaps.longestOnOwnCoreMs());
        QVERIFY2(gaps.longestOnOwnCoreMs() <= 200,
                 qPrintable(QStringLiteral("%1 ms without events").arg(gaps.longestMs())));
        QVERIFY2(
            gaps.progressValues() >= 10,
            qPrintable(QStringLiteral("the bar showed %1 values").arg(gaps.progressValues())));
        QVERIFY(recorder.isEmpty());
        closeWithoutSaving(framor);
    }

    // A close while the job loads ends the load and the program, with nothing to save: the
    // lock goes back and no recovery file is written of a job only partly read.
    void closeDuringLoad()
    {
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(framor);
        // As a user would, once the first window shows while the others are read: from the
        // events the load runs.
        QElapsedTimer sinceClose;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (framor->windowSet()->count() == 0)
                return;
            watch.stop();
            sinceClose.start();
            framor->close();
        });
        watch.start();
        QVERIFY(waitFor([&] { return sinceClose.isValid() && !framor->isVisible(); }, 300000));
        qInfo("closed %lld ms after the close was asked for", sinceClose.elapsed());
        QCOMPARE(recorder.summary(), QStringList());
        QVERIFY(framor->windowSet()->count() < largeJobWindows);
        QVERIFY(!framor->loadCounts());
        QVERIFY(server().lockHolder(reference).isEmpty());
        QVERIFY(!QFile::exists(framor->crashFilePath()));
        Material::close();
    }
};

FRAMOR_TEST_MAIN(LargeJobTest)
#include "tst_largejob.moc"
