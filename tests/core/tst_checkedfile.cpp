/*
 * Checks that writeFileChecked either replaces a file completely or leaves what was there alone. A
 * test sets up the target path inside a fresh temporary directory, makes the call, then looks at
 * the result from outside: the bytes, the permission bits and the directory listing. Failure is
 * provoked in two ways, by a file-size limit around a callback and by setFileWriteLimitForTests,
 * whose setting outlives the call and so has to be lifted again. The remaining tests cover paths
 * that cannot be written and targets that are links or pipes.
 */
#include "tests/support/FileMode.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestMain.h"

#include "core/CheckedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using FramorTest::LimitedRun;
using FramorTest::makeFile;
using FramorTest::modeOf;

namespace {

// The marker for a file that won't open keeps a missing file distinct from an empty one, which
// reads as no bytes.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Bytes that no cut-short copy could pass for.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The letters repeat every 23 bytes, which fits no power-of-two buffer: 4096 % 23 is 2, so
    // byte 4096 is 'c' where a block written twice would have 'a'.
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 23);
    return bytes;
}

int umaskedMode(int mode)
{
    // The mask can only be read by setting it, so it is zeroed for a moment and put back. With a
    // mask of 022, 0666 becomes 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mode & ~int(mask);
}

} // namespace

// Qt Test calls init and cleanup around every data row, so no row sees files or a write limit left
// by another.
class CheckedFileTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString target() const { return m_dir->filePath(QStringLiteral("target")); }

    // Only the target may be there: no half-written neighbour is left behind.
    QStringList entries() const
    {
        // Hidden and System matter here: without them a leftover with a dot name, a pipe or a
        // dangling link would go unnoticed.
        return QDir(m_dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>(FramorTest::freshTempDir() + "/XXXXXX");
        QVERIFY(m_dir->isValid());
    }

    // Runs even when a QVERIFY has returned early from the test, so a limit set there cannot fail
    // the writes of later tests.
    void cleanup() { setFileWriteLimitForTests(-1); }

    void writes_data()
    {
        QTest::addColumn<int>("oldMode"); // -1: no old file
        QTest::addColumn<int>("access");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("mode");
        const int kept = int(FileAccess::Kept);
        const int owner = int(FileAccess::OwnerOnly);
        // With Kept, a new file gets the mode the umask leaves, so the expected value is computed;
        // with OwnerOnly it is 0600 whether or not a wider file was there.
        QTest::newRow("new, kept") << -1 << kept << 100 << umaskedMode(0666);
        QTest::newRow("new, owner only") << -1 << owner << 100 << 0600;
        QTest::newRow("over 0644, owner only") << 0644 << owner << 100 << 0600;
        QTest::newRow("over 0640, kept") << 0640 << kept << 100 << 0640;
        QTest::newRow("empty") << 0600 << kept << 0 << 0600;
        QTest::newRow("a megabyte") << 0600 << owner << (1 << 20) << 0600;
    }

    void writes()
    {
        QFETCH(int, oldMode);
        QFETCH(int, access);
        QFETCH(int, size);
        QFETCH(int, mode);
        if (oldMode >= 0)
            QVERIFY(makeFile(target(), "the old file, longer than some new ones", oldMode));
        QString error;
        QVERIFY2(writeFileChecked(target(), pattern(size), &error, FileAccess(access)),
                 qPrintable(error));
        QCOMPARE(contents(target()), pattern(size));
        QCOMPARE(modeOf(target()), mode);
        QCOMPARE(entries(), QStringList{"target"});
    }

    // A real file-size limit, as a full disk sets it: the old file stays as it was.
    void limitKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("oldFile");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("written");
        QTest::newRow("no room at all") << true << 100 << 0 << false;
        QTest::newRow("cut inside a buffer's worth") << true << 100 << 10 << false;
        QTest::newRow("cut after many buffers") << true << 300000 << 100000 << false;
        // This row and the next pin the boundary: 4096 bytes fail under a limit of 4095 and pass
        // under 4096.
        QTest::newRow("one byte short") << true << 4096 << 4095 << false;
        QTest::newRow("exactly the limit") << true << 4096 << 4096 << true;
        QTest::newRow("no old file") << false << 100 << 10 << false;
    }

    void limitKeepsTheOldFile()
    {
        QFETCH(bool, oldFile);
        QFETCH(int, size);
        QFETCH(int, limit);
        QFETCH(bool, written);
        const QByteArray old = "the old file\n";
        if (oldFile)
            QVERIFY(makeFile(target(), old, 0600));
        const QByteArray bytes = pattern(size);
        const LimitedRun run = FramorTest::runWithFileSizeLimit(limit, [&] {
            QString error;
            return writeFileChecked(target(), bytes, &error, FileAccess::OwnerOnly);
        });
        QCOMPARE(run, written ? LimitedRun::Succeeded : LimitedRun::Failed);
        if (written)
            QCOMPARE(contents(target()), bytes);
        else if (oldFile)
            QCOMPARE(contents(target()), old);
        else
            QVERIFY(!QFile::exists(target()));
        // The target is listed if it was there before or was written; a failed write with no old
        // file must leave the directory empty.
        QCOMPARE(entries(), oldFile || written ? QStringList{"target"} : QStringList());
    }

    // The seam fails each file after N bytes, as the disk would, and says so.
    void seamFailsAfterBytes_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("size");
        QTest::newRow("no room") << 0 << 10;
        QTest::newRow("half") << 50 << 100;
        QTest::newRow("all but one") << 99 << 100;
    }

    void seamFailsAfterBytes()
    {
        QFETCH(int, limit);
        QFETCH(int, size);
        const QByteArray old = "kept";
        QVERIFY(makeFile(target(), old, 0644));
        setFileWriteLimitForTests(limit);
        QString error;
        QVERIFY(!writeFileChecked(target(), pattern(size), &error, FileAccess::OwnerOnly));
        QCOMPARE(error,
                 QStringLiteral("Cannot write %1: %2").arg(target(), qt_error_string(ENOSPC)));
        QCOMPARE(contents(target()), old);
        // OwnerOnly was asked for, yet the old 0644 must survive: a failed write may not narrow
        // the old file's mode either.
        QCOMPARE(modeOf(target()), 0644);
        QCOMPARE(entries(), QStringList{"target"});

        // Each file has its own allowance: one that fits goes through.
        QVERIFY2(writeFileChecked(target(), pattern(limit), &error), qPrintable(error));
        // In the "no room" row the limit is 0, so this is an empty file passing with no allowance
        // at all.
        QCOMPARE(contents(target()), pattern(limit));
        setFileWriteLimitForTests(-1);
        QVERIFY2(writeFileChecked(target(), pattern(size), &error), qPrintable(error));
        QCOMPARE(contents(target()), pattern(size));
    }

    void seamKeepsToItsFolder()
    {
        const QString folder = m_dir->filePath(QStringLiteral("full"));
        // "fuller" starts with the letters of "full", so matching the folder as a bare string
        // prefix would wrongly make its files fail too.
        for (const char *name : {"full", "fuller"})
            QVERIFY(QDir(m_dir->path()).mkdir(QString::fromLatin1(name)));
        setFileWriteLimitForTests(0, folder);
        QString error;
        QVERIFY(!writeFileChecked(folder + "/a", "bytes", &error));
        QVERIFY(!QFile::exists(folder + "/a"));
        QVERIFY2(writeFileChecked(m_dir->filePath("fuller/a"), "bytes", &error),
                 qPrintable(error));
        QVERIFY2(writeFileChecked(target(), "bytes", &error), qPrintable(error));
    }

    void cannotOpen_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("no name") << QString();
        QTest::newRow("missing folder") << QStringLiteral("missing/target");
        QTest::newRow("a folder") << QStringLiteral(".");
    }

    void cannotOpen()
    {
        QFETCH(QString, path);
        // An empty path stays empty, so that the call gets no name at all instead of one built
        // from the directory.
        const QString full = path.isEmpty() ? path : m_dir->filePath(path);
        QString error;
        QVERIFY(!writeFileChecked(full, "bytes", &error));
        QVERIFY(!error.isEmpty());
        // Every string contains the empty string, so the check would prove nothing for the row
        // without a name.
        if (!full.isEmpty())
            QVERIFY2(error.contains(full), qPrintable(error));
        QCOMPARE(entries(), QStringList());
    }

    void privateFileTakesTheLinksPlace_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("a link to a file") << false;
        QTest::newRow("a link to nowhere") << true;
    }

    // A private file is a file of its own: a link under its name goes, its target is untouched.
    void privateFileTakesTheLinksPlace()
    {
        QFETCH(bool, dangling);
        const QString linked = m_dir->filePath(QStringLiteral("linked"));
        if (!dangling)
            QVERIFY(makeFile(linked, "someone else's", 0644));
        // The link is made at the target's name and points to the other file, so a write that
        // followed it would change or create that file.
        QVERIFY(QFile::link(linked, target()));
        QString error;
        QVERIFY2(writeFileChecked(target(), "private", &error, FileAccess::OwnerOnly),
                 qPrintable(error));
        QVERIFY(!QFileInfo(target()).isSymLink());
        QCOMPARE(contents(target()), QByteArray("private"));
        QCOMPARE(modeOf(target()), 0600);
        // In the dangling row the marker shows that nothing was created where the link pointed.
        QCOMPARE(contents(linked), dangling ? QByteArray("<missing>") : "someone else's");
    }

    void privateFileTakesThePipesPlace()
    {
        // Opening a pipe just for writing waits until something reads it, so a write made in place
        // would hang here.
        QCOMPARE(::mkfifo(QFile::encodeName(target()).constData(), 0600), 0);
        QString error;
        QVERIFY2(writeFileChecked(target(), "private", &error, FileAccess::OwnerOnly),
                 qPrintable(error));
        // Comes before the contents are read: if the pipe were still there, opening it for reading
        // would wait for a writer.
        QVERIFY(QFileInfo(target()).isFile());
        QCOMPARE(contents(target()), QByteArray("private"));
    }
};

FRAMOR_TEST_MAIN(CheckedFileTest)
#include "tst_checkedfile.moc"
