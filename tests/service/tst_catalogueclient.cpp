#include "tests/support/TestMain.h"

#include "server/JobServer.h"
#include "service/CatalogueClient.h"
#include "service/Gzip.h"
#include "service/HttpsSender.h"
#include "service/PostHeader.h"
#include "service/Session.h"
#include "service/SharedTlsContext.h"
#include "tests/support/TestServer.h"
#include "tests/support/TlsContextCount.h"

#include <QSignalSpy>
#include <QSslSocket>

#include <memory>

namespace {

const QString cataloguePath = QStringLiteral("/getCatalog.php");

PostHeader catalogueRequest()
{
    const QString target = cataloguePath + QStringLiteral("?filename=S1");
    PostHeader header(target);
    header.setRequest(QStringLiteral("GET"), target);
    header.addValue(QStringLiteral("Host"), sessionHost());
    header.addValue(QStringLiteral("Cookie"), sessionCookie());
    header.addValue(QStringLiteral("Accept-Encoding"), QStringLiteral("gzip,deflate"));
    return header;
}

// Big enough for several TLS records.
QByteArray catalogueGzip()
{
    QByteArray sql;
    for (int i = 0; i < 2000; ++i)
        sql += "insert into parts values ('SF-" + QByteArray::number(i) + "', 1);\n";
    return gzipCompress(sql);
}

} // namespace

class CatalogueClientTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FramorTest::TestServer> m_server;
    JobServer &server() { return m_server->server(); }
    // How the one catalogue request's connection ended so far.
    JobServer::ClosedBy closedBy()
    {
        const QList<JobServer::Record> records = server().records(cataloguePath);
        return records.size() == 1 ? records.first().closedBy : JobServer::ClosedBy::StillOpen;
    }
    // One download with a client of its own: the error text, empty when the catalogue came.
    QString download()
    {
        CatalogueClient client(sessionHost());
        QSignalSpy done(&client, &CatalogueClient::done);
        client.request(catalogueRequest());
        if (!done.wait(15000))
            return QStringLiteral("no reply");
        if (!done.first().first().toBool() && client.readAll() != catalogueGzip())
            return QStringLiteral("another body");
        return client.errorString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        FramorTest::clientTlsContextsBuilt(); // counts from here
        m_server = std::make_unique<FramorTest::TestServer>();
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        QVERIFY(server().storeCatalogue(QStringLiteral("S1"), catalogueGzip()));
        server().setKeepOpenTime(20000);
    }

    void init()
    {
        QCOMPARE(setSession(m_server->cookie(), server().hostText()), SessionProblem::None);
    }

    void cleanup()
    {
        server().clearFailures();
        server().clearRecords();
        QVERIFY(server().useDefaultIdentity());
    }

    void reply_data()
    {
        QTest::addColumn<QList<int>>("failures");
        QTest::addColumn<int>("slowMs");
        QTest::addColumn<int>("idleLimitMs");
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("status");
        // Whether the client closes the connection; else either end may (the server closes after
        // its reply, the client once it has the reply whole).
        QTest::addColumn<bool>("clientCloses");
        QTest::newRow("with length") << QList<int>() << 0 << 30000 << false << 200 << false;
        QTest::newRow("chunked") << QList<int>{int(JobServer::Failure::Chunked)} << 0 << 30000
                                 << false << 200 << false;
        // Whole by its length while the server still holds the connection (for 20 s): the
        // client ends it.
        QTest::newRow("kept open")
            << QList<int>{int(JobServer::Failure::KeepOpen)} << 0 << 30000 << false << 200 << true;
        QTest::newRow("slow, inside the limit") << QList<int>{int(JobServer::Failure::SlowReply)}
                                                << 600 << 30000 << false << 200 << false;
        // The client gives up before the server (3 s) replies.
        QTest::newRow("silent past the limit")
            << QList<int>{int(JobServer::Failure::SlowReply)} << 3000 << 500 << true << 0 << true;
        QTest::newRow("HTTP 500") << QList<int>{int(JobServer::Failure::ServerError)} << 0 << 30000
                                  << true << 500 << false;
        QTest::newRow("dropped reply") << QList<int>{int(JobServer::Failure::DropMidReply)} << 0
                                       << 30000 << true << 0 << false;
    }

    void reply()
    {
        QFETCH(QList<int>, failures);
        QFETCH(int, slowMs);
        QFETCH(int, idleLimitMs);
        QFETCH(bool, error);
        QFETCH(int, status);
        QFETCH(bool, clientCloses);
        for (int failure : failures)
            server().setFailure(cataloguePath, static_cast<JobServer::Failure>(failure));
        if (slowMs > 0)
            server().setSlowReplyDelay(slowMs);

        CatalogueClient client(sessionHost());
        QSignalSpy finished(&client, &CatalogueClient::requestFinished);
        QSignalSpy done(&client, &CatalogueClient::done);
        QList<QString> order;
        connect(&client, &CatalogueClient::requestFinished, this,
                [&order] { order << QStringLiteral("finished"); });
        connect(&client, &CatalogueClient::done, this,
                [&order] { order << QStringLiteral("done"); });
        const PostHeader header = catalogueRequest();
        const int id = client.request(header, idleLimitMs);
        QVERIFY(done.wait(15000));
        // Nothing more comes: the connection has ended at both ends (the server saw it close,
        // and the client let go of its socket), so whatever its end would bring has come.
        QTRY_VERIFY_WITH_TIMEOUT(closedBy() != JobServer::ClosedBy::StillOpen, 15000);
        if (clientCloses)
            QCOMPARE(int(closedBy()), int(JobServer::ClosedBy::Client));
        QTRY_VERIFY2(client.findChildren<QSslSocket *>().isEmpty(), qPrintable(order.join(' ')));
        QCoreApplication::processEvents();
        QCOMPARE(order, (QList<QString>{"finished", "done"}));
        QCOMPARE(finished.first(), (QList<QVariant>{id, error}));
        QCOMPARE(done.first(), QList<QVariant>{error});
        QCOMPARE(client.errorString().isEmpty(), !error);
        QCOMPARE(client.statusCode(), status);
        if (!error)
            QCOMPARE(client.readAll(), catalogueGzip());

        // What went over the wire is the header's text, byte for byte.
        const QList<JobServer::Record> records = server().records(cataloguePath);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().request.head, header.toBytes());
    }

    void refusedHeaderIsNotSent()
    {
        PostHeader header = catalogueRequest();
        header.addValue(QStringLiteral("X-Note"), QStringLiteral("a\r\nCookie: PHPSESSID=x"));
        const int handshakes = server().handshakeCount();
        CatalogueClient client(sessionHost());
        QSignalSpy done(&client, &CatalogueClient::done);
        client.request(header);
        QCOMPARE(done.size(), 0); // from the event loop, not inside request()
        QVERIFY(done.wait(5000));
        QCOMPARE(done.first(), QList<QVariant>{true});
        QVERIFY(!client.errorString().isEmpty());
        QCOMPARE(server().handshakeCount(), handshakes);
    }

    void releasedWhileWaiting()
    {
        server().setSlowReplyDelay(1000);
        server().setFailure(cataloguePath, JobServer::Failure::SlowReply);
        auto client = std::make_unique<CatalogueClient>(sessionHost());
        QSignalSpy done(client.get(), &CatalogueClient::done);
        client->request(catalogueRequest());
        QTRY_COMPARE(server().requestCount(cataloguePath), 1);
        client.reset(); // no signal, no crash
        // Its connection closes with it, before the server's reply (1 s) is due.
        QTRY_VERIFY_WITH_TIMEOUT(closedBy() != JobServer::ClosedBy::StillOpen, 15000);
        QCOMPARE(int(closedBy()), int(JobServer::ClosedBy::Client));
        QCOMPARE(done.size(), 0);
    }

    void certificateStoreBuiltOnce()
    {
        // The store of every trusted certificate is built for the first connection, then shared
        // by the next downloads and by the sender's requests.
        QCOMPARE(download(), QString());
        const int contexts = FramorTest::clientTlsContextsBuilt();
        QVERIFY2(contexts > 0, "the count saw no store built for the first download");
        const int built = SharedTlsContext::built();
        QCOMPARE(download(), QString());
        QCOMPARE(FramorTest::clientTlsContextsBuilt(), contexts);
        bool ok = false;
        QCOMPARE(sendHttpsRequest(catalogueRequest(), &ok), catalogueGzip());
        QVERIFY(ok);
        QCOMPARE(download(), QString());
        QCOMPARE(FramorTest::clientTlsContextsBuilt(), contexts);
        QCOMPARE(SharedTlsContext::built(), built);
        QCOMPARE(server().requestCount(cataloguePath), 4);
    }

    void refusedCertificate_data()
    {
        QTest::addColumn<FramorTest::TestServer::Refused>("refused");
        // What the certificate is told for, the first in the failure's words.
        QTest::addColumn<QList<int>>("errors");
        QTest::newRow("wrong host") << FramorTest::TestServer::Refused::WrongHost
                                    << QList<int>{QSslError::HostNameMismatch};
        QTest::newRow("untrusted CA") << FramorTest::TestServer::Refused::UntrustedCa
                                      << QList<int>{QSslError::UnableToGetLocalIssuerCertificate,
                                                    QSslError::UnableToVerifyFirstCertificate};
    }

    void refusedCertificate()
    {
        QFETCH(FramorTest::TestServer::Refused, refused);
        QFETCH(QList<int>, errors);
        // Refused through the shared store as before; the right certificate is trusted again.
        QCOMPARE(download(), QString());
        const int contexts = FramorTest::clientTlsContextsBuilt();
        QString why;
        QVERIFY2(m_server->showRefusedCertificate(refused, &why), qPrintable(why));

        CatalogueClient client(sessionHost());
        QSignalSpy done(&client, &CatalogueClient::done);
        QSignalSpy reported(&client, &CatalogueClient::sslErrors);
        client.request(catalogueRequest());
        QVERIFY(done.wait(15000));
        QCOMPARE(done.first(), QList<QVariant>{true});
        QCOMPARE(client.errorString(),
                 QStringLiteral("SSL handshake failed: ") +
                     QSslError(static_cast<QSslError::SslError>(errors.first())).errorString());
        QCOMPARE(reported.size(), 1);
        QList<int> codes;
        for (const QSslError &each : reported.first().first().value<QList<QSslError>>())
            codes << int(each.error());
        QCOMPARE(codes, errors);
        QCOMPARE(client.readAll(), QByteArray());

        QVERIFY(server().useDefaultIdentity());
        QCOMPARE(download(), QString());
        QCOMPARE(FramorTest::clientTlsContextsBuilt(), contexts);
        QCOMPARE(server().requestCount(cataloguePath), 2);
    }
};

FRAMOR_TEST_MAIN(CatalogueClientTest)
#include "tst_catalogueclient.moc"
