/*
 * Checks the two SQL stores behind the scene: the catalogue database used through Material, and
 * the attribute file used through Estimate. The catalogue tests run scripts and single statements,
 * then compare the rows, the errors told for each line and the entries of the temporary directory.
 * The estimate tests set and remove parameters on items in windows and also count the table's
 * rows, so that a doubled or leftover row shows even where reading a value back looks right. A
 * test opens the store it needs, and cleanup() closes both after it, since an open store is
 * reached by static calls and would carry over.
 */
#include "tests/support/Catalogue.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestItem.h"
#include "tests/support/TestMain.h"

#include "scene/Estimate.h"
#include "scene/Material.h"
#include "scene/Window.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using FramorTest::MessageRecorder;

namespace {

// Names only, hidden ones included, in QDir's default order by name, so two lists can be compared
// directly. A file made or removed between two calls shows; a change inside an existing file does
// not.
QStringList tempEntries()
{
    return QDir(QDir::tempPath())
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Counts past the store's own calls, on the connection named "Estimate". The false keeps a closed
// connection from being opened by the question; the query then fails and gives -1, which no test
// expects as a count.
int attributeRows()
{
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("Estimate"), false));
    if (!q.exec(QStringLiteral("select count(*) from attributes")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the rows for the slot of
// the same name, which then runs once for each row.
class StoresTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test and each data row, also after one that a failed check
    // left early. The next one therefore never meets a store left open.
    void cleanup()
    {
        Estimate::close();
        Material::close();
    }

    // Catalogue SQL comes from the server: it may fill the database but never reach a file.
    void materialRefusesFiles_data()
    {
        QTest::addColumn<QString>("statement");
        // The name of the file the statement would make or load, put in for %1 as a full path. It
        // is empty where the statement names no file.
        QTest::addColumn<QString>("file");
        QTest::newRow("attach") << "attach database '%1' as other"
                                << "attached.db";
        // The same attach spelled as a URI; mode=rwc asks SQLite to create the file when it is
        // missing.
        QTest::newRow("attach uri") << "attach database 'file:%1?mode=rwc' as other"
                                    << "attached-uri.db";
        // Nothing named "other" is attached here, so this would fail in any case; only the check
        // of the error's text shows that it was refused.
        QTest::newRow("detach") << "detach database other" << QString();
        QTest::newRow("vacuum into") << "vacuum into '%1'"
                                     << "copy.db";
        QTest::newRow("load_extension") << "select load_extension('%1')"
                                        << "ext.so";
        // The form with two arguments also names the entry point; it must be refused like the form
        // with one.
        QTest::newRow("load_extension entry")
            << "select load_extension('%1', 'sqlite3_extension_init')"
            << "ext2.so";
    }
    void materialRefusesFiles()
    {
        QFETCH(QString, statement);
        QFETCH(QString, file);
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue(QStringLiteral("catalogue.sql"), &error),
                 qPrintable(error));
        // Listed after the catalogue is loaded, so that a file made by the loading does not count
        // as one made by the statement.
        const QStringList before = tempEntries();
        const QString path = QDir(QDir::tempPath()).filePath(file);
        // The detach row has no %1, and arg() on a text without a place marker gives a warning, so
        // that statement is taken as it stands.
        const QString sql = file.isEmpty() ? statement : statement.arg(path);

        const QList<Material::LineError> errors = Material::runScript(sql);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().line, 1);
        // Refused by the authorizer, not merely failing for another reason.
        QVERIFY2(errors.first().error.contains(QStringLiteral("authoriz")),
                 qPrintable(errors.first().error));
        QCOMPARE(tempEntries(), before);

        // Refused for the connection's life, not only while a script runs.
        QVERIFY(!FramorTest::execMaterial(sql));
        QCOMPARE(tempEntries(), before);
        // The catalogue itself is still there and usable.
        QVERIFY(FramorTest::execMaterial(QStringLiteral("select count(*) from products")));
    }

    void runScriptReportsFailingLines()
    {
        QVERIFY(Material::open());
        const QString script = QStringLiteral("create table t (a INTEGER)\n"
                                              "\n"
                                              "insert into t values (1)\r\n"
                                              "insert into nowhere values (2)\n"
                                              "   \n"
                                              "insert into t values (3)\n"
                                              "this is not sql\n"
                                              "insert into t values (4)");
        const QList<Material::LineError> errors = Material::runScript(script);
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors.at(0).line, 4);
        // The statement is told without its line end.
        QCOMPARE(errors.at(0).statement, QStringLiteral("insert into nowhere values (2)"));
        QVERIFY2(errors.at(0).error.contains(QStringLiteral("nowhere")),
                 qPrintable(errors.at(0).error));
        QCOMPARE(errors.at(1).line, 7);
        QCOMPARE(errors.at(1).statement, QStringLiteral("this is not sql"));
        QVERIFY(!errors.at(1).error.trimmed().isEmpty());

        QSqlQuery q(materialDatabase());
        QVERIFY(q.exec(QStringLiteral("select group_concat(a, ',') from t order by a")));
        QVERIFY(q.next());
        // The 2 was meant for the missing table; 3 and 4 come from lines after a failing one.
        QCOMPARE(q.value(0).toString(), QStringLiteral("1,3,4"));
    }

    // Selects are answered from rows kept since the last change: every kind of change made
    // between two selects shows in the second.
    void selectFollowsTheDatabase_data()
    {
        // The statements run one by one between the selects; "close" is no SQL but a mark to close
        // and reopen the database. The expected text is the values joined by commas, or "error"
        // when the select has to fail.
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << QStringList() << "1,2";
        QTest::newRow("insert") << QStringList{"insert into t values (3)"} << "1,2,3";
        QTest::newRow("update") << QStringList{"update t set a = 5 where a = 2"} << "1,5";
        QTest::newRow("delete") << QStringList{"delete from t where a = 1"} << "2";
        QTest::newRow("dropped and made empty")
            << QStringList{"drop table t", "create table t (a INTEGER)"} << "";
        QTest::newRow("dropped") << QStringList{"drop table t"} << "error";
        // SQLite looks up a bare table name in the temporary schema before the main one, so the
        // unchanged select now reads temp.t and its 9, though the main table t has not changed.
        QTest::newRow("temporary table of the name")
            << QStringList{"create temp table t (a INTEGER)", "insert into temp.t values (9)"}
            << "9";
        QTest::newRow("committed transaction")
            << QStringList{"begin", "insert into t values (4)", "commit"} << "1,2,4";
        // No commit follows: a connection sees its own changes before they are committed, and the
        // select must show them too. The rollback at the test's end clears the transaction.
        QTest::newRow("open transaction")
            << QStringList{"begin", "insert into t values (6)"} << "1,2,6";
        QTest::newRow("open transaction, table made")
            << QStringList{"begin", "drop table t", "create table t (a INTEGER)",
                           "insert into t values (7)"}
            << "7";
        // The reopened database is empty, so making t succeeds; rows kept from the first
        // connection would give 1,2.
        QTest::newRow("another connection")
            << QStringList{"close", "create table t (a INTEGER)", "insert into t values (8)"}
            << "8";
    }
    // Asks one select before and after the change. The table starts with 1 and 2 and the select
    // binds 0, so both rows qualify at first.
    void selectFollowsTheDatabase()
    {
        QFETCH(QStringList, change);
        QFETCH(QString, expected);
        QVERIFY(Material::open());
        QVERIFY(FramorTest::execMaterial(QStringLiteral("create table t (a INTEGER)")));
        QVERIFY(FramorTest::execMaterial(QStringLiteral("insert into t values (1), (2)")));
        // A temporary schema in use already: only its own changes tell of a table made there.
        QVERIFY(FramorTest::execMaterial(QStringLiteral("create temp table scratch (b)")));
        const QString sql = QStringLiteral("select a from t where a > ? order by a");
        const auto selected = [&sql]() -> QString {
            // The list starts with a row in it, so a select that adds to the list instead of
            // replacing it gives a wrong result, and a failed select has to empty it.
            QList<QVariantList> rows{{QStringLiteral("left over")}};
            QString error;
            if (!Material::select(sql, {0}, &rows, &error)) {
                // This text equals no expected value, so a failure told badly fails the test even
                // in the row that expects an error.
                if (error.isEmpty() || !rows.isEmpty())
                    return QStringLiteral("failed without an error, or with rows");
                return QStringLiteral("error");
            }
            QStringList values;
            for (const QVariantList &row : std::as_const(rows))
                values << row.value(0).toString();
            return values.join(QLatin1Char(','));
        };
        QCOMPARE(selected(), QStringLiteral("1,2"));
        // The second asking is the one that kept rows can answer, and it must give the same.
        QCOMPARE(selected(), QStringLiteral("1,2"));
        for (const QString &statement : std::as_const(change)) {
            if (statement == QLatin1String("close")) {
                Material::close();
                QVERIFY(Material::open());
                continue;
            }
            QString error;
            QVERIFY2(FramorTest::execMaterial(statement, &error), qPrintable(error));
        }
        QCOMPARE(selected(), expected);
        // The bindings are part of the question.
        QList<QVariantList> rows;
        if (expected != QLatin1String("error")) {
            // No value is above 100, so rows found by the statement's text alone, without its
            // bound value, would show here.
            QVERIFY(Material::select(sql, {100}, &rows));
            QVERIFY(rows.isEmpty());
        }
        // Ends the transaction that the "open transaction" rows leave. In the other rows there is
        // none, the statement fails, and its result is not looked at.
        FramorTest::execMaterial(QStringLiteral("rollback"));
    }

    // Takes one file through setting, overwriting, removing and reopening. Three items are named
    // A, in windows that differ in window id or job, and B shares a window with the first, so a
    // lookup that left out name, window or job would mix up their values.
    void estimateAttributeStore()
    {
        QVERIFY(FramorTest::loadFixtureCatalogue());
        const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("estimate.db"));
        QString error;
        QVERIFY2(Estimate::open(path, &error), qPrintable(error));
        QVERIFY(QFile::exists(path));

        TestItem::registerKind();
        Window w;
        w.setSeriesName(QStringLiteral("S1"));
        w.setJobID(7);
        w.setWindowID(QStringLiteral("W1"));
        auto *a = new TestItem(&w);
        a->setNAME(QStringLiteral("A"));
        auto *b = new TestItem(&w);
        b->setNAME(QStringLiteral("B"));
        Window other;
        other.setJobID(7);
        other.setWindowID(QStringLiteral("W2"));
        auto *a2 = new TestItem(&other);
        a2->setNAME(QStringLiteral("A"));
        // Repeats the window id W1 and the item name A; only the job tells its rows from those of
        // the first window.
        Window otherJob;
        otherJob.setJobID(8);
        otherJob.setWindowID(QStringLiteral("W1"));
        auto *a3 = new TestItem(&otherJob);
        a3->setNAME(QStringLiteral("A"));

        QCOMPARE(a->getParameter(QStringLiteral("DoorType")), QString());
        a->setParameter(QStringLiteral("DoorType"), QStringLiteral("Single"));
        a->setParameter(QStringLiteral("Size"), QStringLiteral("36"));
        b->setParameter(QStringLiteral("DoorType"), QStringLiteral("Double"));
        a2->setParameter(QStringLiteral("DoorType"), QStringLiteral("Pair"));
        a3->setParameter(QStringLiteral("DoorType"), QStringLiteral("Other job"));
        QCOMPARE(a->getParameter(QStringLiteral("DoorType")), QStringLiteral("Single"));
        QCOMPARE(b->getParameter(QStringLiteral("DoorType")), QStringLiteral("Double"));
        QCOMPARE(a2->getParameter(QStringLiteral("DoorType")), QStringLiteral("Pair"));
        QCOMPARE(a3->getParameter(QStringLiteral("DoorType")), QStringLiteral("Other job"));
        // Two rows for the first A, and one each for B and the other two items.
        QCOMPARE(attributeRows(), 5);
        // The store is not the parameter map.
        QVERIFY(!a->parameters().contains(QStringLiteral("DoorType")));

        // Setting a name again replaces its row: the count stays 5, where an added row would make
        // it 6.
        a->setParameter(QStringLiteral("DoorType"), QStringLiteral("Double"));
        QCOMPARE(a->getParameter(QStringLiteral("DoorType")), QStringLiteral("Double"));
        QCOMPARE(attributeRows(), 5);

        a->removeParameter(QStringLiteral("DoorType"));
        QCOMPARE(a->getParameter(QStringLiteral("DoorType")), QString());
        QCOMPARE(a->getParameter(QStringLiteral("Size")), QStringLiteral("36"));
        QCOMPARE(b->getParameter(QStringLiteral("DoorType")), QStringLiteral("Double"));
        QCOMPARE(attributeRows(), 4);

        // Puts the removed row back so that the item has two again: 4 and 1 make 5, and removing
        // both leaves 3.
        a->setParameter(QStringLiteral("DoorType"), QStringLiteral("Single"));
        a->removeAllParameters();
        QCOMPARE(a->getParameter(QStringLiteral("DoorType")), QString());
        QCOMPARE(a->getParameter(QStringLiteral("Size")), QString());
        QCOMPARE(b->getParameter(QStringLiteral("DoorType")), QStringLiteral("Double"));
        QCOMPARE(a2->getParameter(QStringLiteral("DoorType")), QStringLiteral("Pair"));
        QCOMPARE(a3->getParameter(QStringLiteral("DoorType")), QStringLiteral("Other job"));
        QCOMPARE(attributeRows(), 3);

        // A window not given an id yet still keys its rows (an unset id is not SQL NULL).
        Window noId;
        auto *c = new TestItem(&noId);
        c->setNAME(QStringLiteral("C"));
        c->setParameter(QStringLiteral("DoorType"), QStringLiteral("Single"));
        // In SQL NULL equals nothing, so with a NULL key the second set could miss the first row
        // and add another. A count of 4, not 5, shows that it was replaced.
        c->setParameter(QStringLiteral("DoorType"), QStringLiteral("Double"));
        QCOMPARE(c->getParameter(QStringLiteral("DoorType")), QStringLiteral("Double"));
        QCOMPARE(attributeRows(), 4);
        c->removeAllParameters();
        QCOMPARE(attributeRows(), 3);

        // Rows outlive the connection: reopening the file finds them.
        Estimate::close();
        // The items made before the store was closed are used again: they reach whichever file is
        // open at the time of the call.
        QVERIFY(Estimate::open(path));
        QCOMPARE(b->getParameter(QStringLiteral("DoorType")), QStringLiteral("Double"));
    }

    // With the store closed, setting, reading and removing parameters must do nothing and show no
    // message box.
    void estimateClosedDoesNothing()
    {
        QVERIFY(FramorTest::loadFixtureCatalogue());
        TestItem::registerKind();
        Window w;
        w.setJobID(7);
        w.setWindowID(QStringLiteral("W1"));
        auto *a = new TestItem(&w);
        a->setNAME(QStringLiteral("A"));

        const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("closed.db"));
        QVERIFY(Estimate::open(path));
        // The row that has to survive all that is tried while the store is closed.
        a->setParameter(QStringLiteral("DoorType"), QStringLiteral("Single"));
        Estimate::close();
        QVERIFY(!Estimate::isOpen());

        MessageRecorder boxes;
        a->setParameter(QStringLiteral("DoorType"), QStringLiteral("Double"));
        a->setParameter(QStringLiteral("Other"), QStringLiteral("x"));
        QCOMPARE(a->getParameter(QStringLiteral("DoorType")), QString());
        a->removeParameter(QStringLiteral("DoorType"));
        a->removeAllParameters();
        QVERIFY(boxes.isEmpty());

        // Nothing of that reached the file.
        QVERIFY(Estimate::open(path));
        QCOMPARE(a->getParameter(QStringLiteral("DoorType")), QStringLiteral("Single"));
        QCOMPARE(a->getParameter(QStringLiteral("Other")), QString());
        // One row: "Other" was never written, and neither removal was kept for later and carried
        // out on reopening.
        QCOMPARE(attributeRows(), 1);
    }

    // SQLite creates a missing file but not a missing directory, so this open fails. It must give
    // an error text and leave the store closed.
    void estimateUnopenableFile()
    {
        const QString dir = QDir(QDir::tempPath()).filePath(QStringLiteral("no-such-dir"));
        QString error;
        QVERIFY(!Estimate::open(dir + QStringLiteral("/estimate.db"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!Estimate::isOpen());
    }
};

FRAMOR_TEST_MAIN(StoresTest)
#include "tst_stores.moc"
