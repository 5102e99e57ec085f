/*
 * Tests a database connection that is reached by its name: opening it with a list of setup
 * statements, replacing it, closing it, and opening it on a file private to its owner. The tests
 * share one name, and what is open belongs to that name rather than to one NamedConnection object.
 * That is why cleanup() can close it through a new object, and why the tests also ask QSqlDatabase
 * whether the name is free.
 */
#include "tests/support/FileMode.h"
#include "tests/support/TestMain.h"

#include "core/NamedConnection.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

using FramorTest::modeOf;

namespace {

const QString name = QStringLiteral("NamedConnectionTest");

// Gives -1 when the query fails, as for a table that does not exist, so that it differs from the 0
// of an empty table. The table name is joined into the SQL because a name cannot be bound as a
// value.
int rowsOf(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select count(*) from ") + table) || !q.next())
        return -1;
    return q.value(0).toInt();
}

} // namespace

class NamedConnectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, also after a failed one, so a
    // connection left open does not reach the next.
    void cleanup() { NamedConnection(name).close(); }

    // A second open replaces the first connection rather than failing on the taken name.
    void reopenReplaces()
    {
        QTemporaryDir dir(FramorTest::freshTempDir() + "/XXXXXX");
        const NamedConnection connection(name);
        QString error;
        QVERIFY2(connection.open(dir.filePath("first.db"),
                                 {QStringLiteral("create table t (a INTEGER)"),
                                  QStringLiteral("insert into t values (1)")},
                                 &error),
                 qPrintable(error));
        QCOMPARE(rowsOf(connection.database(), "t"), 1);
        // Opened with no statements, so the second file has no table t. The -1 below shows that
        // queries now go to the new file and not to the first.
        QVERIFY2(connection.open(dir.filePath("second.db"), {}, &error), qPrintable(error));
        QVERIFY(connection.isOpen());
        QCOMPARE(connection.database().databaseName(), dir.filePath("second.db"));
        QCOMPARE(rowsOf(connection.database(), "t"), -1);
        connection.close();
        QVERIFY(!connection.isOpen());
        QVERIFY(!connection.database().isValid());
        QVERIFY(!QSqlDatabase::contains(name));
        connection.close(); // closing again is harmless
    }

    // A statement that fails leaves the name free, with the driver's reason.
    void failedStatementCloses()
    {
        const NamedConnection connection(name);
        QString error;
        // The first statement succeeds and the second fails on the same table name, so the failure
        // comes when the database is already open.
        QVERIFY(!connection.open(QStringLiteral(":memory:"),
                                 {QStringLiteral("create table t (a INTEGER)"),
                                  QStringLiteral("create table t (b INTEGER)")},
                                 &error));
        QVERIFY2(error.contains(QStringLiteral("already exists")), qPrintable(error));
        QVERIFY(!connection.isOpen());
        QVERIFY(!QSqlDatabase::contains(name));
        // Works without a close() in between, since the failed open has already given up the name.
        QVERIFY(connection.open(QStringLiteral(":memory:")));
    }

    void privateFile_data()
    {
        QTest::addColumn<bool>("makeFolder");
        QTest::addColumn<bool>("opened");
        QTest::newRow("new file") << true << true;
        QTest::newRow("missing folder") << false << false;
    }

    void privateFile()
    {
        QFETCH(bool, makeFolder);
        QFETCH(bool, opened);
        QTemporaryDir dir(FramorTest::freshTempDir() + "/XXXXXX");
        if (makeFolder)
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("stores")));
        const QString path = dir.filePath(QStringLiteral("stores/store.db"));
        const NamedConnection connection(name);
        // Leaves a connection open under the name beforehand. In the failing row it must be gone
        // as well, or isOpen() below would still be true.
        QVERIFY(connection.open(QStringLiteral(":memory:"))); // dropped either way
        QString error;
        QCOMPARE(connection.openPrivateFile(path, {QStringLiteral("create table t (a INTEGER)")},
                                            &error),
                 opened);
        QCOMPARE(connection.isOpen(), opened);
        QCOMPARE(QSqlDatabase::contains(name), opened);
        if (opened) {
            // Octal: the owner may read and write, group and others have no access.
            QCOMPARE(modeOf(path), 0600);
            QCOMPARE(rowsOf(connection.database(), "t"), 0);
        } else {
            // The message has to name the file that could not be opened.
            QVERIFY2(error.contains(path), qPrintable(error));
        }
    }
};

FRAMOR_TEST_MAIN(NamedConnectionTest)
#include "tst_namedconnection.moc"
