#include "tests/support/TestMain.h"

#include "app/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

int fileMode(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

QString location()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

} // namespace

class PrivateFilesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void safeFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "W1"
                               << "W1";
        QTest::newRow("blanks and dashes") << "Bay 2-A"
                                           << "Bay 2-A";
        QTest::newRow("inner dots") << "v1..2.pdf"
                                    << "v1..2.pdf";
        QTest::newRow("accents") << QString::fromUtf8("Fenêtre Ä")
                                 << QString::fromUtf8("Fenêtre Ä");
        QTest::newRow("parent") << ".."
                                << "__";
        QTest::newRow("self") << "."
                              << "_";
        QTest::newRow("up and over") << "../x"
                                     << "___x";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "_etc_passwd";
        QTest::newRow("sub-folder") << "a/b"
                                    << "a_b";
        QTest::newRow("backslash") << "a\\..\\b"
                                   << "a_.._b";
        QTest::newRow("hidden") << ".profile"
                                << "_profile";
        QTest::newRow("control characters") << QString("a\tb\nc") + QChar(0) << "a_b_c_";
        QTest::newRow("empty") << ""
                               << "_";
    }
    void safeFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(::safeFileName(name), safe);
    }

    void directoryIsPrivate()
    {
        QDir(location()).removeRecursively();
        QString error;
        const QString path = privateDirectory(&error);
        QVERIFY2(!path.isEmpty(), qPrintable(error));
        QCOMPARE(path, QFileInfo(location()).absoluteFilePath());
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(fileMode(path), 0700);

        // Made open by someone else: closed again, its files kept.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
        QFile kept(path + QStringLiteral("/kept"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        QCOMPARE(privateDirectory(), path);
        QCOMPARE(fileMode(path), 0700);
        QVERIFY(kept.exists());
    }

    void plainFileInTheWay()
    {
        QDir(location()).removeRecursively();
        QDir().mkpath(QFileInfo(location()).absolutePath());
        QFile blocker(location());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString error;
        QCOMPARE(privateDirectory(&error), QString());
        QVERIFY(!error.isEmpty());
        QVERIFY(blocker.remove());
    }
};

FRAMOR_TEST_MAIN(PrivateFilesTest)
#include "tst_privatefiles.moc"
