#include "tests/support/FileMode.h"
#include "tests/support/TestMain.h"

#include "core/PrivateFiles.h"
#include "estimating/Inventory.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

using FramorTest::modeOf;

namespace {

QString expectedPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

} // namespace

class PrivateFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QFile::remove(expectedPath());
        QDir(expectedPath()).removeRecursively();
    }

    void madeWhenMissing()
    {
        QVERIFY(!QFileInfo::exists(expectedPath()));
        QString error;
        const QString directory = privateDirectory(&error);
        QCOMPARE(directory, QFileInfo(expectedPath()).absoluteFilePath());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(directory.startsWith(FramorTest::freshTempDir()));
        QCOMPARE(modeOf(directory), 0700);
        QCOMPARE(privateDirectory(), directory);
    }

    void openDirectoryIsTightened()
    {
        QVERIFY(QDir().mkpath(expectedPath()));
        QVERIFY(::chmod(QFile::encodeName(expectedPath()).constData(), 0755) == 0);
        QCOMPARE(privateDirectory(), QFileInfo(expectedPath()).absoluteFilePath());
        QCOMPARE(modeOf(expectedPath()), 0700);
    }

    void somethingElseInTheWay_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("plain file") << false;
        QTest::newRow("link to a directory") << true;
    }

    void somethingElseInTheWay()
    {
        QFETCH(bool, link);
        QVERIFY(QDir().mkpath(QFileInfo(expectedPath()).path()));
        const QString elsewhere = FramorTest::freshTempDir() + "/elsewhere";
        if (link) {
            QVERIFY(QDir().mkpath(elsewhere));
            QVERIFY(QFile::link(elsewhere, expectedPath()));
        } else {
            QFile file(expectedPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QString error;
        QVERIFY(privateDirectory(&error).isEmpty());
        QVERIFY(error.contains(expectedPath()));
        QVERIFY(QFile::remove(expectedPath()));
    }

    void foldersUnderAnyUmask_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("existing"); // the folder's mode before, -1: missing
        for (const char *folder : {"settings", "private data", "inventory"}) {
            QTest::addRow("%s, umask 0", folder) << folder << 0 << -1;
            QTest::addRow("%s, umask 022", folder) << folder << 022 << -1;
        }
        QTest::newRow("settings, left open by an earlier run") << "settings" << 022 << 0777;
    }

    // The folders the program makes for its settings and data, and any it must make above
    // them, are the user's alone whatever the umask.
    void foldersUnderAnyUmask()
    {
        QFETCH(QString, folder);
        QFETCH(int, umask);
        QFETCH(int, existing);
        const QString top = QDir::homePath() + QStringLiteral("/.qttest");
        QVERIFY(QDir(top).removeRecursively());
        const QString settingsFile =
            QSettings(QStringLiteral("framor"), QStringLiteral("user")).fileName();
        const QString settingsFolder = QFileInfo(settingsFile).path();
        if (existing >= 0) {
            QVERIFY(QDir().mkpath(settingsFolder));
            QVERIFY(::chmod(QFile::encodeName(settingsFolder).constData(), mode_t(existing)) == 0);
        }

        const mode_t before = ::umask(mode_t(umask));
        QString made;
        QString error;
        if (folder == QLatin1String("settings")) {
            if (makeUserSettingsPrivate(&error))
                made = settingsFolder;
        } else if (folder == QLatin1String("private data")) {
            made = privateDirectory(&error);
        } else {
            made = QFileInfo(Inventory::defaultPath()).path();
        }
        ::umask(before);
        QVERIFY2(!made.isEmpty(), qPrintable(error));
        QVERIFY(made.startsWith(top + u'/'));
        QCOMPARE(modeOf(made), 0700);
        // Every folder above it that was made now, up to the test's home.
        for (QString up = QFileInfo(made).path(); existing < 0 && up.startsWith(top);
             up = QFileInfo(up).path())
            QVERIFY2(modeOf(up) == 0700, qPrintable(up));
        if (folder == QLatin1String("settings"))
            QCOMPARE(modeOf(settingsFile), 0600);
    }

    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("report") << "GlassList.pdf"
                                << "GlassList.pdf";
        QTest::newRow("blanks and dashes") << "frm-Storefront 4500.sql"
                                           << "frm-Storefront 4500.sql";
        QTest::newRow("accents") << QString::fromUtf8("Jöb Zürich W1.pdf")
                                 << QString::fromUtf8("Jöb Zürich W1.pdf");
        QTest::newRow("dot inside") << "W1.2.dxf"
                                    << "W1.2.dxf";
        QTest::newRow("slash") << "W1/W2.dxf"
                               << "W1_W2.dxf";
        QTest::newRow("backslash") << "W1\\W2.dxf"
                                   << "W1_W2.dxf";
        QTest::newRow("climbing out") << "../../etc/passwd"
                                      << "______etc_passwd";
        QTest::newRow("dots alone") << ".."
                                    << "__";
        QTest::newRow("hidden") << ".profile"
                                << "_profile";
        QTest::newRow("control") << QString("W1\nW2\t\x7f.pdf") << "W1_W2__.pdf";
        QTest::newRow("empty") << ""
                               << "_";
    }

    void safeNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(safeFileName(name), safe);
    }

    void longNamesKeepTheirExtension()
    {
        const QString name = QString(300, QChar(0x00e9)) + ".pdf";
        const QString safe = safeFileName(name);
        QVERIFY(safe.toUtf8().size() <= 255);
        QVERIFY(safe.endsWith(QString(QChar(0x00e9)) + ".pdf"));
        const QString plain = QString(255, 'a');
        QCOMPARE(safeFileName(plain), plain);
    }

    // With a suffix of ours added: the name made safe keeps what fits beside the suffix in a
    // file name's 255 bytes.
    void namesWithRoomForASuffix_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("safe");
        QTest::newRow("short") << "W1"
                               << ".pdf"
                               << "W1.pdf";
        QTest::newRow("made safe") << "../W1"
                                   << "-2.pdf"
                                   << "___W1-2.pdf";
        QTest::newRow("251 bytes") << QString(251, 'L') << ".pdf" << QString(251, 'L') + ".pdf";
        QTest::newRow("252 bytes") << QString(252, 'L') << ".pdf" << QString(251, 'L') + ".pdf";
        QTest::newRow("a megabyte")
            << QString(1 << 20, 'L') << "-12.pdf" << QString(248, 'L') + "-12.pdf";
        QTest::newRow("two-byte letters")
            << QString(200, QChar(0xe9)) << ".dxf" << QString(125, QChar(0xe9)) + ".dxf";
        const QString face = QString::fromUtf8("\xf0\x9f\x98\x80"); // four bytes, two units
        QTest::newRow("no half letter")
            << face.repeated(70) << ".pdf" << face.repeated(62) + ".pdf";
    }
    void namesWithRoomForASuffix()
    {
        QFETCH(QString, name);
        QFETCH(QString, suffix);
        QFETCH(QString, safe);
        QCOMPARE(safeFileName(name, suffix), safe);
    }
};

FRAMOR_TEST_MAIN(PrivateFilesTest)
#include "tst_privatefiles.moc"
