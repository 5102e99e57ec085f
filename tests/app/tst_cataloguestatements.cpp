#include "app/Framor.h"
#include "app/ListWidget.h"
#include "app/WindowSet.h"
#include "core/Messages.h"
#include "scene/Material.h"
#include "server/JobServer.h"
#include "service/Gzip.h"
#include "tests/support/Catalogue.h"
#include "tests/support/JobServiceFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <QProgressBar>
#include <QTimer>

#include <functional>
#include <memory>

using FramorTest::MessageRecorder;
using FramorTest::readFixture;
using FramorTest::tableExists;
using FramorTest::waitFor;

namespace {

const QByteArray runaway = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) "
                           "SELECT count(*) FROM c;";

// The catalogue's last line makes `products` a view that never ends and never gives a row: every
// query of the job load on it would run forever.
const QByteArray endlessProducts =
    "alter table products rename to products_given\n"
    "create view products as with recursive c(n) as (select 1 union all select n + 1 from c) "
    "select p.* from products_given p join c on c.n < 0\n";

// Counts the paint events a widget gets while a catalogue statement runs.
class PaintCounter : public QObject
{
public:
    int paintsWhileRunning = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && Material::isRunningScript())
            ++paintsWhileRunning;
        return QObject::eventFilter(watched, event);
    }
};

// Closes the window once, from a timer, as soon as `when` holds: as a user would while a
// statement runs.
class CloseWhen
{
public:
    CloseWhen(const std::unique_ptr<Framor> &framor, const std::function<bool()> &when)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, &framor, when] {
            if (!framor || m_closed || !when())
                return;
            m_closed = true;
            framor->close();
        });
        m_timer.start(100);
    }
    bool closed() const { return m_closed; }
    void stop() { m_timer.stop(); }

private:
    QTimer m_timer;
    bool m_closed = false;
};

} // namespace

// A catalogue statement that would never end: stopped past its limit with the SQL error boxes,
// and meanwhile the program paints and can be closed.
class CatalogueStatementsTest : public QObject, protected FramorTest::JobServiceFixture
{
    Q_OBJECT

private:
    std::unique_ptr<Framor> start()
    {
        int code = -99;
        return startProgram(&code);
    }

    void seed(const QByteArray &sql)
    {
        QVERIFY(server().storeCatalogue(QStringLiteral("S100"), gzipCompress(sql)));
    }

private Q_SLOTS:
    void initTestCase() { startServer(); }
    void init() { beginTest(); }
    void cleanup()
    {
        Material::setStatementLimitForTests(0);
        endTest();
    }

    void stoppedPastTheLimit_data()
    {
        QTest::addColumn<QByteArray>("statement");
        QTest::addColumn<QString>("shown");
        QTest::newRow("recursive") << runaway << QString::fromLatin1(runaway);
        // A long line is named by its start.
        const QByteArray longLine = runaway.chopped(1) + " /* " + QByteArray(400, 'x') + " */";
        QTest::newRow("long line")
            << longLine << QString::fromLatin1(longLine.left(200)) + QChar(0x2026);
        QTest::newRow("cross join")
            << QByteArray("select count(*) from products a, products b, products c, products d, "
                          "products e, products f, products g, products h")
            << QStringLiteral("select count(*) from products a, products b, products c, "
                              "products d, products e, products f, products g, products h");
    }

    void stoppedPastTheLimit()
    {
        QFETCH(QByteArray, statement);
        QFETCH(QString, shown);
        Material::setStatementLimitForTests(500);
        // The catalogue's tables, the statement, and a line after it.
        seed(readFixture(QStringLiteral("members.sql")) + statement +
             "\ncreate table after (x)\n");
        MessageRecorder recorder;
        PaintCounter counter;
        QTimer repaint;
        std::unique_ptr<Framor> framor;
        QObject::connect(&repaint, &QTimer::timeout, [&] {
            if (!framor || !framor->progressBar())
                return;
            framor->progressBar()->installEventFilter(&counter);
            framor->progressBar()->update();
        });
        repaint.start(20);
        framor = start();
        QVERIFY(framor);
        QVERIFY(waitFor([&] { return framor->windowSet()->count() == 2; }, 20000));
        repaint.stop();
        QCOMPARE(recorder.summary(),
                 (QStringList{"warning: ERROR / The statement was stopped: it ran for more than "
                              "0.5 s.",
                              "warning: SQL / " + shown}));
        // The window went on painting while the statement ran.
        QVERIFY2(counter.paintsWhileRunning > 0,
                 qPrintable(QString::number(counter.paintsWhileRunning)));
        // The rest of the catalogue ran, and the palettes show it.
        QVERIFY(tableExists(QStringLiteral("after")));
        QVERIFY(framor->palette(QStringLiteral("Jamb"))->count() > 0);
        recorder.queueAnswers({QMessageBox::No});
        framor->close();
    }

    // Closing while the statement runs stops it there: no box, nothing more of the catalogue,
    // and the lock is given back.
    void closeDuringTheStatement()
    {
        seed(readFixture(QStringLiteral("members.sql")) + runaway + "\ncreate table after (x)\n");
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor;
        CloseWhen closer(framor, [] { return Material::isRunningScript(); });
        framor = start();
        QVERIFY(framor);
        QVERIFY(waitFor([&] { return closer.closed() && !Material::isRunningScript(); }, 20000));
        closer.stop();
        QVERIFY(!framor->isVisible());
        QVERIFY2(recorder.isEmpty(), qPrintable(recorder.summary().join(u'\n')));
        QVERIFY(!tableExists(QStringLiteral("after")));
        QCOMPARE(framor->windowSet()->count(), 0);
        QVERIFY(server().lockHolder(reference).isEmpty());
    }

    // Every query on the catalogue is held to the limit, not only the catalogue's own lines:
    // the job load's first query on the endless view is stopped with the catalogue's boxes,
    // naming the query, and stops the rest of the load's, which would each wait the limit: the
    // load goes on with what they could not give. The program is usable after it: a close asks
    // and closes as always.
    void queriesStoppedPastTheLimit()
    {
        Material::setStatementLimitForTests(300);
        seed(readFixture(QStringLiteral("members.sql")) + endlessProducts);
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(framor);
        QVERIFY(waitFor(
            [&] { return framor->windowSet()->count() == 2 && !framor->progressBar(); }, 60000));
        QVERIFY(waitFor([&] { return !recorder.isEmpty(); }, 5000));
        const QStringList boxes = recorder.summary();
        // One pair for the whole load, not one for each member that asks alike.
        QVERIFY2(boxes.size() == 2, qPrintable(boxes.join(u'\n')));
        QCOMPARE(boxes.at(0), QStringLiteral("warning: ERROR / The statement was stopped: it ran "
                                             "for more than 0.3 s."));
        QVERIFY2(boxes.at(1).startsWith(QStringLiteral("warning: SQL / select ")) &&
                     boxes.at(1).contains(QStringLiteral(" from products ")),
                 qPrintable(boxes.at(1)));
        QVERIFY(framor->loadCounts());
        recorder.clear();
        recorder.queueAnswers({QMessageBox::No});
        framor->close();
        QVERIFY(!framor->isVisible());
        QCOMPARE(recorder.summary(),
                 QStringList{"question: Close and Save / Do you wish to save Job?\n(Cancel keeps "
                             "job open)"});
        QVERIFY(server().lockHolder(reference).isEmpty());
    }

    // A close while the job load waits in such a query stops it, at the standard limit too,
    // and the load with it: the program closes with nothing of the job to save.
    void closeDuringAQuery()
    {
        seed(readFixture(QStringLiteral("members.sql")) + endlessProducts);
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor;
        CloseWhen closer(framor,
                         [&] { return framor->isBusy() && Material::isCheckingStatement(); });
        framor = start();
        QVERIFY(framor);
        QVERIFY(waitFor([&] { return closer.closed() && !framor->isVisible(); }, 20000));
        closer.stop();
        // The load's stopped queries are no failure to tell of: the user closed.
        QCOMPARE(recorder.summary(), QStringList());
        QVERIFY(!framor->loadCounts());
        QVERIFY(server().lockHolder(reference).isEmpty());
    }
};

FRAMOR_TEST_MAIN(CatalogueStatementsTest)
#include "tst_cataloguestatements.moc"
