#include "app/Framor.h"
#include "app/ListWidget.h"
#include "app/Program.h"
#include "app/WindowSet.h"
#include "service/CatalogueCache.h"
#include "service/Gzip.h"
#include "service/Job.h"
#include "service/JobWriter.h"
#include "service/Session.h"
#include "core/CheckedFile.h"
#include "core/Messages.h"
#include "core/PrivateFiles.h"
#include "estimating/Inventory.h"
#include "scene/ElevationView.h"
#include "scene/Estimate.h"
#include "scene/Material.h"
#include "scene/Window.h"
#include "server/JobServer.h"
#include "tests/support/Catalogue.h"
#include "tests/support/DeepXml.h"
#include "tests/support/FileMode.h"
#include "tests/support/JobServiceFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestServer.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QTimerEvent>

#include <memory>

using FramorTest::MessageRecorder;
using FramorTest::modeOf;
using FramorTest::readFixture;
using FramorTest::tableExists;
using FramorTest::tick;
using FramorTest::waitFor;
using Failure = JobServer::Failure;

namespace {

const QString listPath = QStringLiteral("/getCatalogs.php");
const QString catalogue = QStringLiteral("S100");

const QString cannotGetAccess = QStringLiteral(
    "critical: Cannot get access / We are unable to get an exclusive access lock to this "
    "file\nShutting down");
const QString lockNetworkError =
    QStringLiteral("warning: Network Error / Experienced network problems issue lock");
const QString jobNetworkError =
    QStringLiteral("warning: Network Error / Experienced network problems issue loadJob");
// The reason lines the network boxes end with.
const QString answered500 = QStringLiteral("\nThe server answered 500 Internal Server Error");
const QString lockedByOther = QStringLiteral("Locked by another session");
const QString cutOff =
    QStringLiteral("\nThe server closed the connection before its reply was whole");
const QString noCatalogues =
    QStringLiteral("warning: NO CATALOGS / NO CATALOGS REGISTERED TO YOU");
const QString notLoaded = QStringLiteral("warning: ERROR / The job was not loaded, so it was "
                                         "not saved.\nThe job on the server is unchanged.");
const QString foundTempFile =
    QStringLiteral("question: Found Temp File / Do you want to recover from a TempFile?\nA temp "
                   "file can be from a crash or saving problems (internet down)");
const QString noCrashProtection =
    QStringLiteral("warning: Warning / Could not create a temp file for crash protection");
const QString onlyInWindow = QStringLiteral(
    "The latest changes are only in the open window, not on disk: free some disk space and save "
    "again to keep them.");
const QString savedWithoutReply = QStringLiteral(
    "information: Saving / The job was saved: the job on the server is the job sent, though the "
    "server did not reply to the upload.");
const QString closeAndSave =
    QStringLiteral("question: Close and Save / Do you wish to save Job?\n(Cancel keeps job open)");

QByteArray readFile(const QString &path, bool *found = nullptr)
{
    QFile file(path);
    const bool ok = file.open(QIODevice::ReadOnly);
    if (found)
        *found = ok;
    return ok ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray gunzip(const QByteArray &data)
{
    QByteArray out;
    QString error;
    return gzipDecompress(data, &out, &error) ? out : QByteArray();
}

QStringList tabTitles(const Framor *framor)
{
    QStringList titles;
    for (int i = 0; i < framor->windowSet()->count(); ++i)
        titles << framor->windowSet()->tabText(i);
    return titles;
}

// The boxes of a recorder that came after the first `skip`.
QStringList boxesAfter(const MessageRecorder &recorder, int skip)
{
    return recorder.summary().mid(skip);
}

} // namespace

class JobServiceTest : public QObject, protected FramorTest::JobServiceFixture
{
    Q_OBJECT

private:
    QByteArray m_jobText;

    // Program start-up as main runs it, up to the event loop.
    std::unique_ptr<Framor> start(const QString &ref = reference, int *exitCode = nullptr)
    {
        int code = -99;
        std::unique_ptr<Framor> framor =
            Program::start({QStringLiteral("framor"), bootstrap(ref)}, &code);
        if (exitCode)
            *exitCode = code;
        return framor;
    }

    // The same, with the main window in the test's hands before the bootstrap file is read.
    std::unique_ptr<Framor> startOwn(Framor **framorOut, const QString &ref = reference)
    {
        auto framor = std::make_unique<Framor>();
        *framorOut = framor.get();
        framor->loadFile(bootstrap(ref));
        framor->show();
        return framor;
    }

    // Started and loaded: the job's two windows in tabs.
    static bool waitLoaded(Framor *framor, int tabs = 2)
    {
        return waitFor(
            [&] { return framor->windowSet()->count() == tabs && !framor->progressBar(); }, 20000);
    }

    // Ends a run the way the next start expects: "No" to saving, the lock released.
    static void closeWithoutSaving(Framor *framor, MessageRecorder *recorder)
    {
        recorder->queueAnswers({QMessageBox::No});
        framor->close();
        Material::close();
    }

    void seedCatalogue(const QByteArray &sql, const QByteArray &list = listBody)
    {
        QVERIFY(server().storeCatalogueList(list));
        QVERIFY(server().storeCatalogue(catalogue, gzipCompress(sql)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        startServer();
        server().addSession(QStringLiteral("other-session"));
        // Long enough for the probes that look in during a slow reply.
        server().setSlowReplyDelay(400);
        m_jobText = readFixture(QStringLiteral("job.xml"));
        QVERIFY(!m_jobText.isEmpty());
    }

    void init() { beginTest(); }

    void cleanup()
    {
        setFileWriteLimitForTests(-1);
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        endTest();
    }

    void startupToTabs()
    {
        MessageRecorder recorder;
        int exitCode = -1;
        std::unique_ptr<Framor> framor = start(reference, &exitCode);
        QVERIFY(framor);
        QCOMPARE(exitCode, 0);
        QCOMPARE(server().lockHolder(reference), m_server->sessionCode());
        QVERIFY(waitLoaded(framor.get()));
        QVERIFY2(recorder.isEmpty(), qPrintable(recorder.summary().join(u'\n')));

        QCOMPARE(tabTitles(framor.get()), (QStringList{"W1", "W2"}));
        QCOMPARE(framor->currentWindow(), framor->windowSet()->view(0)->window());
        QCOMPARE(framor->seriesLabel()->text(), QStringLiteral("S100"));
        QVERIFY(!framor->progressBar());
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(framor->loadCounts());
        QCOMPARE(currentJob()->jobname, QStringLiteral("Fixture job"));
        QCOMPARE(currentJob()->jobId, 6001);
        for (Window *window : framor->windowList()) {
            QCOMPARE(window->jobId(), 6001);
            QVERIFY(!window->items().isEmpty());
        }
        QCOMPARE(framor->windowList().at(1)->count(), 3);

        // The requests of a first start: lock, list, the catalogue, the job.
        const JobServer::Record lock = server().records(lockPath).value(0);
        QCOMPARE(lock.request.queryValue(QStringLiteral("lock")), QStringLiteral("1"));
        QCOMPARE(lock.request.queryValue(QStringLiteral("jid")), reference);
        QCOMPARE(server().requestCount(listPath), 1);
        QCOMPARE(server().requestCount(cataloguePath), 1);
        const HttpRequest get = server().records(cataloguePath).first().request;
        QCOMPARE(get.queryValue(QStringLiteral("filename")), catalogue);
        QCOMPARE(get.header("Accept-Encoding"), QByteArray("gzip,deflate"));
        QCOMPARE(get.header("User-Agent"), QByteArray("KVB Plugin"));
        QCOMPARE(get.header("Cookie"), m_server->cookie().toUtf8());
        QCOMPARE(server().requestCount(getJobPath), 1);

        // Cached as downloaded, its date stored; the recovery file holds the job as text.
        const QString cacheFile = CatalogueCache::filePath(catalogue);
        QCOMPARE(QFileInfo(cacheFile).fileName(), QStringLiteral("frm-S100"));
        QCOMPARE(readFile(cacheFile), gzipCompress(readFixture(QStringLiteral("members.sql"))));
        QCOMPARE(CatalogueCache::storedDate(catalogue), QStringLiteral("2010-11-05"));
        QCOMPARE(QFileInfo(framor->crashFilePath()).fileName(), QStringLiteral("frm-6001.tmp"));
        QCOMPARE(readFile(framor->crashFilePath()), m_jobText);
        QCOMPARE(QFileInfo(framor->crashFilePath()).permissions() & 0x0077, 0);
        QCOMPARE(QFileInfo(privateDirectory()).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                     QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        // The cost sheets' store is the user's own file there.
        QVERIFY(Estimate::isOpen());
        QCOMPARE(QSqlDatabase::database(QStringLiteral("Estimate"), false).databaseName(),
                 QDir(privateDirectory()).filePath(Framor::estimateFileName()));
        QVERIFY(QFile::exists(QDir(privateDirectory()).filePath(Framor::estimateFileName())));

        closeWithoutSaving(framor.get(), &recorder);
        QCOMPARE(recorder.summary(), QStringList{closeAndSave});
        QVERIFY(!framor->isVisible());
        QVERIFY(server().lockHolder(reference).isEmpty());
        QCOMPARE(server().records(lockPath).last().request.queryValue(QStringLiteral("lock")),
                 QStringLiteral("0"));
        QVERIFY(!QFile::exists(framor->crashFilePath()));
        framor.reset();

        // The second start takes the catalogue from its cache.
        server().clearRecords();
        recorder.clear();
        framor = start();
        QVERIFY(framor);
        QVERIFY(waitLoaded(framor.get()));
        QVERIFY2(recorder.isEmpty(), qPrintable(recorder.summary().join(u'\n')));
        QCOMPARE(server().requestCount(listPath), 1);
        QCOMPARE(server().requestCount(cataloguePath), 0);
        QCOMPARE(tabTitles(framor.get()), (QStringList{"W1", "W2"}));
        closeWithoutSaving(framor.get(), &recorder);
    }

    void glassLabelsTravelWithTheJob()
    {
        // The fixture job labels G-CLEAR "Clear"; the catalogue lists it and one more.
        QByteArray sql = readFixture(QStringLiteral("members.sql"));
        for (const char *detail : {"G-CLEAR", "G-LOWE"})
            sql += QByteArray("insert into assemblyconnections values ('S100', 'Glass', '") +
                   detail + "', 'Main Part', 'Any Direction', 'GLASS-SET', 'SUP')\n";
        seedCatalogue(sql);
        const auto entries = [](const ListWidget *palette) {
            QStringList texts;
            for (int row = 0; row < palette->count(); ++row)
                texts << palette->item(row)->text() + QLatin1Char('=') +
                             palette->item(row)->data(Qt::UserRole).toString();
            return texts;
        };

        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        ListWidget *glass = framor->palette(QStringLiteral("Glass"));
        QCOMPARE(entries(glass), (QStringList{"Clear=G-CLEAR", "G-LOWE=G-LOWE"}));

        glass->setCurrentRow(1);
        glass->changeLabel();
        QVERIFY(glass->labelEditor());
        glass->labelEditor()->setText(QStringLiteral("Low-E"));
        QTest::keyClick(glass->labelEditor(), Qt::Key_Return);
        QCOMPARE(currentJob()->glassTypes, (QStringList{"G-CLEAR::Clear", "G-LOWE::Low-E"}));
        QVERIFY(framor->saveJob());
        QVERIFY(gunzip(server().storedJob(reference))
                    .contains("<Type Detail=\"G-LOWE\" Label=\"Low-E\"/>"));
        closeWithoutSaving(framor.get(), &recorder);
        framor.reset();
        clearCurrentJob();

        // The next start shows it from the job it downloads.
        framor = start();
        QVERIFY(waitLoaded(framor.get()));
        glass = framor->palette(QStringLiteral("Glass"));
        QCOMPARE(entries(glass), (QStringList{"Clear=G-CLEAR", "Low-E=G-LOWE"}));
        QVERIFY2(recorder.summary() == QStringList{closeAndSave},
                 qPrintable(recorder.summary().join(u'\n')));
        closeWithoutSaving(framor.get(), &recorder);
    }

    void catalogueRequestLines_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("requestLine");
        QTest::addColumn<QByteArrayList>("after"); // the lines after Host and Cookie
        QTest::newRow("list") << listPath << QByteArray("GET /getCatalogs.php HTTP/1.1")
                              << QByteArrayList();
        QTest::newRow("catalogue")
            << cataloguePath << QByteArray("GET /getCatalog.php?filename=S100 HTTP/1.1")
            << QByteArrayList{"Accept-Encoding: gzip,deflate"};
    }

    void catalogueRequestLines()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, requestLine);
        QFETCH(QByteArrayList, after);
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        QVERIFY2(recorder.isEmpty(), qPrintable(recorder.summary().join(u'\n')));
        const QList<JobServer::Record> records = server().records(path);
        QCOMPARE(records.size(), 1);
        // The head as it came over the wire, every line in its place and nothing added.
        QByteArrayList lines = records.first().request.head.split('\n');
        for (QByteArray &line : lines) {
            QVERIFY2(line.isEmpty() || line.endsWith('\r'), line.constData());
            line.chop(1);
        }
        QCOMPARE(lines.takeLast(), QByteArray()); // after the empty line
        QCOMPARE(lines.takeLast(), QByteArray()); // the empty line
        const QByteArrayList expected = QByteArrayList{requestLine,
                                                       "User-Agent: KVB Plugin",
                                                       "Accept: */*;q=0.5",
                                                       "Connection: keep-alive",
                                                       "Keep-Alive: 300",
                                                       "Cache-Control: no-cache",
                                                       "Host: " + server().hostText().toUtf8(),
                                                       "Cookie: " + m_server->cookie().toUtf8()} +
                                        after;
        QCOMPARE(lines, expected);
        closeWithoutSaving(framor.get(), &recorder);
    }

    void progressClimbs_data()
    {
        QTest::addColumn<int>("catalogues");
        QTest::addColumn<int>("last");
        QTest::newRow("one") << 1 << 18;
        QTest::newRow("twelve") << 12 << 95;
        QTest::newRow("fifteen") << 15 << 99;
    }

    void progressClimbs()
    {
        QFETCH(int, catalogues);
        QFETCH(int, last);
        // The fixture catalogue, then more catalogues of one table each.
        QByteArray list = listBody;
        for (int i = 2; i <= catalogues; ++i) {
            const QString name = QStringLiteral("Extra%1").arg(i);
            list += name.toUtf8() + "\t2020-01-01\r\n";
            QVERIFY(server().storeCatalogue(
                name, gzipCompress("create table extra" + QByteArray::number(i) + " (x)\n")));
        }
        QVERIFY(server().storeCatalogueList(list));
        // Looked at while the job download waits, the bar's last value before it goes.
        server().setFailure(getJobPath, Failure::SlowReply);
        Framor *framor = nullptr;
        QList<int> values;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            if (framor && framor->progressBar())
                values << framor->progressBar()->value();
        });
        probe.start(20);
        MessageRecorder recorder;
        std::unique_ptr<Framor> owner = startOwn(&framor);
        QVERIFY(waitLoaded(framor));
        probe.stop();
        QVERIFY2(recorder.isEmpty(), qPrintable(recorder.summary().join(u'\n')));
        QVERIFY(!values.isEmpty());
        QCOMPARE(values.last(), last);
        QVERIFY(*std::max_element(values.begin(), values.end()) <= 100);
        QCOMPARE(server().requestCount(cataloguePath), catalogues);
        QVERIFY(tableExists(QStringLiteral("extra%1").arg(catalogues)) || catalogues == 1);
        closeWithoutSaving(framor, &recorder);
    }

    void lockRefusedAtStartup_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QStringList>("boxes");
        // The refusals quote the server's Message; the network boxes name the cause.
        const QString setRefused = "warning:  / Could not Extend/Set Lock\n1 " + lockedByOther;
        const auto tls = [](QSslError::SslError error) {
            return lockNetworkError + "\nSSL handshake failed: " + QSslError(error).errorString();
        };
        QTest::newRow("refused") << "refuse" << QStringList{setRefused, cannotGetAccess};
        QTest::newRow("held by another session")
            << "held" << QStringList{setRefused, cannotGetAccess};
        QTest::newRow("HTTP 500") << "500"
                                  << QStringList{lockNetworkError + answered500, cannotGetAccess};
        QTest::newRow("wrong host certificate")
            << "wrong-host" << QStringList{tls(QSslError::HostNameMismatch), cannotGetAccess};
        QTest::newRow("untrusted certificate")
            << "untrusted"
            << QStringList{tls(QSslError::UnableToGetLocalIssuerCertificate), cannotGetAccess};
    }

    void lockRefusedAtStartup()
    {
        QFETCH(QString, cause);
        QFETCH(QStringList, boxes);
        QString basePath;
        // Another session takes or releases the job's lock.
        const auto asOtherSession = [this](bool lock) {
            const QString own = sessionCookie();
            setSession(QStringLiteral("PHPSESSID=other-session"), server().hostText());
            Framor other;
            const bool done = other.updateLock(lock, reference);
            setSession(own, server().hostText());
            return done;
        };
        if (cause == QLatin1String("refuse")) {
            server().setFailure(lockPath, Failure::RefuseLock);
        } else if (cause == QLatin1String("held")) {
            QVERIFY(asOtherSession(true));
        } else if (cause == QLatin1String("500")) {
            server().setFailure(lockPath, Failure::ServerError);
        } else {
            QVERIFY(cause == QLatin1String("wrong-host")
                        ? m_server->makeWrongHostIdentity(&basePath)
                        : m_server->makeUntrustedIdentity(&basePath));
            QVERIFY(server().setIdentity(basePath));
        }
        server().clearRecords();
        MessageRecorder recorder;
        int exitCode = -1;
        const std::unique_ptr<Framor> framor = start(reference, &exitCode);
        QVERIFY(!framor);
        QCOMPARE(exitCode, 0);
        QCOMPARE(recorder.summary(), boxes);
        QCOMPARE(server().requestCount(listPath), 0);
        QVERIFY(!QGuiApplication::overrideCursor());
        if (cause == QLatin1String("held")) {
            QCOMPARE(server().lockHolder(reference), QStringLiteral("other-session"));
            QVERIFY(asOtherSession(false));
        }
    }

    void tickRenewsAndKeepsRecoveryFile()
    {
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        server().clearRecords();
        framor->windowList().first()->setNotes(QStringLiteral("edited after the load"));
        QVERIFY(writeFile(framor->crashFilePath(), "stale"));

        // Another timer's event is not the tick.
        QTimerEvent other(framor->lockTimerId() + 1000);
        QCoreApplication::sendEvent(framor.get(), &other);
        QCOMPARE(server().requestCount(lockPath), 0);
        QCOMPARE(readFile(framor->crashFilePath()), QByteArray("stale"));

        tick(framor.get());
        QCOMPARE(server().requestCount(lockPath), 1);
        QCOMPARE(server().records(lockPath).first().request.queryValue(QStringLiteral("lock")),
                 QStringLiteral("1"));
        QCOMPARE(readFile(framor->crashFilePath()), JobWriter::toBytes(framor->jobToXml()));
        QVERIFY(readFile(framor->crashFilePath()).contains("edited after the load"));
        QVERIFY(recorder.isEmpty());
        closeWithoutSaving(framor.get(), &recorder);
    }

    // A disk that fills up while the recovery file is rewritten leaves the last good one, and
    // that is what the next start recovers.
    void recoveryWriteFails_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("tick") << "tick" << QStringList{noCrashProtection};
        // The recovery file is the older one: the box must not claim it holds this work.
        QTest::newRow("save, upload fails")
            << "failed save"
            << QStringList{noCrashProtection,
                           "warning: ERROR / An error occured Saving the job\n" + onlyInWindow +
                               "\nThe server closed the connection before its reply was whole"};
        QTest::newRow("save, verified") << "save" << QStringList{noCrashProtection};
    }

    void recoveryWriteFails()
    {
        QFETCH(QString, when);
        QFETCH(QStringList, boxes);
        QByteArray lastGood;
        {
            MessageRecorder recorder;
            std::unique_ptr<Framor> framor = start();
            QVERIFY(waitLoaded(framor.get()));
            currentJob()->jobname = QStringLiteral("Ticked work");
            tick(framor.get());
            lastGood = readFile(framor->crashFilePath());
            QVERIFY(lastGood.contains("Ticked work"));

            currentJob()->jobname = QStringLiteral("Later work");
            setFileWriteLimitForTests(100);
            if (when == QLatin1String("tick")) {
                tick(framor.get());
            } else if (when == QLatin1String("failed save")) {
                server().setFailure(putJobPath, Failure::DropUnserved, 2);
                QVERIFY(!framor->saveJob());
            } else {
                QVERIFY(framor->saveJob());
                QVERIFY(gunzip(server().storedJob(reference)).contains("Later work"));
            }
            QCOMPARE(recorder.summary(), boxes);
            setFileWriteLimitForTests(-1);
            if (when == QLatin1String("save")) {
                // The server holds the work now: nothing left to recover.
                QVERIFY(!QFile::exists(framor->crashFilePath()));
                closeWithoutSaving(framor.get(), &recorder);
                return;
            }
            QCOMPARE(readFile(framor->crashFilePath()), lastGood);
            // Nothing half-written beside the job's lock, recovery file and cache.
            QCOMPARE(QDir(privateDirectory()).entryList({"frm-*"}, QDir::Files),
                     (QStringList{"frm-6001.base", "frm-6001.lock", "frm-6001.tmp", "frm-S100"}));
            // Killed: no close, no release.
            Material::close();
        }
        server().clearFailures();
        MessageRecorder recorder;
        recorder.queueAnswers({QMessageBox::Yes});
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        QCOMPARE(recorder.summary(), QStringList{foundTempFile});
        QCOMPARE(currentJob()->jobname, QStringLiteral("Ticked work"));
        recorder.clear();
        closeWithoutSaving(framor.get(), &recorder);
    }

    // The stores that SQLite and the settings write are the user's alone, like the other
    // private files; ones found open to others are tightened.
    void storesAreOwnerOnly_data()
    {
        QTest::addColumn<bool>("found");
        QTest::newRow("made at the start") << false;
        QTest::newRow("found open to others") << true;
    }

    void storesAreOwnerOnly()
    {
        QFETCH(bool, found);
        Inventory::close();
        const QStringList stores = {
            QDir(privateDirectory()).filePath(Framor::estimateFileName()),
            Inventory::defaultPath(),
            QSettings(QStringLiteral("framor"), QStringLiteral("user")).fileName(),
        };
        for (const QString &path : stores) {
            QFile::remove(path);
            if (found) {
                QVERIFY(QDir().mkpath(QFileInfo(path).path()));
                QVERIFY(writeFile(path, QByteArray()));
                QVERIFY(QFile::setPermissions(
                    path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ReadGroup | QFileDevice::ReadOther));
            }
        }
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        QVERIFY(Estimate::isOpen());
        QVERIFY(Inventory::isOpen());
        // Written since: the date of the catalogue the start fetched.
        QCOMPARE(CatalogueCache::storedDate(catalogue), QStringLiteral("2010-11-05"));
        for (const QString &path : stores)
            QVERIFY2(modeOf(path) == 0600,
                     qPrintable(QStringLiteral("%1: %2").arg(path).arg(modeOf(path), 0, 8)));
        closeWithoutSaving(framor.get(), &recorder);
        Inventory::close();
    }

    void nothingBeforeTheLock()
    {
        Framor framor;
        QVERIFY(framor.lockTimerId() != 0);
        tick(&framor);
        // No job: nothing saved, nothing asked.
        QVERIFY(!framor.saveJob());
        QVERIFY(framor.close());
        QCOMPARE(server().records().size(), 0);
        QVERIFY(!QFile::exists(framor.crashFilePath()));
    }

    void badCatalogueLine()
    {
        seedCatalogue(readFixture(QStringLiteral("members.sql")) +
                      "this is no statement\n   \ncreate table after_it (x)\n");
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        QCOMPARE(recorder.count(), 2);
        QCOMPARE(recorder.boxes().at(0).title, QStringLiteral("ERROR"));
        QVERIFY(recorder.boxes().at(0).text.contains(QStringLiteral("syntax error")));
        QCOMPARE(recorder.summary().at(1), QStringLiteral("warning: SQL / this is no statement"));
        // The lines after it ran; the blank one was not run at all.
        QVERIFY(tableExists(QStringLiteral("after_it")));
        recorder.clear();
        closeWithoutSaving(framor.get(), &recorder);
    }

    void tickDuringASlowLockReplyIsSkipped()
    {
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        server().clearRecords();
        server().setFailure(lockPath, Failure::SlowReply);
        bool secondTick = false;
        // Once the renewal is in and its reply is awaited.
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            if (server().requestCount(lockPath) != 1)
                return;
            probe.stop();
            QVERIFY(framor->isWaiting());
            tick(framor.get());
            secondTick = true;
        });
        probe.start(10);
        tick(framor.get());
        QVERIFY(secondTick);
        QCOMPARE(server().requestCount(lockPath), 1);
        QVERIFY(recorder.isEmpty());
        closeWithoutSaving(framor.get(), &recorder);
    }

    void referenceArrivesIntact()
    {
        const QString odd = QStringLiteral("J+7 & Co 1");
        QVERIFY(server().storeJob(odd, gzipCompress(m_jobText)));
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start(odd);
        QVERIFY(waitLoaded(framor.get()));
        QVERIFY(recorder.isEmpty());
        QCOMPARE(server().lockHolder(odd), m_server->sessionCode());
        QCOMPARE(server().records(lockPath).first().request.queryValue(QStringLiteral("jid")),
                 odd);
        QCOMPARE(server().records(getJobPath).first().request.queryValue(QStringLiteral("jid")),
                 odd);
        QCOMPARE(QFileInfo(framor->crashFilePath()).fileName(),
                 QStringLiteral("frm-J+7 & Co 1.tmp"));
        QVERIFY(framor->saveJob());
        const HttpRequest upload = server().records(putJobPath).last().request;
        QCOMPARE(QString::fromUtf8(upload.part(QStringLiteral("jid"))->data), odd);
        QCOMPARE(upload.part(QStringLiteral("upload_file"))->filename, odd + ".xml");
        closeWithoutSaving(framor.get(), &recorder);
        QVERIFY(server().lockHolder(odd).isEmpty());
    }

    void outdatedVersion()
    {
        seedCatalogue(readFixture(QStringLiteral("members.sql")),
                      "Version 4.11\r\nS100\t2010-11-05\r\n");
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(framor);
        QVERIFY(waitFor([&] { return framor->pendingExitCode().has_value(); }, 20000));
        QCOMPARE(*framor->pendingExitCode(), 0);
        QCOMPARE(recorder.summary(),
                 QStringList{"warning: " + server().hostText() +
                             " / Using Older Version\nVersion 4.11 Available\nUsing Version "
                             "4.12\n Please update your version to continue \n(re-install "
                             "from login page)\n"});
        QVERIFY(server().lockHolder(reference).isEmpty());
        QCOMPARE(server().records(lockPath).last().request.queryValue(QStringLiteral("lock")),
                 QStringLiteral("0"));
        QCOMPARE(server().requestCount(cataloguePath), 0);
        QVERIFY(!CatalogueCache::storedDate(catalogue).startsWith(u'2'));
    }

    void catalogueList_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("boxes"); // "*" stands for the error text
        QTest::addColumn<int>("downloads");
        QTest::addColumn<bool>("loaded");

        QTest::newRow("version line only")
            << QByteArray("Version 4.12\r\n") << false << QStringList{noCatalogues} << 0 << false;
        QTest::newRow("empty") << QByteArray() << false << QStringList{noCatalogues} << 0 << false;
        QTest::newRow("HTTP 500") << listBody << true << QStringList{"warning:  / *", noCatalogues}
                                  << 0 << false;
        QTest::newRow("lines without a tab, extra fields")
            << QByteArray("Version 4.12\r\nno tab here\r\nS100\t2010-11-05\tmore\r\n") << false
            << QStringList() << 1 << true;
        QTest::newRow("garbage after a NUL, blank lines")
            << QByteArray("Version 4.12\r\n\r\n\r\nS100\t2010-11-05\r\n") + QByteArray(1, '\0') +
                   "Other\tx\r\n"
            << false << QStringList() << 1 << true;
    }

    void catalogueList()
    {
        QFETCH(QByteArray, list);
        QFETCH(bool, fails);
        QFETCH(QStringList, boxes);
        QFETCH(int, downloads);
        QFETCH(bool, loaded);
        QVERIFY(server().storeCatalogueList(list));
        if (fails)
            server().setFailure(listPath, Failure::ServerError);
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(framor);
        if (loaded) {
            QVERIFY(waitLoaded(framor.get()));
        } else {
            waitFor([&] { return recorder.count() == boxes.size(); }, 20000);
            QCOMPARE(recorder.count(), boxes.size());
            QTest::qWait(50);
        }
        QStringList seen = recorder.summary();
        for (int i = 0; i < boxes.size() && i < seen.size(); ++i) {
            const QString prefix = boxes.at(i).chopped(1);
            if (boxes.at(i).endsWith(u'*') && seen.at(i).startsWith(prefix) &&
                seen.at(i).size() > prefix.size())
                seen[i] = boxes.at(i);
        }
        QCOMPARE(seen, boxes);
        QCOMPARE(server().requestCount(cataloguePath), downloads);
        QCOMPARE(framor->palette(QStringLiteral("Extras"))->count() > 0, loaded);
        QCOMPARE(server().requestCount(getJobPath), loaded ? 1 : 0);
        if (!loaded) {
            // The bare form stays until the user closes it; the lock goes with it.
            framor->close();
            QVERIFY(server().lockHolder(reference).isEmpty());
        } else {
            closeWithoutSaving(framor.get(), &recorder);
        }
    }

    void catalogueDownloadFails_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("text"); // empty: the client's error text
        QTest::newRow("HTTP 500") << int(Failure::ServerError) << answered500.mid(1);
        QTest::newRow("dropped reply") << int(Failure::DropMidReply) << QString();
        QTest::newRow("corrupt gzip")
            << int(Failure::CorruptGzip)
            << QStringLiteral("Catalogue S100: the download is not valid gzip data");
        QTest::newRow("empty body")
            << int(Failure::GivenAnswer)
            << QStringLiteral("Catalogue S100: the download is not valid gzip data");
    }

    void catalogueDownloadFails()
    {
        QFETCH(int, failure);
        QFETCH(QString, text);
        // An older copy in the cache, dated before the list's.
        const QByteArray older =
            gzipCompress(readFixture(QStringLiteral("members.sql")) + "create table older (x)\n");
        QString error;
        QVERIFY2(CatalogueCache::write(catalogue, older, &error), qPrintable(error));
        CatalogueCache::storeDate(catalogue, QStringLiteral("2009-01-01"));
        if (failure == int(Failure::GivenAnswer))
            server().setAnswer(cataloguePath, QByteArray());
        else
            server().setFailure(cataloguePath, static_cast<Failure>(failure));

        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        QCOMPARE(recorder.count(), 1);
        QCOMPARE(recorder.last().kind, Messages::Kind::Warning);
        QCOMPARE(recorder.last().title, QStringLiteral("Yikes"));
        if (text.isEmpty())
            QVERIFY(!recorder.last().text.isEmpty());
        else
            QCOMPARE(recorder.last().text, text);
        QCOMPARE(readFile(CatalogueCache::filePath(catalogue)), older);
        QCOMPARE(CatalogueCache::storedDate(catalogue), QStringLiteral("2009-01-01"));
        QVERIFY(tableExists(QStringLiteral("older")));
        closeWithoutSaving(framor.get(), &recorder);
    }

    // The disk fills while the new catalogue is cached: the older copy and its date stay, so
    // the next start fetches it again; this session runs the download from memory.
    void cacheWriteFails()
    {
        const QByteArray older =
            gzipCompress(readFixture(QStringLiteral("members.sql")) + "create table older (x)\n");
        QString error;
        QVERIFY2(CatalogueCache::write(catalogue, older, &error), qPrintable(error));
        CatalogueCache::storeDate(catalogue, QStringLiteral("2009-01-01"));
        seedCatalogue(readFixture(QStringLiteral("members.sql")) + "create table newer (x)\n");
        setFileWriteLimitForTests(100);
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        QCOMPARE(recorder.summary(),
                 QStringList{"warning: ERROR / could not write cached db file"});
        QCOMPARE(server().requestCount(cataloguePath), 1);
        QVERIFY(tableExists(QStringLiteral("newer")));
        QVERIFY(!tableExists(QStringLiteral("older")));
        QVERIFY(framor->palette(QStringLiteral("Jamb"))->count() > 0);
        QCOMPARE(readFile(CatalogueCache::filePath(catalogue)), older);
        QCOMPARE(CatalogueCache::storedDate(catalogue), QStringLiteral("2009-01-01"));
        QCOMPARE(QDir(privateDirectory()).entryList({"frm-S100*"}, QDir::Files | QDir::Hidden),
                 QStringList{"frm-S100"});
        setFileWriteLimitForTests(-1);
        recorder.clear();
        closeWithoutSaving(framor.get(), &recorder);
        framor.reset();

        server().clearRecords();
        recorder.clear();
        framor = start();
        QVERIFY(waitLoaded(framor.get()));
        QVERIFY2(recorder.isEmpty(), qPrintable(recorder.summary().join(u'\n')));
        QCOMPARE(server().requestCount(cataloguePath), 1);
        QCOMPARE(
            readFile(CatalogueCache::filePath(catalogue)),
            gzipCompress(readFixture(QStringLiteral("members.sql")) + "create table newer (x)\n"));
        QCOMPARE(CatalogueCache::storedDate(catalogue), QStringLiteral("2010-11-05"));
        QVERIFY(tableExists(QStringLiteral("newer")));
        closeWithoutSaving(framor.get(), &recorder);
    }

    // A cached copy that is empty or damaged is not trusted, whatever its date says.
    void brokenCacheIsFetchedAgain_data()
    {
        QTest::addColumn<QByteArray>("cached");
        QTest::addColumn<bool>("serverGives");
        const QByteArray good = gzipCompress(readFixture(QStringLiteral("members.sql")));
        const struct
        {
            const char *name;
            QByteArray bytes;
        } copies[] = {
            {"empty", QByteArray()},
            {"not gzip", "create table plain (x)\n"},
            {"cut short", good.left(good.size() / 2)},
        };
        for (const auto &copy : copies) {
            QTest::newRow(copy.name) << copy.bytes << true;
            QTest::addRow("%s, server fails", copy.name) << copy.bytes << false;
        }
    }

    void brokenCacheIsFetchedAgain()
    {
        QFETCH(QByteArray, cached);
        QFETCH(bool, serverGives);
        QVERIFY(QDir().mkpath(privateDirectory()));
        QVERIFY(writeFile(CatalogueCache::filePath(catalogue), cached));
        CatalogueCache::storeDate(catalogue, QStringLiteral("2010-11-05"));
        if (!serverGives)
            server().setFailure(cataloguePath, Failure::ServerError);

        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        QCOMPARE(server().requestCount(cataloguePath), 1);
        if (serverGives) {
            QVERIFY2(recorder.isEmpty(), qPrintable(recorder.summary().join(u'\n')));
            QCOMPARE(readFile(CatalogueCache::filePath(catalogue)),
                     gzipCompress(readFixture(QStringLiteral("members.sql"))));
            QCOMPARE(CatalogueCache::storedDate(catalogue), QStringLiteral("2010-11-05"));
            QVERIFY(tableExists(QStringLiteral("assemblyconnections")));
        } else {
            // The download's own failure, and nothing of the broken copy is run.
            QCOMPARE(recorder.count(), 1);
            QCOMPARE(recorder.last().title, QStringLiteral("Yikes"));
            QCOMPARE(readFile(CatalogueCache::filePath(catalogue)), cached);
            QCOMPARE(CatalogueCache::storedDate(catalogue), QStringLiteral("0"));
            QVERIFY(!tableExists(QStringLiteral("plain")));
        }
        recorder.clear();
        closeWithoutSaving(framor.get(), &recorder);
    }

    void catalogueNameStaysInTheCache()
    {
        const QString name = QStringLiteral("../../escape");
        QVERIFY(server().storeCatalogueList("Version 4.12\r\n../../escape\t1\r\n"));
        QVERIFY(server().storeCatalogue(name, gzipCompress(readFixture("members.sql"))));
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        QVERIFY(recorder.isEmpty());
        QCOMPARE(server().records(cataloguePath).first().request.queryValue("filename"), name);
        const QString dir = privateDirectory();
        QVERIFY(QFile::exists(QDir(dir).filePath(QStringLiteral("frm-%2E%2E%2F%2E%2E%2Fescape"))));
        QVERIFY(!QFile::exists(QDir(dir).filePath(QStringLiteral("../../escape"))));
        QVERIFY(!QFile::exists(QDir(dir).filePath(QStringLiteral("frm-../../escape"))));
        QSettings settings(QStringLiteral("framor"), QStringLiteral("user"));
        settings.beginGroup(QStringLiteral("Catalog"));
        QCOMPARE(settings.childGroups(), QStringList{"%2E%2E%2F%2E%2E%2Fescape"});
        closeWithoutSaving(framor.get(), &recorder);
    }

    void catalogueClientRefusesCertificate_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<int>("expected");
        QTest::newRow("wrong host") << "wrong-host" << int(QSslError::HostNameMismatch);
        QTest::newRow("untrusted CA")
            << "untrusted" << int(QSslError::UnableToGetLocalIssuerCertificate);
    }

    void catalogueClientRefusesCertificate()
    {
        QFETCH(QString, identity);
        QFETCH(int, expected);
        QString basePath;
        QVERIFY(identity == QLatin1String("wrong-host")
                    ? m_server->makeWrongHostIdentity(&basePath)
                    : m_server->makeUntrustedIdentity(&basePath));
        // The list comes late, so the certificate can change before the catalogue request.
        server().setFailure(listPath, Failure::SlowReply);
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(framor);
        waitFor([&] { return server().requestCount(listPath) == 1; }, 20000);
        QCOMPARE(server().requestCount(listPath), 1);
        QVERIFY(server().setIdentity(basePath));
        QVERIFY(waitFor([&] { return !framor->progressBar(); }, 20000));

        const QList<Messages::Box> boxes = recorder.boxes();
        QVERIFY(boxes.size() >= 2);
        QCOMPARE(boxes.first().kind, Messages::Kind::Warning);
        QCOMPARE(boxes.first().title, QString());
        QCOMPARE(boxes.first().text,
                 QSslError(static_cast<QSslError::SslError>(expected)).errorString());
        int yikes = 0;
        while (yikes < boxes.size() && boxes.at(yikes).title.isEmpty())
            ++yikes;
        QVERIFY(yikes < boxes.size());
        QCOMPARE(boxes.at(yikes).title, QStringLiteral("Yikes"));
        const QString tlsError =
            QSslError(static_cast<QSslError::SslError>(expected)).errorString();
        QCOMPARE(boxes.at(yikes).text, "SSL handshake failed: " + tlsError);
        QCOMPARE(server().requestCount(cataloguePath), 0);
        QVERIFY(!QFile::exists(CatalogueCache::filePath(catalogue)));
        // The job download meets the same certificate.
        QCOMPARE(recorder.summary().mid(yikes + 1, 1),
                 QStringList{jobNetworkError + "\nSSL handshake failed: " + tlsError});
        QVERIFY(server().useDefaultIdentity());
        recorder.clear();
        framor->close();
        QVERIFY(recorder.isEmpty());
    }

    void saveAndVerify()
    {
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        server().clearRecords();
        currentJob()->jobname = QStringLiteral("Renamed job");
        framor->windowList().at(1)->setNotes(QStringLiteral("new notes"));

        QVERIFY(framor->saveJob());
        QVERIFY2(recorder.isEmpty(), qPrintable(recorder.summary().join(u'\n')));
        QVERIFY(!QGuiApplication::overrideCursor());
        const QList<JobServer::Record> uploads = server().records(putJobPath);
        QCOMPARE(uploads.size(), 1);
        const HttpRequest upload = uploads.first().request;
        QCOMPARE(upload.part(QStringLiteral("jid"))->data, reference.toUtf8());
        QCOMPARE(upload.part(QStringLiteral("submit"))->data, QByteArray("submit"));
        const FormPart *file = upload.part(QStringLiteral("upload_file"));
        QVERIFY(file && file->isFile);
        QCOMPARE(file->filename, reference + ".xml");
        QCOMPARE(server().storedJob(reference), file->data);
        const QByteArray text = gunzip(file->data);
        QCOMPARE(text, JobWriter::toBytes(framor->jobToXml()));
        QVERIFY(text.contains("<jobname>Renamed job</jobname>"));
        QVERIFY(text.contains("description=\"new notes\""));
        // The lock taken again and the server's copy checked before anything is sent, then the
        // verification.
        QStringList paths;
        for (const JobServer::Record &record : server().records())
            paths << record.request.path;
        QCOMPARE(paths, (QStringList{lockPath, getJobPath, putJobPath, getJobPath}));
        QVERIFY(!QFile::exists(framor->crashFilePath()));

        // The next tick writes it again.
        tick(framor.get());
        QCOMPARE(readFile(framor->crashFilePath()), text);
        closeWithoutSaving(framor.get(), &recorder);
    }

    void textOutsideAsciiSurvives_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("e acute") << QStringLiteral("\u00e9") << QByteArray("\xe9");
        QTest::newRow("degree") << QStringLiteral("\u00b0") << QByteArray("\xb0");
        QTest::newRow("euro") << QStringLiteral("\u20ac") << QByteArray("&#8364;");
    }

    void textOutsideAsciiSurvives()
    {
        QFETCH(QString, character);
        QFETCH(QByteArray, stored);
        const QString name = QStringLiteral("Caf") + character + QStringLiteral(" job");
        const QString notes = QStringLiteral("90") + character + QStringLiteral(" corner");
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        currentJob()->jobname = name;
        framor->windowList().first()->setNotes(notes);
        QVERIFY(framor->saveJob());
        QVERIFY(recorder.isEmpty());
        const QByteArray text = gunzip(server().storedJob(reference));
        QVERIFY(text.contains("<jobname>Caf" + stored + " job</jobname>"));
        QVERIFY(text.contains("description=\"90" + stored + " corner\""));
        closeWithoutSaving(framor.get(), &recorder);
        framor.reset();

        recorder.clear();
        framor = start();
        QVERIFY(waitLoaded(framor.get()));
        QVERIFY(recorder.isEmpty());
        QCOMPARE(currentJob()->jobname, name);
        QCOMPARE(framor->windowList().first()->notes(), notes);
        closeWithoutSaving(framor.get(), &recorder);
    }

    void recoveryAfterAKill_data()
    {
        QTest::addColumn<bool>("recover");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }

    void recoveryAfterAKill()
    {
        QFETCH(bool, recover);
        QByteArray crashText;
        {
            MessageRecorder recorder;
            std::unique_ptr<Framor> framor = start();
            QVERIFY(waitLoaded(framor.get()));
            currentJob()->jobname = QStringLiteral("Unsaved work");
            tick(framor.get());
            crashText = readFile(framor->crashFilePath());
            QVERIFY(crashText.contains("Unsaved work"));
            QVERIFY(recorder.isEmpty());
            // Killed: no close, no release.
            Material::close();
        }
        server().clearRecords();

        // The tick that falls due during the question must not touch the file.
        Framor *framor = nullptr;
        QStringList boxes;
        const Messages::Handler previous = Messages::setHandler([&](const Messages::Box &box) {
            boxes << Messages::kindName(box.kind) + QStringLiteral(": ") + box.title +
                         QStringLiteral(" / ") + box.text;
            if (box.title == QLatin1String("Found Temp File")) {
                tick(framor);
                return recover ? QMessageBox::Yes : QMessageBox::No;
            }
            return QMessageBox::No;
        });
        std::unique_ptr<Framor> owner = startOwn(&framor);
        const bool loaded = waitLoaded(framor);
        Messages::setHandler(previous);
        QVERIFY(loaded);
        QCOMPARE(boxes, QStringList{foundTempFile});
        QCOMPARE(server().requestCount(lockPath), 2); // start-up and the tick
        QVERIFY(framor->loadCounts());
        if (recover) {
            QCOMPARE(server().requestCount(getJobPath), 0);
            QCOMPARE(currentJob()->jobname, QStringLiteral("Unsaved work"));
            QCOMPARE(readFile(framor->crashFilePath()), crashText);
        } else {
            QCOMPARE(server().requestCount(getJobPath), 1);
            QCOMPARE(currentJob()->jobname, QStringLiteral("Fixture job"));
            QCOMPARE(readFile(framor->crashFilePath()), m_jobText);
        }
        QCOMPARE(tabTitles(framor), (QStringList{"W1", "W2"}));
        MessageRecorder recorder;
        closeWithoutSaving(framor, &recorder);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("lock renewal 500")
            << "tick-500"
            << QStringList{lockNetworkError + answered500,
                           "warning:  / Something has gone wrong we no longer have a lock on "
                           "this job.\n  Please check internet connectivity"};
        // The reply cut short, the job stored: the copy on the server says so, and nothing is
        // sent again.
        QTest::newRow("upload dropped once")
            << "drop-once" << QStringList{savedWithoutReply + cutOff};
        // Nothing stored either time.
        QTest::newRow("upload dropped twice")
            << "drop-twice"
            << QStringList{"warning: ERROR / An error occured Saving the job\nHolding Temp "
                           "file!!" +
                           cutOff};
        const QString wrongHost = QSslError(QSslError::HostNameMismatch).errorString();
        // Refused at the lock the save takes first: nothing of the job is sent.
        QTest::newRow("save meets a wrong host certificate")
            << "wrong-host-upload"
            << QStringList{"warning: ERROR / An error occured Saving the job\nHolding Temp "
                           "file!!\nExperienced network problems issue lock, so nothing was "
                           "sent.\nSSL handshake failed: " +
                           wrongHost};
        QTest::newRow("wrong verify bytes")
            << "verify"
            << QStringList{"information: Saving / Verification Failed\nHolding Temp File!!!\n"
                           "The job on the server differs from the job sent"};
        QTest::newRow("job download 500 at start-up")
            << "download-500"
            << QStringList{jobNetworkError + answered500,
                           "information: Framor Job Import / Parse error at "
                           "line 1, column 0:\nPremature end of document.",
                           notLoaded};
        QTest::newRow("slow job reply") << "slow-download" << QStringList();
        QTest::newRow("second save and close during a save")
            << "during-save" << QStringList{closeAndSave};
        QTest::newRow("import of a file that is no job")
            << "import-other"
            << QStringList{"information: Framor Job Import / The file is not an Framor Job "
                           "file."};
        QTest::newRow("import of a job of another version")
            << "import-version"
            << QStringList{"information: Framor Job Import / The file is not an Framor Job "
                           "version 3.0 file."};
        QTest::newRow("import of a missing file")
            << "import-missing" << QStringList{"critical: ERROR / Cannot Import Job"};
    }

    void failures()
    {
        QFETCH(QString, scenario);
        QFETCH(QStringList, boxes);
        const QByteArray storedBefore = server().storedJob(reference);
        if (scenario == QLatin1String("download-500"))
            server().setFailure(getJobPath, Failure::ServerError);
        if (scenario == QLatin1String("slow-download"))
            server().setFailure(getJobPath, Failure::SlowReply);
        // Timers that run while the job download waits.
        std::unique_ptr<Framor> framor;
        int timerRuns = 0;
        QTimer other;
        connect(&other, &QTimer::timeout, this, [&] {
            if (framor && framor->isWaiting())
                ++timerRuns;
        });
        other.start(20);

        MessageRecorder recorder;
        framor = start();
        QVERIFY(framor);
        const bool loads = scenario != QLatin1String("download-500");
        QVERIFY(waitLoaded(framor.get(), loads ? 2 : 0));
        const int startBoxes = recorder.count();
        server().clearRecords();
        currentJob()->jobname = QStringLiteral("Current work");
        const QByteArray current = JobWriter::toBytes(framor->jobToXml());

        if (scenario == QLatin1String("tick-500")) {
            server().setFailure(lockPath, Failure::ServerError);
            tick(framor.get());
            QCOMPARE(readFile(framor->crashFilePath()), current);
        } else if (scenario == QLatin1String("drop-once")) {
            server().setFailure(putJobPath, Failure::DropMidReply);
            QVERIFY(framor->saveJob());
            QCOMPARE(server().requestCount(putJobPath), 1);
            QCOMPARE(gunzip(server().storedJob(reference)), current);
            QVERIFY(!QFile::exists(framor->crashFilePath()));
        } else if (scenario == QLatin1String("drop-twice")) {
            server().setFailure(putJobPath, Failure::DropUnserved, 2);
            QVERIFY(!framor->saveJob());
            QCOMPARE(server().requestCount(putJobPath), 2);
            // The check before, and after each upload the server's copy, which is not ours.
            QCOMPARE(server().requestCount(getJobPath), 3);
            QCOMPARE(readFile(framor->crashFilePath()), current);
        } else if (scenario == QLatin1String("wrong-host-upload")) {
            QString basePath;
            QVERIFY(m_server->makeWrongHostIdentity(&basePath));
            QVERIFY(server().setIdentity(basePath));
            QVERIFY(!framor->saveJob());
            QVERIFY(server().useDefaultIdentity());
            QCOMPARE(server().requestCount(putJobPath), 0);
            QCOMPARE(readFile(framor->crashFilePath()), current);
        } else if (scenario == QLatin1String("verify")) {
            // The check before the upload reads the job as it is; the verification does not.
            server().setFailure(getJobPath, Failure::WrongVerifyBytes, 1, 1);
            QVERIFY(!framor->saveJob());
            QCOMPARE(readFile(framor->crashFilePath()), current);
        } else if (scenario == QLatin1String("download-500")) {
            QVERIFY(!framor->loadCounts());
            QVERIFY(!framor->saveJob());
            QCOMPARE(server().requestCount(putJobPath), 0);
            QCOMPARE(server().storedJob(reference), storedBefore);
            QVERIFY(!QFile::exists(framor->crashFilePath()));
            tick(framor.get());
            QVERIFY(!QFile::exists(framor->crashFilePath()));
        } else if (scenario == QLatin1String("slow-download")) {
            QVERIFY(timerRuns >= 5);
        } else if (scenario == QLatin1String("during-save")) {
            server().setFailure(putJobPath, Failure::SlowReply);
            bool secondSave = true;
            bool closed = true;
            // Once the upload is in and its reply is awaited.
            QTimer probe;
            connect(&probe, &QTimer::timeout, this, [&] {
                if (server().requestCount(putJobPath) == 1 && framor->isWaiting()) {
                    probe.stop();
                    secondSave = framor->saveJob();
                    closed = framor->close();
                }
            });
            probe.start(10);
            recorder.queueAnswers({QMessageBox::No});
            QVERIFY(framor->saveJob());
            QVERIFY(!secondSave);
            QVERIFY(!closed);
            QCOMPARE(server().requestCount(putJobPath), 1);
            // The close asked for meanwhile comes now.
            QVERIFY(waitFor([&] { return !framor->isVisible(); }, 20000));
            QVERIFY(server().lockHolder(reference).isEmpty());
        } else if (scenario.startsWith(QLatin1String("import-"))) {
            const QList<Window *> windowsBefore = framor->windowList();
            const Job *jobBefore = currentJob();
            const QString path = m_dir->filePath(QStringLiteral("import.xml"));
            if (scenario == QLatin1String("import-other"))
                QVERIFY(
                    writeFile(path, "<?xml version=\"1.0\"?>\n<inventory><stock/></inventory>"));
            if (scenario == QLatin1String("import-version"))
                QVERIFY(writeFile(path, "<Framor version=\"3.00\"><Job/></Framor>"));
            framor->importJob(path);
            QCOMPARE(framor->windowList(), windowsBefore);
            QCOMPARE(currentJob(), jobBefore);
            QCOMPARE(currentJob()->jobname, QStringLiteral("Current work"));
            QVERIFY(!QGuiApplication::overrideCursor());
        }
        QCOMPARE(boxesAfter(recorder, startBoxes),
                 scenario == QLatin1String("download-500") ? boxes.mid(2) : boxes);
        if (scenario == QLatin1String("download-500"))
            QCOMPARE(recorder.summary().mid(0, startBoxes), boxes.mid(0, 2));
        if (framor->isVisible()) {
            recorder.clear();
            recorder.queueAnswers({QMessageBox::No});
            framor->close();
            QVERIFY(!framor->isVisible());
            QVERIFY(server().lockHolder(reference).isEmpty());
            // A job that never loaded has nothing to save: no question.
            QCOMPARE(recorder.summary(), loads ? QStringList{closeAndSave} : QStringList());
        }
    }

    void importReplacesTheJob()
    {
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        QByteArray other = m_jobText;
        other.replace("<jobname>Fixture job</jobname>", "<jobname>Imported</jobname>");
        other.replace("<jobid>6001</jobid>", "<jobid>77</jobid>");
        other.replace("WindowID=\"W2\"", "WindowID=\"Other\"");
        const QString path = m_dir->filePath(QStringLiteral("import.xml"));
        QVERIFY(writeFile(path, other));
        framor->importJob(path);
        QVERIFY(recorder.isEmpty());
        QCOMPARE(currentJob()->jobname, QStringLiteral("Imported"));
        QCOMPARE(currentJob()->jobId, 6001);
        QCOMPARE(tabTitles(framor.get()), (QStringList{"W1", "Other"}));
        QCOMPARE(framor->currentWindow(), framor->windowList().first());
        QCOMPARE(framor->windowList().last()->jobId(), 6001);
        QVERIFY(framor->saveJob());
        QVERIFY(gunzip(server().storedJob(reference)).contains("<jobname>Imported</jobname>"));
        closeWithoutSaving(framor.get(), &recorder);
    }

    void deepJobFile_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("download") << "download";
        QTest::newRow("recovery file") << "recovery";
        QTest::newRow("import") << "import";
    }

    void deepJobFile()
    {
        QFETCH(QString, source);
        const QByteArray deep = "<Framor version=\"3.0\"><Job><Windows><Window WindowID=\"D\">" +
                                FramorTest::nestedElements(100000) +
                                "</Window></Windows></Job></Framor>";
        const QString crashFile =
            QDir(privateDirectory()).filePath(QStringLiteral("frm-6001.tmp"));
        if (source == QLatin1String("download"))
            QVERIFY(server().storeJob(reference, gzipCompress(deep)));
        MessageRecorder recorder;
        if (source == QLatin1String("recovery")) {
            QVERIFY(writeFile(crashFile, deep));
            recorder.queueAnswers({QMessageBox::Yes});
        }
        std::unique_ptr<Framor> framor = start();
        QVERIFY(framor);
        const bool imported = source == QLatin1String("import");
        QVERIFY(waitLoaded(framor.get(), imported ? 2 : 0));
        int before = recorder.count();
        if (source == QLatin1String("recovery"))
            QCOMPARE(recorder.summary().value(0), foundTempFile);
        if (imported) {
            const QString path = m_dir->filePath(QStringLiteral("import.xml"));
            QVERIFY(writeFile(path, deep));
            framor->importJob(path);
            QCOMPARE(tabTitles(framor.get()), (QStringList{"W1", "W2"}));
            QCOMPARE(currentJob()->jobname, QStringLiteral("Fixture job"));
        } else {
            --before;
            QVERIFY(!framor->loadCounts());
        }
        QCOMPARE(recorder.count(), before + 1);
        QCOMPARE(recorder.last().title, QStringLiteral("Framor Job Import"));
        static const QRegularExpression refused(QStringLiteral(
            "^Parse error at line 1, column \\d+:\nElements are nested more than 256 deep\\.$"));
        QVERIFY2(refused.match(recorder.last().text).hasMatch(), qPrintable(recorder.last().text));
        // A recovery file that does not read stays for whoever can read it.
        if (source == QLatin1String("recovery"))
            QCOMPARE(readFile(crashFile), deep);
        recorder.clear();
        closeWithoutSaving(framor.get(), &recorder);
    }

    void closeDuringTheLoadEndsIt()
    {
        server().setFailure(getJobPath, Failure::SlowReply);
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(framor);
        // Closed while the job download waits.
        bool closedAtOnce = true;
        bool waiting = false;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            if (server().requestCount(getJobPath) == 1 && framor->isWaiting()) {
                probe.stop();
                waiting = true;
                closedAtOnce = framor->close();
            }
        });
        probe.start(20);
        QVERIFY(waitFor([&] { return !framor->isVisible(); }, 20000));
        QVERIFY(waiting);
        QVERIFY(!closedAtOnce);
        // The download came whole, but the read stopped at its first step (the parse or the
        // first window): nothing of the job counts, nothing is asked, no recovery file is
        // written.
        QVERIFY(tabTitles(framor.get()).size() < 2);
        QCOMPARE(recorder.summary(), QStringList());
        QVERIFY(!framor->loadCounts());
        QVERIFY(!QFile::exists(framor->crashFilePath()));
        QVERIFY(server().lockHolder(reference).isEmpty());
    }

    void closeQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("releaseFails");
        QTest::addColumn<bool>("uploadFails");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("crashFileKept");
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false << false << false << false
                                << true;
        QTest::newRow("No") << int(QMessageBox::No) << false << false << true << false << false;
        QTest::newRow("Yes") << int(QMessageBox::Yes) << false << false << true << true << false;
        QTest::newRow("No, release refused")
            << int(QMessageBox::No) << true << false << true << false << true;
        QTest::newRow("Yes, the server fails the upload")
            << int(QMessageBox::Yes) << false << true << true << false << true;
    }

    void closeQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, releaseFails);
        QFETCH(bool, uploadFails);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        QFETCH(bool, crashFileKept);
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        currentJob()->jobname = QStringLiteral("Closing");
        server().clearRecords();
        if (releaseFails)
            server().setFailure(lockPath, Failure::RefuseLock);
        if (uploadFails)
            server().setFailure(putJobPath, Failure::ServerError);
        recorder.queueAnswers({static_cast<QMessageBox::StandardButton>(answer)});
        QCOMPARE(framor->close(), closed);
        QCOMPARE(framor->isVisible(), !closed);
        QStringList expected{closeAndSave};
        // The upload's error status is why the verification failed.
        if (uploadFails)
            expected << QStringLiteral("information: Saving / Verification Failed\nHolding Temp "
                                       "File!!!") +
                            answered500;
        if (releaseFails)
            expected << QStringLiteral("warning:  / Could not Release Lock\n0 ") + lockedByOther;
        QCOMPARE(recorder.summary(), expected);
        QCOMPARE(server().requestCount(putJobPath), saved ? 1 : uploadFails ? 1 : 0);
        // A save takes the lock again before it sends; the close releases it.
        QCOMPARE(server().requestCount(lockPath),
                 (closed ? 1 : 0) + (answer == QMessageBox::Yes ? 1 : 0));
        if (closed && !releaseFails)
            QVERIFY(server().lockHolder(reference).isEmpty());
        QCOMPARE(QFile::exists(framor->crashFilePath()), crashFileKept);
        if (saved)
            QVERIFY(gunzip(server().storedJob(reference)).contains("Closing"));
        if (!closed) {
            recorder.clear();
            closeWithoutSaving(framor.get(), &recorder);
        }
    }
};

FRAMOR_TEST_MAIN(JobServiceTest)
#include "tst_jobservice.moc"
