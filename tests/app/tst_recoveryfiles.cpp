#include "app/Framor.h"
#include "service/Gzip.h"
#include "service/Job.h"
#include "service/JobWriter.h"
#include "core/PrivateFiles.h"
#include "scene/Material.h"
#include "server/JobServer.h"
#include "tests/support/JobServiceFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <algorithm>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using FramorTest::MessageRecorder;
using FramorTest::tick;

namespace {

const QString foundTempFile =
    QStringLiteral("question: Found Temp File / Do you want to recover from a TempFile?\nA temp "
                   "file can be from a crash or saving problems (internet down)");
const QString notConfirmed = QStringLiteral(
    "question: Server Copy Not Confirmed / Framor could not confirm which copy of the job on the "
    "server the recovered changes started from: the file that names it beside the recovery file "
    "was missing or could not be read.\n\nKeep the server's copy: nothing is sent; your changes "
    "stay in this window and in the recovery file.\nReplace it with yours: whatever the server's "
    "copy holds that your changes do not is lost.");
const QString noCrashProtection =
    QStringLiteral("warning: Warning / Could not create a temp file for crash protection");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Whether anyone opens a named pipe: every open of it is seen as it happens (inotify), however
// soon it is closed again. Now and then the writing end is opened for a moment too, so that a
// reader that waits in its open goes on with nothing read and the test fails instead of hanging;
// that open of its own is not counted, and it succeeds only while some reader has the pipe open.
class PipeWatch
{
public:
    explicit PipeWatch(const QString &path)
        : m_path(QFile::encodeName(path))
        , m_events(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_events < 0 || ::inotify_add_watch(m_events, m_path.constData(), IN_OPEN) < 0)
            qFatal("cannot watch %s", m_path.constData());
        m_thread = std::thread([this] { run(); });
    }
    ~PipeWatch()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_events);
    }
    PipeWatch(const PipeWatch &) = delete;
    PipeWatch &operator=(const PipeWatch &) = delete;

    // Opens by anyone but the watch, so far.
    int opens()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_events, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                m_seen += (event->mask & IN_OPEN) ? 1 : 0;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        // An open of the watch's own happens only while another holds the pipe open.
        const int own = m_own;
        return own > 0 ? std::max(1, m_seen - own) : m_seen;
    }

private:
    void run()
    {
        while (!m_stop) {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ++m_own;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    const QByteArray m_path;
    const int m_events;
    int m_seen = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_own{0};
    std::thread m_thread;
};

} // namespace

// The crash-recovery file and the base file beside it, as the next start finds them: read only
// when they are regular files, the base within a bound, and a base that is not known is said
// for what it is.
class RecoveryFilesTest : public QObject, protected FramorTest::JobServiceFixture
{
    Q_OBJECT

private:
    QString basePath() const
    {
        return QDir(privateDirectory()).filePath(QStringLiteral("frm-6001.base"));
    }
    QString textPath() const
    {
        return QDir(privateDirectory()).filePath(QStringLiteral("frm-6001.tmp"));
    }

private Q_SLOTS:
    void initTestCase() { startServer(); }
    void init() { beginTest(); }
    void cleanup() { endTest(); }

    void restore_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("kept") << "kept" << true;
        QTest::newRow("its copy first, then megabytes of other lines") << "long" << true;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("empty") << "empty" << false;
        QTest::newRow("a directory") << "directory" << false;
        QTest::newRow("a named pipe") << "pipe" << false;
        // Only the start of a file that long is read.
        QTest::newRow("its copy past the reader's bound") << "past the bound" << false;
    }

    // After a restore the first save replaces the server's copy without asking only when the
    // base file names the copy that the edits started from; otherwise it asks, saying that this
    // could not be confirmed, not that anyone changed the job.
    void restore()
    {
        QFETCH(QString, base);
        QFETCH(bool, confirmed);
        QVERIFY(editAndCrash(QStringLiteral("Recovered work")));
        QVERIFY(QFile::exists(basePath()));
        const QByteArray kept = readFile(basePath());
        const QByteArray junk = QByteArray(64, 'z') + '\n';
        std::unique_ptr<PipeWatch> watch;
        if (base != QLatin1String("kept"))
            QVERIFY(QFile::remove(basePath()));
        if (base == QLatin1String("long")) {
            QVERIFY(writeFile(basePath(), kept + junk.repeated(40000)));
        } else if (base == QLatin1String("empty")) {
            QVERIFY(writeFile(basePath(), QByteArray()));
        } else if (base == QLatin1String("directory")) {
            QVERIFY(QDir().mkdir(basePath()));
        } else if (base == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(basePath()).constData(), 0600), 0);
            watch = std::make_unique<PipeWatch>(basePath());
        } else if (base == QLatin1String("past the bound")) {
            // Some 3 MB: far past the 1024 lines that are read.
            QVERIFY(writeFile(basePath(), junk.repeated(50000) + kept));
        }
        const QByteArray before = server().storedJob(reference);

        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = startRecovered(
            &recorder, QStringLiteral("Recovered work"), {Messages::namedButton(0)});
        QVERIFY(framor);
        QCOMPARE(framor->saveJob(), confirmed);
        QStringList expected{foundTempFile};
        if (!confirmed)
            expected << notConfirmed;
        // A base that cannot be written is said once.
        if (base == QLatin1String("directory"))
            expected << noCrashProtection + "\nCannot open " + basePath() +
                            " for writing: Filename refers to a directory";
        QCOMPARE(recorder.summary(), expected);
        if (!confirmed) {
            QCOMPARE(recorder.boxes().at(1).defaultButton, Messages::namedButton(0));
            QCOMPARE(server().storedJob(reference), before);
        } else {
            QByteArray stored;
            QString error;
            QVERIFY(gzipDecompress(server().storedJob(reference), &stored, &error));
            QVERIFY(stored.contains("<jobname>Recovered work</jobname>"));
        }
        if (watch)
            QCOMPARE(watch->opens(), 0);
        closeWithoutSaving(framor.get());
    }

    // A recovery file that is a named pipe does not hold up the start: it is not read, and the
    // job comes from the server.
    void recoveryFileIsAPipe()
    {
        QVERIFY(!privateDirectory().isEmpty());
        QCOMPARE(::mkfifo(QFile::encodeName(textPath()).constData(), 0600), 0);
        PipeWatch watch(textPath());
        MessageRecorder recorder;
        recorder.queueAnswers({QMessageBox::Yes});
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        QCOMPARE(watch.opens(), 0);
        QCOMPARE(recorder.summary(),
                 (QStringList{foundTempFile,
                              "warning: Error / Sorry this couldn't be opened... Removing"}));
        QCOMPARE(currentJob()->jobname, QStringLiteral("Fixture job"));
        QVERIFY(framor->loadCounts());
        // Written anew from the job as it came.
        QCOMPARE(readFile(textPath()), FramorTest::readFixture(QStringLiteral("job.xml")));
        closeWithoutSaving(framor.get());
    }

    // A base file that cannot be written is told of once a session, naming it, however often
    // the recovery file is written.
    void unwritableBaseIsSaidOnce()
    {
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        QVERIFY(recorder.isEmpty());
        QVERIFY(QFile::remove(basePath()));
        QVERIFY(QDir().mkdir(basePath()));
        currentJob()->jobname = QStringLiteral("Ticked work");
        tick(framor.get());
        tick(framor.get());
        QVERIFY(framor->saveJob());
        tick(framor.get());
        QCOMPARE(recorder.summary(),
                 QStringList{noCrashProtection + "\nCannot open " + basePath() +
                             " for writing: Filename refers to a directory"});
        // The recovery file itself is written all the same.
        QVERIFY(readFile(textPath()).contains("Ticked work"));
        closeWithoutSaving(framor.get());
    }
};

FRAMOR_TEST_MAIN(RecoveryFilesTest)
#include "tst_recoveryfiles.moc"
