#include "app/CatalogueCache.h"
#include "app/PrivateFiles.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QSettings>

class PrivateFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void safeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "Storefront"
                               << "Storefront";
        QTest::newRow("digits") << "1001"
                                << "1001";
        QTest::newRow("blank, plus, ampersand") << "J+7 & Co"
                                                << "J+7 & Co";
        QTest::newRow("one dot inside") << "Series.2"
                                        << "Series.2";
        QTest::newRow("non-ASCII")
            << QString::fromUtf8("Fen\xc3\xaatre") << QString::fromUtf8("Fen\xc3\xaatre");
        QTest::newRow("slash") << "a/b"
                               << "a%2Fb";
        QTest::newRow("backslash") << "a\\b"
                                   << "a%5Cb";
        QTest::newRow("parent") << ".."
                                << "%2E%2E";
        QTest::newRow("climbing") << "../../x"
                                  << "%2E%2E%2F%2E%2E%2Fx";
        QTest::newRow("dots inside a name") << "a..b"
                                            << "a%2E%2Eb";
        QTest::newRow("leading dot") << ".hidden"
                                     << "%2Ehidden";
        QTest::newRow("control characters")
            << QString::fromLatin1("a\nb\x01\x7f") << "a%0Ab%01%7F";
        QTest::newRow("percent, so no two names meet") << "a%2Fb"
                                                       << "a%252Fb";
        QTest::newRow("empty") << ""
                               << "%";
    }

    void safeName()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(safeFileName(name), safe);
        QVERIFY(!safeFileName(name).contains(u'/'));
    }

    void directoryIsPrivate()
    {
        const QString dir = privateDirectory();
        QVERIFY(!dir.isEmpty());
        QVERIFY(QFileInfo(dir).isDir());
        QCOMPARE(QFileInfo(dir).permissions() & 0x0077, 0);
        // Opened up by someone: made private again.
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther));
        QCOMPARE(privateDirectory(), dir);
        QCOMPARE(QFileInfo(dir).permissions() & 0x0077, 0);
    }

    void catalogueCache()
    {
        const QString name = QStringLiteral("../Doors 2");
        QCOMPARE(CatalogueCache::filePath(name),
                 QDir(privateDirectory()).filePath(QStringLiteral("frm-%2E%2E%2FDoors 2")));
        QCOMPARE(CatalogueCache::storedDate(name), QStringLiteral("0"));
        CatalogueCache::storeDate(name, QStringLiteral("2010-11-05"));
        QCOMPARE(CatalogueCache::storedDate(name), QStringLiteral("2010-11-05"));
        QSettings settings(QStringLiteral("framor"), QStringLiteral("user"));
        QCOMPARE(settings.value(QStringLiteral("Catalog/%2E%2E%2FDoors 2/date")).toString(),
                 QStringLiteral("2010-11-05"));
        CatalogueCache::forgetDate(name);
        QCOMPARE(CatalogueCache::storedDate(name), QStringLiteral("0"));

        QString error;
        QVERIFY(CatalogueCache::write(name, "first", &error));
        QVERIFY(CatalogueCache::write(name, "second", &error));
        QFile file(CatalogueCache::filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("second"));
        QCOMPARE(file.permissions() & 0x0077, 0);
    }

    void catalogueText_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8") << QByteArray("insert 'caf\xc3\xa9'\n")
                               << QString::fromUtf8("insert 'caf\xc3\xa9'\n");
        QTest::newRow("Latin-1") << QByteArray("insert 'caf\xe9'\n")
                                 << QString::fromLatin1("insert 'caf\xe9'\n");
        QTest::newRow("a NUL ends its line")
            << QByteArray("a\n", 2) + QByteArray("b") + QByteArray(1, '\0') + "junk\nc"
            << "a\nb\nc";
        QTest::newRow("NUL in the first line")
            << QByteArray(1, '\0') + QByteArray("x\ny") << "\ny";
    }

    void catalogueText()
    {
        QFETCH(QByteArray, sql);
        QFETCH(QString, text);
        QCOMPARE(CatalogueCache::sqlText(sql), text);
    }
};

FRAMOR_TEST_MAIN(PrivateFilesTest)
#include "tst_privatefiles.moc"
