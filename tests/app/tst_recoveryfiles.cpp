#include "app/Framor.h"
#include "service/Gzip.h"
#include "service/Job.h"
#include "service/JobWriter.h"
#include "core/CheckedFile.h"
#include "core/PrivateFiles.h"
#include "scene/Material.h"
#include "scene/Window.h"
#include "server/JobServer.h"
#include "tests/app/JobServiceCase.h"
#include "tests/support/JobServiceFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using FramorTest::MessageRecorder;
using FramorTest::tick;
using JobServiceTests::changedOnServer;
using JobServiceTests::foundTempFile;
using JobServiceTests::notConfirmed;
using JobServiceTests::readFile;
using JobServiceTests::writeFile;

namespace {

const QString baseNotWritten = QStringLiteral(
    "warning: Warning / The recovery file was written, but not the base file beside it that names "
    "the copy of the job on the server your changes started from: after a crash, the first save "
    "asks before it replaces that copy.");

bool isFileOfItsOwn(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

bool isPipe(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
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
        struct stat status = {};
        if (m_events < 0 || ::inotify_add_watch(m_events, m_path.constData(), IN_OPEN) < 0 ||
            ::stat(m_path.constData(), &status) != 0)
            qFatal("cannot watch %s", m_path.constData());
        m_inode = status.st_ino;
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
                // Only an open of the watched pipe is an event; a file that took its name is
                // another.
                struct stat status = {};
                if (::fstat(fd, &status) == 0 && status.st_ino == m_inode)
                    ++m_own;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    const QByteArray m_path;
    const int m_events;
    ino_t m_inode = 0;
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
            expected << baseNotWritten + "\nCannot open " + basePath() +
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
        QCOMPARE(recorder.summary(), QStringList{baseNotWritten + "\nCannot open " + basePath() +
                                                 " for writing: Filename refers to a directory"});
        // The recovery file itself is written all the same.
        QVERIFY(readFile(textPath()).contains("Ticked work"));
        closeWithoutSaving(framor.get());
    }

    // The recovery text does not fit on the disk during a save, though the small base would;
    // the server keeps the upload, but the verification reads it garbled. The base beside the
    // older text must not name that upload, or a restore of the older text would replace it
    // without a question.
    void baseNeverNamesMoreThanItsText()
    {
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        MessageRecorder recorder;
        currentJob()->jobname = QStringLiteral("Ticked work");
        tick(framor.get());
        const QByteArray text = readFile(textPath());
        const QByteArray base = readFile(basePath());
        QVERIFY(text.size() > 4000 && base.size() < 1000);

        currentJob()->jobname = QStringLiteral("Sent, not on disk");
        setFileWriteLimitForTests(2000, privateDirectory());
        server().setFailure(getJobPath, JobServer::Failure::WrongVerifyBytes, 1, 1);
        QVERIFY(!framor->saveJob());
        setFileWriteLimitForTests(-1);
        QCOMPARE(readFile(textPath()), text);
        QCOMPARE(readFile(basePath()), base);
        const QByteArray sent = server().storedJob(reference);

        // A crash, and a restore of the older text.
        framor.reset();
        Material::close();
        recorder.clear();
        framor =
            startRecovered(&recorder, QStringLiteral("Ticked work"), {Messages::namedButton(0)});
        QVERIFY(framor);
        QVERIFY(!framor->saveJob());
        QCOMPARE(recorder.summary(), (QStringList{foundTempFile, changedOnServer}));
        QCOMPARE(server().storedJob(reference), sent);
        closeWithoutSaving(framor.get());
    }

    void linkInPlace_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("pipe"); // the link's target: a named pipe, else a file
        for (const char *file :
             {"recovery file, written", "recovery file, read", "base, written", "base, read",
              "catalogue, written", "catalogue, read", "drawing, written"}) {
            QTest::addRow("%s, to a file", file) << file << false;
            QTest::addRow("%s, to a named pipe", file) << file << true;
        }
    }

    // A link in place of a private file is never written or read through: the file written is
    // one of its own in the private folder, the link gone, and its target untouched.
    void linkInPlace()
    {
        QFETCH(QString, file);
        QFETCH(bool, pipe);
        const bool written = file.endsWith(QLatin1String("written"));
        const QByteArray job = FramorTest::readFixture(QStringLiteral("job.xml"));
        const QString catalogue = QDir(privateDirectory()).filePath(QStringLiteral("frm-S100"));
        QString path;
        std::unique_ptr<Framor> framor;
        if (file.startsWith(QLatin1String("recovery")) || file.startsWith(QLatin1String("base"))) {
            path = file.startsWith(QLatin1String("recovery")) ? textPath() : basePath();
            if (written) {
                framor = startLoaded();
                QVERIFY(framor);
            } else {
                QVERIFY(editAndCrash(QStringLiteral("Recovered work")));
            }
        } else if (file.startsWith(QLatin1String("catalogue"))) {
            path = catalogue;
            framor = startLoaded(); // the catalogue cached as it came
            QVERIFY(framor);
            closeWithoutSaving(framor.get());
            framor.reset();
            // A newer catalogue on the server: it is downloaded and written again.
            if (written)
                QVERIFY(
                    server().storeCatalogueList("Version 4.12 build 7\r\nS100\t2010-11-06\r\n"));
        } else {
            framor = startLoaded();
            QVERIFY(framor);
            const QString drawings = QDir(privateDirectory()).filePath(QStringLiteral("drawings"));
            QVERIFY(QDir().mkpath(drawings));
            path = drawings + QStringLiteral("/W1.pdf");
        }

        // Its target, outside the private folder, as another program might have it.
        const QString target = FramorTest::freshTempDir() + QStringLiteral("/elsewhere");
        QFile::remove(target);
        const QByteArray targetBytes = file.startsWith(QLatin1String("base")) ? readFile(path)
                                       : file.startsWith(QLatin1String("catalogue"))
                                           ? readFile(catalogue)
                                           : job;
        std::unique_ptr<PipeWatch> watch;
        if (pipe) {
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
            watch = std::make_unique<PipeWatch>(target);
        } else {
            QVERIFY(writeFile(target, targetBytes));
        }
        QFile::remove(path);
        QVERIFY(QFile::link(target, path));

        MessageRecorder recorder;
        server().clearRecords();
        if (file == QLatin1String("recovery file, written") ||
            file == QLatin1String("base, written")) {
            currentJob()->jobname = QStringLiteral("Ticked work");
            tick(framor.get());
            QVERIFY(recorder.isEmpty());
            QVERIFY(readFile(file.startsWith(QLatin1String("recovery")) ? path : textPath())
                        .contains("Ticked work"));
        } else if (file == QLatin1String("recovery file, read")) {
            recorder.queueAnswers({QMessageBox::Yes});
            framor = startLoaded();
            QVERIFY(framor);
            QCOMPARE(recorder.summary(),
                     (QStringList{foundTempFile,
                                  "warning: Error / Sorry this couldn't be opened... Removing"}));
            QCOMPARE(currentJob()->jobname, QStringLiteral("Fixture job"));
        } else if (file == QLatin1String("base, read")) {
            // The same base, but through a link: not read, so not confirmed.
            framor = startRecovered(&recorder, QStringLiteral("Recovered work"),
                                    {Messages::namedButton(0)});
            QVERIFY(framor);
            QVERIFY(!framor->saveJob());
            QCOMPARE(recorder.summary(), (QStringList{foundTempFile, notConfirmed}));
        } else if (file.startsWith(QLatin1String("catalogue"))) {
            framor = startLoaded();
            QVERIFY(framor);
            QVERIFY(recorder.isEmpty());
            // Not read through the link: fetched again.
            QCOMPARE(server().requestCount(QStringLiteral("/getCatalog.php")), 1);
        } else {
            QVERIFY(framor->windowList().first()->printToPdf(QPageSize(QPageSize::Letter),
                                                             QPageLayout::Landscape));
        }

        if (pipe) {
            QVERIFY(isPipe(target));
            QCOMPARE(watch->opens(), 0);
        } else {
            QCOMPARE(readFile(target), targetBytes);
        }
        // Whatever was written in its place is a file of its own.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            QVERIFY2(isFileOfItsOwn(path), qPrintable(path));
        if (written || file == QLatin1String("recovery file, read") ||
            file == QLatin1String("catalogue, read"))
            QVERIFY2(isFileOfItsOwn(path), qPrintable(path));
        closeWithoutSaving(framor.get());
    }
};

FRAMOR_TEST_MAIN(RecoveryFilesTest)
#include "tst_recoveryfiles.moc"
