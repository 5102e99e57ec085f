/*
 * Runs a real Framor window against a job server held by the test case and checks what reached the
 * server, the private directory and the message boxes. A test may first arrange a catalogue, job
 * or failure on the server, then starts a window, waits for the load, drives it by ticks, edits or
 * a save, and compares the result with the server's request records. The current job, the server,
 * the session and the stores on disk are shared across windows, so steps that count requests or
 * restart clear records, failures or the job first. Message boxes are compared as recorded text.
 */
#include "app/Framor.h"
#include "app/ListWidget.h"
#include "app/WindowSet.h"
#include "service/CatalogueCache.h"
#include "service/Gzip.h"
#include "service/Job.h"
#include "service/JobWriter.h"
#include "service/Session.h"
#include "core/CheckedFile.h"
#include "core/PrivateFiles.h"
#include "estimating/Inventory.h"
#include "scene/ElevationView.h"
#include "scene/Estimate.h"
#include "scene/Material.h"
#include "scene/Window.h"
#include "tests/app/JobServiceCase.h"
#include "tests/support/Catalogue.h"
#include "tests/support/FileMode.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QProgressBar>
#include <QSettings>
#include <QSqlDatabase>
#include <QTimerEvent>

#include <memory>

using namespace JobServiceTests;
using FramorTest::modeOf;
using FramorTest::readFixture;
using FramorTest::tableExists;
using FramorTest::tick;

namespace {

// Compared whole with an entry of the recorder's summary, so the severity, the title before the
// slash and the line break in the text all count.
const QString cannotGetAccess = QStringLiteral(
    "critical: Cannot get access / We are unable to get an exclusive access lock to this "
    "file\nShutting down");

} // namespace

// Start-up against the job server: the session, the lock and its renewal, the recovery file
// kept at each tick, the stores, the job in its tabs.
class JobServiceTest : public QObject, protected JobServiceCase
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test, while init and cleanup run around each data
    // row too, so rows do not share what those two set up.
    void initTestCase() { startJobServer(); }
    void init() { beginTest(); }
    void cleanup() { endJobTest(); }

    void startupToTabs()
    {
        MessageRecorder recorder;
        // Starts at -1 so that the 0 below proves the start wrote an exit code.
        int exitCode = -1;
        std::unique_ptr<Framor> framor = start(reference, &exitCode);
        QVERIFY(framor);
        QCOMPARE(exitCode, 0);
        // Checked before the wait for the load: the lock must already be ours when start returns
        // the window.
        QCOMPARE(server().lockHolder(reference), m_server->sessionCode());
        QVERIFY(waitLoaded(framor.get()));
        QVERIFY2(recorder.isEmpty(), qPrintable(recorder.summary().join(u'\n')));

        QCOMPARE(tabTitles(framor.get()), (QStringList{"W1", "W2"}));
        QCOMPARE(framor->currentWindow(), framor->windowSet()->view(0)->window());
        QCOMPARE(framor->seriesLabel()->text(), QStringLiteral("S100"));
        // The bar and the busy cursor belong to the load, so both must be gone once it has
        // finished.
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
        // The record above is taken with value(0), which gives an empty record when no lock
        // request came, so this compare fails instead of reading past the end of the list.
        QCOMPARE(lock.request.queryValue(QStringLiteral("lock")), QStringLiteral("1"));
        QCOMPARE(lock.request.queryValue(QStringLiteral("jid")), reference);
        QCOMPARE(server().requestCount(listPath), 1);
        QCOMPARE(server().requestCount(cataloguePath), 1);
        // The count of one checked just above guarantees that first() has an element here.
        const HttpRequest get = server().records(cataloguePath).first().request;
        QCOMPARE(get.queryValue(QStringLiteral("filename")), catalogue);
        QCOMPARE(get.header("Accept-Encoding"), QByteArray("gzip,deflate"));
        QCOMPARE(get.header("User-Agent"), QByteArray("KVB Plugin"));
        QCOMPARE(get.header("Cookie"), m_server->cookie().toUtf8());
        QCOMPARE(server().requestCount(getJobPath), 1);

        // Cached as downloaded, its date stored; the recovery file holds the job as text.
        const QString cacheFile = CatalogueCache::filePath(catalogue);
        QCOMPARE(QFileInfo(cacheFile).fileName(), QStringLiteral("frm-S100"));
        // The cache keeps the compressed bytes, not the SQL text, so the fixture is compressed
        // again for the compare. The recovery file further down is the opposite case: plain job
        // text.
        QCOMPARE(readFile(cacheFile), gzipCompress(readFixture(QStringLiteral("members.sql"))));
        QCOMPARE(CatalogueCache::storedDate(catalogue), QStringLiteral("2010-11-05"));
        QCOMPARE(QFileInfo(framor->crashFilePath()).fileName(), QStringLiteral("frm-6001.tmp"));
        QCOMPARE(readFile(framor->crashFilePath()), m_jobText);
        // Qt's permission flags use one hex digit per class of user, so 0x0077 picks the group and
        // other bits; a result of 0 means neither has any access.
        QCOMPARE(QFileInfo(framor->crashFilePath()).permissions() & 0x0077, 0);
        // Qt reports the owner's rights and the current user's rights as separate flags. For a
        // directory the user owns both sets appear, which together stand for mode 0700.
        QCOMPARE(QFileInfo(privateDirectory()).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                     QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        // The cost sheets' store is the user's own file there.
        QVERIFY(Estimate::isOpen());
        // The false argument keeps database() from opening the connection itself, so the check
        // only looks at what the start left.
        QCOMPARE(QSqlDatabase::database(QStringLiteral("Estimate"), false).databaseName(),
                 QDir(privateDirectory()).filePath(Framor::estimateFileName()));
        QVERIFY(QFile::exists(QDir(privateDirectory()).filePath(Framor::estimateFileName())));

        closeWithoutSaving(framor.get(), &recorder);
        // The list was empty after the load, so this one box comes from closing.
        QCOMPARE(recorder.summary(), QStringList{closeAndSave});
        QVERIFY(!framor->isVisible());
        QVERIFY(server().lockHolder(reference).isEmpty());
        QCOMPARE(server().records(lockPath).last().request.queryValue(QStringLiteral("lock")),
                 QStringLiteral("0"));
        // The path is asked of the window, so this has to come before the reset below.
        QVERIFY(!QFile::exists(framor->crashFilePath()));
        framor.reset();

        // The second start takes the catalogue from its cache.
        server().clearRecords();
        // Without this the closing box of the first window would still be listed and the emptiness
        // check after the second load would fail.
        recorder.clear();
        framor = start();
        QVERIFY(framor);
        QVERIFY(waitLoaded(framor.get()));
        QVERIFY2(recorder.isEmpty(), qPrintable(recorder.summary().join(u'\n')));
        // The list is still requested on a warm start; only the download of the catalogue itself
        // is saved.
        QCOMPARE(server().requestCount(listPath), 1);
        QCOMPARE(server().requestCount(cataloguePath), 0);
        QCOMPARE(tabTitles(framor.get()), (QStringList{"W1", "W2"}));
        closeWithoutSaving(framor.get(), &recorder);
    }

    // Follows a label all the way round: palette entry, the job's glassTypes, the uploaded XML,
    // then the palette of a new window that loads that upload.
    void glassLabelsTravelWithTheJob()
    {
        // The fixture job labels G-CLEAR "Clear"; the catalogue lists it and one more.
        QByteArray sql = readFixture(QStringLiteral("members.sql"));
        // Adds one Glass row for each detail to series S100, so the palette has one entry the job
        // already labels and one it does not.
        for (const char *detail : {"G-CLEAR", "G-LOWE"})
            sql += QByteArray("insert into assemblyconnections values ('S100', 'Glass', '") +
                   detail + "', 'Main Part', 'Any Direction', 'GLASS-SET', 'SUP')\n";
        // Has to come before the start, which reads the catalogue to fill the palette.
        seedCatalogue(sql);
        const auto entries = [](const ListWidget *palette) {
            QStringList texts;
            // Joins the shown text and the detail kept as user data. G-CLEAR labelled Clear gives
            // "Clear=G-CLEAR"; a detail without a label shows itself, giving "G-LOWE=G-LOWE".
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

        // Row 1 is the unlabelled G-LOWE, as the compare above has just shown.
        glass->setCurrentRow(1);
        glass->changeLabel();
        QVERIFY(glass->labelEditor());
        glass->labelEditor()->setText(QStringLiteral("Low-E"));
        // The Return key commits the editor's text; setText alone would only fill the field.
        QTest::keyClick(glass->labelEditor(), Qt::Key_Return);
        // Each entry is the detail, two colons and the label. Renaming the second must leave the
        // first as it was.
        QCOMPARE(currentJob()->glassTypes, (QStringList{"G-CLEAR::Clear", "G-LOWE::Low-E"}));
        QVERIFY(framor->saveJob());
        QVERIFY(gunzip(server().storedJob(reference))
                    .contains("<Type Detail=\"G-LOWE\" Label=\"Low-E\"/>"));
        closeWithoutSaving(framor.get(), &recorder);
        framor.reset();
        // The current job outlives the window. Clearing it means the new label can only come back
        // through the download.
        clearCurrentJob();

        // The next start shows it from the job it downloads.
        framor = start();
        QVERIFY(waitLoaded(framor.get()));
        glass = framor->palette(QStringLiteral("Glass"));
        QCOMPARE(entries(glass), (QStringList{"Clear=G-CLEAR", "Low-E=G-LOWE"}));
        // The recorder was not cleared after the first window, so its one closing box is expected;
        // a second entry would come from the new start.
        QVERIFY2(recorder.summary() == QStringList{closeAndSave},
                 qPrintable(recorder.summary().join(u'\n')));
        closeWithoutSaving(framor.get(), &recorder);
    }

    void progressClimbs_data()
    {
        QTest::addColumn<int>("catalogues");
        QTest::addColumn<int>("last");
        // Twelve catalogues end 77 points above one, 7 for each of the 11 more. At that rate
        // fifteen would reach 116, so the 99 expected there checks that the bar is held below its
        // end.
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
        // Starts at 2 because listBody already names the fixture catalogue. With twelve catalogues
        // this adds Extra2 to Extra12, eleven more; with one it adds nothing.
        for (int i = 2; i <= catalogues; ++i) {
            const QString name = QStringLiteral("Extra%1").arg(i);
            // A list line is the name, a tab, the date and a CRLF, the form the start has to
            // parse.
            list += name.toUtf8() + "\t2020-01-01\r\n";
            QVERIFY(server().storeCatalogue(
                name, gzipCompress("create table extra" + QByteArray::number(i) + " (x)\n")));
        }
        QVERIFY(server().storeCatalogueList(list));
        // Looked at while the job download waits, the bar's last value before it goes.
        server().setFailure(getJobPath, Failure::SlowReply);
        // Stays null until startOwn fills it in. The probe tests it first, since its timer is
        // already running by then.
        Framor *framor = nullptr;
        QList<int> values;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            // The bar is gone after the load, so samples stop by themselves and the last one kept
            // is the value shown just before it went.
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
        // Relies on the slow job reply lasting longer than one 20 ms sample; a quick reply could
        // end the load before the final value was seen.
        QCOMPARE(values.last(), last);
        QVERIFY(*std::max_element(values.begin(), values.end()) <= 100);
        QCOMPARE(server().requestCount(cataloguePath), catalogues);
        // A table from the last catalogue shows that it was loaded, not just downloaded. With one
        // catalogue there is no extra1 table, so the second condition lets that row pass.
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
            // The last part is taken from QSslError, so the expected box follows Qt's own wording
            // for the error.
            return lockNetworkError + "\nSSL handshake failed: " + QSslError(error).errorString();
        };
        // This row and the next expect the same boxes: a refusal forced on the server and a lock
        // really held elsewhere must look alike to the user.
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
            // Sessions are told apart by cookie, and the cookie is shared state. It is put back
            // before returning; otherwise the start under test would run as the other session and
            // be given the lock it should be refused.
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
            // Either call makes an identity and stores its path in basePath, which the server then
            // loads. The cause is only looked at here, so a new cause name would fall into this
            // branch as an untrusted certificate.
            QVERIFY(cause == QLatin1String("wrong-host")
                        ? m_server->makeWrongHostIdentity(&basePath)
                        : m_server->makeUntrustedIdentity(&basePath));
            QVERIFY(server().setIdentity(basePath));
        }
        // Drops the requests made while arranging the case, such as the other session's own lock,
        // so the counts below concern this start alone.
        server().clearRecords();
        MessageRecorder recorder;
        int exitCode = -1;
        const std::unique_ptr<Framor> framor = start(reference, &exitCode);
        QVERIFY(!framor);
        // A refused start gives no window yet still ends with code 0; the null pointer is what
        // tells it from a good one.
        QCOMPARE(exitCode, 0);
        QCOMPARE(recorder.summary(), boxes);
        // The lock comes first: after a refusal not even the catalogue list may be requested.
        QCOMPARE(server().requestCount(listPath), 0);
        QVERIFY(!QGuiApplication::overrideCursor());
        if (cause == QLatin1String("held")) {
            // The refused start must leave the other session's lock in place. That session then
            // releases it, as the server takes a release from the holder.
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
        // Plants known content, so that a rewrite, or the lack of one, can be told from the file
        // itself.
        QVERIFY(writeFile(framor->crashFilePath(), "stale"));

        // Another timer's event is not the tick.
        QTimerEvent other(framor->lockTimerId() + 1000);
        // sendEvent delivers before it returns, so the checks can follow without waiting.
        QCoreApplication::sendEvent(framor.get(), &other);
        QCOMPARE(server().requestCount(lockPath), 0);
        QCOMPARE(readFile(framor->crashFilePath()), QByteArray("stale"));

        tick(framor.get());
        QCOMPARE(server().requestCount(lockPath), 1);
        QCOMPARE(server().records(lockPath).first().request.queryValue(QStringLiteral("lock")),
                 QStringLiteral("1"));
        // The file must equal the job written out now, edit included, as plain XML bytes.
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
            // This block ends the first window and its recorder before the second start, so the
            // boxes of the two runs stay apart.
            MessageRecorder recorder;
            std::unique_ptr<Framor> framor = start();
            QVERIFY(waitLoaded(framor.get()));
            currentJob()->jobname = QStringLiteral("Ticked work");
            tick(framor.get());
            lastGood = readFile(framor->crashFilePath());
            QVERIFY(lastGood.contains("Ticked work"));

            currentJob()->jobname = QStringLiteral("Later work");
            // Writes fail beyond 100 bytes, far too few for the job text. The limit is lifted with
            // -1 before any closing or restart, which need to write normally.
            setFileWriteLimitForTests(100);
            if (when == QLatin1String("tick")) {
                tick(framor.get());
            } else if (when == QLatin1String("failed save")) {
                server().setFailure(putJobPath, Failure::DropUnserved, 2);
                QVERIFY(!framor->saveJob());
            } else {
                // A recovery file that cannot be written must not stop the save: it warns once,
                // uploads the job and returns true.
                QVERIFY(framor->saveJob());
                QVERIFY(gunzip(server().storedJob(reference)).contains("Later work"));
            }
            QCOMPARE(recorder.summary(), boxes);
            setFileWriteLimitForTests(-1);
            // Only this row closes normally and returns. The other two go on to the recovery
            // below, which needs the file left behind.
            if (when == QLatin1String("save")) {
                // The server holds the work now: nothing left to recover.
                QVERIFY(!QFile::exists(framor->crashFilePath()));
                closeWithoutSaving(framor.get(), &recorder);
                return;
            }
            // Still the text with "Ticked work"; the failed write of "Later work" must not have
            // truncated or replaced it.
            QCOMPARE(readFile(framor->crashFilePath()), lastGood);
            // Nothing half-written beside the job's lock, recovery file and cache.
            QCOMPARE(QDir(privateDirectory()).entryList({"frm-*"}, QDir::Files),
                     (QStringList{"frm-6001.base", "frm-6001.lock", "frm-6001.tmp", "frm-S100"}));
            // Killed: no close, no release.
            Material::close();
        }
        // The failed save row left its upload failure set on the server; it must not reach into
        // the new start.
        server().clearFailures();
        MessageRecorder recorder;
        // Queued before the start because the question about the recovery file is asked while the
        // window is loading.
        recorder.queueAnswers({QMessageBox::Yes});
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        QCOMPARE(recorder.summary(), QStringList{foundTempFile});
        // Yes brings back the last good tick. "Later work" never reached the file or the server,
        // so it is gone.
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
        // An open inventory would keep using the old file after its removal below; closed, it is
        // opened afresh by the start.
        Inventory::close();
        const QStringList stores = {
            QDir(privateDirectory()).filePath(Framor::estimateFileName()),
            Inventory::defaultPath(),
            QSettings(QStringLiteral("framor"), QStringLiteral("user")).fileName(),
        };
        // The files are removed in both rows, so the first row tests creation and the second,
        // which makes them again, tests tightening.
        for (const QString &path : stores) {
            QFile::remove(path);
            if (found) {
                QVERIFY(QDir().mkpath(QFileInfo(path).path()));
                // An empty file is valid for both users of these paths: SQLite takes it as a new
                // database and QSettings as having no settings.
                QVERIFY(writeFile(path, QByteArray()));
                // Amounts to mode 0644, readable by everybody, against the 0600 expected after the
                // start.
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
        // Closes what this start opened, so the next row or test does not inherit a connection to
        // these files.
        Inventory::close();
    }

    void nothingBeforeTheLock()
    {
        // Built directly, not through start, so no lock has been requested. The timer is running
        // all the same, and its tick must find nothing to renew or write.
        Framor framor;
        QVERIFY(framor.lockTimerId() != 0);
        tick(&framor);
        // No job: nothing saved, nothing asked.
        QVERIFY(!framor.saveJob());
        // close returns true only if the window agreed to it; with no job there is nothing to hold
        // it back.
        QVERIFY(framor.close());
        QCOMPARE(server().records().size(), 0);
        QVERIFY(!QFile::exists(framor.crashFilePath()));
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
        // Works because the window handles events while it waits for the reply: the probe fires
        // inside the outer tick and sends the second one from there.
        connect(&probe, &QTimer::timeout, this, [&] {
            if (server().requestCount(lockPath) != 1)
                return;
            // Stopped before the second tick, as the request count stays at 1 and the probe would
            // otherwise fire again during the same wait.
            probe.stop();
            // A failure here only leaves the lambda, not the test. The flag then stays false and
            // the check after the outer tick fails as well.
            QVERIFY(framor->isWaiting());
            tick(framor.get());
            secondTick = true;
        });
        probe.start(10);
        // Returns only when the slow reply has been dealt with, by which time the probe has had
        // its turn.
        tick(framor.get());
        QVERIFY(secondTick);
        QCOMPARE(server().requestCount(lockPath), 1);
        QVERIFY(recorder.isEmpty());
        closeWithoutSaving(framor.get(), &recorder);
    }

    void referenceArrivesIntact()
    {
        // In a query string a bare plus decodes as a space and an ampersand ends the value, so
        // "J+7 & Co 1" would arrive changed or cut short unless it is percent-encoded.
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
        // The upload carries the reference as a form part, not in the query, so its encoding is a
        // separate case from the two above.
        QCOMPARE(QString::fromUtf8(upload.part(QStringLiteral("jid"))->data), odd);
        QCOMPARE(upload.part(QStringLiteral("upload_file"))->filename, odd + ".xml");
        closeWithoutSaving(framor.get(), &recorder);
        // The release has to name the same reference; a mangled one would leave this lock held.
        QVERIFY(server().lockHolder(odd).isEmpty());
    }
};

// The class has Q_OBJECT in a source file, not a header, so the moc output must be included below,
// after the class is defined.
FRAMOR_TEST_MAIN(JobServiceTest)
#include "tst_jobservice.moc"
