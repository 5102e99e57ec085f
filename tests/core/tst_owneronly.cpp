/*
 * Tests that makeOwnerOnlyFile() leaves a regular file closed to group and others: a missing one
 * is created, an existing one keeps its content. files() holds the rows that succeed, notAFile()
 * those that must be refused with the path in the message. Each row works in a temporary directory
 * of its own.
 */
#include "tests/support/FileMode.h"
#include "tests/support/TestMain.h"

#include "core/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using FramorTest::modeOf;

class OwnerOnlyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void files_data()
    {
        QTest::addColumn<int>("oldMode"); // -1: missing
        QTest::addColumn<int>("mode");
        QTest::newRow("missing") << -1 << 0600;
        QTest::newRow("open to all") << 0666 << 0600;
        QTest::newRow("readable by others") << 0644 << 0600;
        QTest::newRow("already private") << 0600 << 0600;
        // Permissions are only taken away: 0444 loses the bits of group and others and becomes
        // 0400, with no write bit added for the owner.
        QTest::newRow("read-only, open to others") << 0444 << 0400;
    }

    void files()
    {
        QFETCH(int, oldMode);
        QFETCH(int, mode);
        QTemporaryDir dir(FramorTest::freshTempDir() + "/XXXXXX");
        const QString path = dir.filePath(QStringLiteral("store"));
        // A file that was missing has to come out empty.
        const QByteArray content = oldMode < 0 ? QByteArray() : QByteArray("kept as it was");
        if (oldMode >= 0)
            QVERIFY(FramorTest::makeFile(path, content, oldMode));
        QString error;
        QVERIFY2(makeOwnerOnlyFile(path, &error), qPrintable(error));
        QCOMPARE(modeOf(path), mode);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    void notAFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a folder") << "folder";
        QTest::newRow("missing folder") << "missing/store";
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("no name") << QString();
    }

    void notAFile()
    {
        QFETCH(QString, name);
        QTemporaryDir dir(FramorTest::freshTempDir() + "/XXXXXX");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        // Opening a FIFO can block until its other end is opened, so this row also shows that the
        // call returns.
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0644), 0);
        const QString path = name.isEmpty() ? name : dir.filePath(name);
        QString error;
        QVERIFY(!makeOwnerOnlyFile(path, &error));
        QVERIFY2(error.contains(path), qPrintable(error));
        // The refused folder must keep its mode. With a umask of 022, mkdir gives 0755, so both
        // sides are 055.
        QCOMPARE(modeOf(dir.filePath("folder")) & 077, umaskedOthers(0777));
    }

private:
    static int umaskedOthers(int mode)
    {
        // umask() can be read only by setting it, so the old value is put back at once.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mode & ~int(mask) & 077;
    }
};

FRAMOR_TEST_MAIN(OwnerOnlyTest)
#include "tst_owneronly.moc"
