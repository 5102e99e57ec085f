/*
 * Runs the start-up chain of the main window against a test server and checks what it leaves
 * behind. A test seeds the server's list and catalogue, and sometimes a cached copy with its date,
 * then starts a Framor and waits until it has loaded or stopped. It then compares the message
 * boxes, the server's request counts, the cache file with its stored date, and the tables now in
 * the database. Marker tables such as `older` and `newer` tell which copy of a catalogue was run.
 * The MessageRecorder has to exist before the start, since boxes can appear during it.
 */
#include "app/Framor.h"
#include "app/ListWidget.h"
#include "service/CatalogueCache.h"
#include "service/CatalogueClient.h"
#include "service/JobSession.h"
#include "service/Gzip.h"
#include "core/CheckedFile.h"
#include "core/Messages.h"
#include "core/PrivateFiles.h"
#include "tests/app/JobServiceCase.h"
#include "tests/support/Catalogue.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

using namespace JobServiceTests;
using FramorTest::readFixture;
using FramorTest::tableExists;
using FramorTest::waitFor;

namespace {

// Written as MessageRecorder::summary() gives a box: kind, title and text in one string.
const QString noCatalogues =
    QStringLiteral("warning: NO CATALOGS / NO CATALOGS REGISTERED TO YOU");

} // namespace

// The catalogue chain at start-up: the list, each catalogue from the cache or the server, and
// what a failed list, download or cache write leaves.
class CataloguesTest : public QObject, protected JobServiceCase
{
    Q_OBJECT

private Q_SLOTS:
    // One server serves the whole class, while beginTest() and endJobTest() run around each test
    // and each data row. A test that changes the server's certificate therefore puts it back
    // itself.
    void initTestCase() { startJobServer(); }
    void init() { beginTest(); }
    void cleanup() { endJobTest(); }

    void catalogueRequestLines_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("requestLine");
        QTest::addColumn<QByteArrayList>("after"); // the lines after Host and Cookie
        // The list request ends with the cookie; the catalogue request goes on with the encodings
        // it accepts.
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
        // One request per start: a repeated or retried one fails here.
        QCOMPARE(records.size(), 1);
        // The head as it came over the wire, every line in its place and nothing added.
        QByteArrayList lines = records.first().request.head.split('\n');
        // Splitting at the line feed leaves a carriage return on each line, which is checked and
        // cut off. The head's closing "\r\n\r\n" yields "\r" and then an empty piece, so two empty
        // entries remain at the end for takeLast() to remove.
        for (QByteArray &line : lines) {
            QVERIFY2(line.isEmpty() || line.endsWith('\r'), line.constData());
            line.chop(1);
        }
        QCOMPARE(lines.takeLast(), QByteArray()); // after the empty line
        QCOMPARE(lines.takeLast(), QByteArray()); // the empty line
        // Host and cookie depend on the running server and are filled in here. As the whole list
        // is compared, a header added, dropped or moved fails the test.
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

    void badCatalogueLine()
    {
        // Three lines follow the good fixture: one that is no SQL, one of blanks, and a valid one
        // that shows the run went on.
        seedCatalogue(readFixture(QStringLiteral("members.sql")) +
                      "this is no statement\n   \ncreate table after_it (x)\n");
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        // Both boxes belong to the one bad line: first the database's error, then a warning that
        // quotes the line. Running the blank line could add another and break the count.
        QCOMPARE(recorder.count(), 2);
        QCOMPARE(recorder.boxes().at(0).title, QStringLiteral("ERROR"));
        QVERIFY(recorder.boxes().at(0).text.contains(QStringLiteral("syntax error")));
        QCOMPARE(recorder.summary().at(1), QStringLiteral("warning: SQL / this is no statement"));
        // The lines after it ran; the blank one was not run at all.
        QVERIFY(tableExists(QStringLiteral("after_it")));
        recorder.clear();
        closeWithoutSaving(framor.get(), &recorder);
    }

    void outdatedVersion()
    {
        // The list names 4.11 while the program reports 4.12. The start is refused although the
        // version on offer is the lower one.
        seedCatalogue(readFixture(QStringLiteral("members.sql")),
                      "Version 4.11\r\nS100\t2010-11-05\r\n");
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(framor);
        // The refusal ends in an exit code rather than a loaded window, so waitLoaded() would be
        // the wrong thing to wait for.
        QVERIFY(waitFor([&] { return framor->pendingExitCode().has_value(); }, 20000));
        QCOMPARE(*framor->pendingExitCode(), 0);
        QCOMPARE(recorder.summary(),
                 QStringList{"warning: " + server().hostText() +
                             " / Using Older Version\nVersion 4.11 Available\nUsing Version "
                             "4.12\n Please update your version to continue \n(re-install "
                             "from login page)\n"});
        // Giving up must also release the job: the server holds no lock, and the last lock request
        // carried lock=0.
        QVERIFY(server().lockHolder(reference).isEmpty());
        QCOMPARE(server().records(lockPath).last().request.queryValue(QStringLiteral("lock")),
                 QStringLiteral("0"));
        QCOMPARE(server().requestCount(cataloguePath), 0);
        // The list's date, 2010-11-05, was not stored for a catalogue that was not fetched.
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
        // A failed list gives two boxes: the request's own error, then the same notice that an
        // empty list gives.
        QTest::newRow("HTTP 500") << listBody << true << QStringList{"warning:  / *", noCatalogues}
                                  << 0 << false;
        // The line without a tab is skipped, and what follows the date on the S100 line is
        // ignored, which leaves one catalogue to download.
        QTest::newRow("lines without a tab, extra fields")
            << QByteArray("Version 4.12\r\nno tab here\r\nS100\t2010-11-05\tmore\r\n") << false
            << QStringList() << 1 << true;
        // The list ends at the NUL. If "Other" after it counted, a second download would be made.
        // The NUL is added as a separate QByteArray because a string literal converted to one ends
        // at its first NUL.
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
        // Started as main starts it, with the chain's end watched from the first.
        auto framor = std::make_unique<Framor>();
        // The spy has to be attached before loadFile() begins the chain, which is why the window
        // is built here and not by start().
        QSignalSpy stopped(framor->session(), &JobSession::chainStopped);
        framor->loadFile(bootstrap());
        QVERIFY(!framor->pendingExitCode());
        framor->show();
        if (loaded) {
            QVERIFY(waitLoaded(framor.get()));
        } else {
            // The chain's end shows its boxes; once its last client is gone nothing of it is
            // left to show another.
            QVERIFY(stopped.count() > 0 || stopped.wait(20000));
            // Runs the pending deletions now, so the search below finds a client only if one is
            // still in use.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(framor->session()->findChildren<CatalogueClient *>().isEmpty());
            QCOMPARE(stopped.count(), 1);
        }
        QCOMPARE(server().requestCount(listPath), 1);
        QStringList seen = recorder.summary();
        // Replaces a seen box by its pattern where the pattern ends in "*". For "warning:  / *"
        // the prefix is "warning:  / ", and the box must start with it and be longer, so an empty
        // error text still fails. Checking both sizes leaves a differing number of boxes to the
        // comparison below.
        for (int i = 0; i < boxes.size() && i < seen.size(); ++i) {
            const QString prefix = boxes.at(i).chopped(1);
            if (boxes.at(i).endsWith(u'*') && seen.at(i).startsWith(prefix) &&
                seen.at(i).size() > prefix.size())
                seen[i] = boxes.at(i);
        }
        QCOMPARE(seen, boxes);
        QCOMPARE(server().requestCount(cataloguePath), downloads);
        // Catalogue and job go together: with no catalogue run the palette stays empty and the job
        // is not requested.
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
        // The failure travels as an int, so the enum needs no meta-type registration to serve as a
        // column.
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("text"); // empty: the client's error text
        QTest::newRow("HTTP 500") << int(Failure::ServerError) << answered500.mid(1);
        QTest::newRow("dropped reply") << int(Failure::DropMidReply) << QString();
        QTest::newRow("corrupt gzip")
            << int(Failure::CorruptGzip)
            << QStringLiteral("Catalogue S100: the download is not valid gzip data");
        // Not a server failure but an answer set to nothing. It has to be reported like the
        // corrupt data above.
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
        // The failed download changed neither the file nor its date, so the cached copy remains
        // older than the list's entry.
        QCOMPARE(readFile(CatalogueCache::filePath(catalogue)), older);
        QCOMPARE(CatalogueCache::storedDate(catalogue), QStringLiteral("2009-01-01"));
        // The session falls back on the cached copy and still loads.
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
        // Server and cache now hold different marker tables, which tells a run of the download
        // from a run of the older copy.
        seedCatalogue(readFixture(QStringLiteral("members.sql")) + "create table newer (x)\n");
        // Set after the older copy is written, so that the limit strikes the write of the new one.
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
        // The wildcard and the hidden files would reveal a partly written temporary file beside
        // the cached one. The older copy must stand alone.
        QCOMPARE(QDir(privateDirectory()).entryList({"frm-S100*"}, QDir::Files | QDir::Hidden),
                 QStringList{"frm-S100"});
        // Lifts the limit for the second start, which has to be able to write the cache.
        setFileWriteLimitForTests(-1);
        recorder.clear();
        closeWithoutSaving(framor.get(), &recorder);
        // The first window is destroyed before the second start, and the server's records are
        // cleared, so the count of 1 below belongs to the second start alone.
        framor.reset();

        server().clearRecords();
        recorder.clear();
        framor = start();
        QVERIFY(waitLoaded(framor.get()));
        QVERIFY2(recorder.isEmpty(), qPrintable(recorder.summary().join(u'\n')));
        QCOMPARE(server().requestCount(cataloguePath), 1);
        // Now the file holds exactly the bytes the server sent, and the date is the list's.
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
        // Two rows for each copy, six in all: one where the server can replace it and one where
        // the download fails too.
        for (const auto &copy : copies) {
            QTest::newRow(copy.name) << copy.bytes << true;
            QTest::addRow("%s, server fails", copy.name) << copy.bytes << false;
        }
    }

    void brokenCacheIsFetchedAgain()
    {
        QFETCH(QByteArray, cached);
        QFETCH(bool, serverGives);
        // The file is written directly, past CatalogueCache, so its directory has to be made
        // first.
        QVERIFY(QDir().mkpath(privateDirectory()));
        QVERIFY(writeFile(CatalogueCache::filePath(catalogue), cached));
        // The same date as the list's. Going by date alone the copy would be current, so the
        // request counted below comes from the check of its content.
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
            // The file stays as it was, but its date reads "0", which no longer agrees with the
            // list.
            QCOMPARE(CatalogueCache::storedDate(catalogue), QStringLiteral("0"));
            // Bears on the "not gzip" row, whose plain text would create this table if it were run
            // as it stands.
            QVERIFY(!tableExists(QStringLiteral("plain")));
        }
        recorder.clear();
        closeWithoutSaving(framor.get(), &recorder);
    }

    void catalogueNameStaysInTheCache()
    {
        // A name that would climb out of the cache directory if it were used as a path.
        const QString name = QStringLiteral("../../escape");
        QVERIFY(server().storeCatalogueList("Version 4.12\r\n../../escape\t1\r\n"));
        QVERIFY(server().storeCatalogue(name, gzipCompress(readFixture("members.sql"))));
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(waitLoaded(framor.get()));
        QVERIFY(recorder.isEmpty());
        // The server still gets the name unchanged; the encoding concerns local storage.
        QCOMPARE(server().records(cataloguePath).first().request.queryValue("filename"), name);
        const QString dir = privateDirectory();
        // Dots and slashes are percent-encoded: ".." becomes "%2E%2E" and "/" becomes "%2F", so
        // the name is a single file name inside the directory.
        QVERIFY(QFile::exists(QDir(dir).filePath(QStringLiteral("frm-%2E%2E%2F%2E%2E%2Fescape"))));
        QVERIFY(!QFile::exists(QDir(dir).filePath(QStringLiteral("../../escape"))));
        QVERIFY(!QFile::exists(QDir(dir).filePath(QStringLiteral("frm-../../escape"))));
        QSettings settings(QStringLiteral("framor"), QStringLiteral("user"));
        settings.beginGroup(QStringLiteral("Catalog"));
        // QSettings takes a slash as a group separator, so a raw name would be split into nested
        // groups. Encoded, it stays one group.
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
        // Receives the location of the certificate made for this row, which setIdentity() switches
        // to later.
        QString basePath;
        QVERIFY(identity == QLatin1String("wrong-host")
                    ? m_server->makeWrongHostIdentity(&basePath)
                    : m_server->makeUntrustedIdentity(&basePath));
        // The list comes late, so the certificate can change before the catalogue request.
        server().setFailure(listPath, Failure::SlowReply);
        MessageRecorder recorder;
        std::unique_ptr<Framor> framor = start();
        QVERIFY(framor);
        // The list request must have arrived under the good certificate before the switch;
        // changing it earlier would make the list fail instead.
        waitFor([&] { return server().requestCount(listPath) == 1; }, 20000);
        QCOMPARE(server().requestCount(listPath), 1);
        QVERIFY(server().setIdentity(basePath));
        // The load cannot succeed here, so the end is recognised by the progress bar having gone.
        QVERIFY(waitFor([&] { return !framor->progressBar(); }, 20000));

        const QList<Messages::Box> boxes = recorder.boxes();
        QVERIFY(boxes.size() >= 2);
        QCOMPARE(boxes.first().kind, Messages::Kind::Warning);
        QCOMPARE(boxes.first().title, QString());
        QCOMPARE(boxes.first().text,
                 QSslError(static_cast<QSslError::SslError>(expected)).errorString());
        // The certificate warnings have no title and may be more than one. With two of them the
        // loop stops at index 2, the "Yikes" box of the failed download, and the job's error is
        // then expected at index 3.
        int yikes = 0;
        while (yikes < boxes.size() && boxes.at(yikes).title.isEmpty())
            ++yikes;
        // Guards the at() below in case no titled box was shown.
        QVERIFY(yikes < boxes.size());
        QCOMPARE(boxes.at(yikes).title, QStringLiteral("Yikes"));
        const QString tlsError =
            QSslError(static_cast<QSslError::SslError>(expected)).errorString();
        QCOMPARE(boxes.at(yikes).text, "SSL handshake failed: " + tlsError);
        // The refusal comes during the handshake, so no catalogue request reaches the server and
        // no cache file is written.
        QCOMPARE(server().requestCount(cataloguePath), 0);
        QVERIFY(!QFile::exists(CatalogueCache::filePath(catalogue)));
        // The job download meets the same certificate.
        QCOMPARE(recorder.summary().mid(yikes + 1, 1),
                 QStringList{jobNetworkError + "\nSSL handshake failed: " + tlsError});
        // Restored before the window closes, so that closing shows no certificate box and later
        // tests find the server's usual identity.
        QVERIFY(server().useDefaultIdentity());
        recorder.clear();
        framor->close();
        QVERIFY(recorder.isEmpty());
    }
};

FRAMOR_TEST_MAIN(CataloguesTest)
#include "tst_catalogues.moc"
