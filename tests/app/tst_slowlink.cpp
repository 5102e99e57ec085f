#include "app/Framor.h"
#include "service/Gzip.h"
#include "service/HttpReply.h"
#include "service/HttpsSender.h"
#include "service/JobWriter.h"
#include "service/PostHeader.h"
#include "service/Session.h"
#include "core/WaitProgress.h"
#include "scene/Window.h"
#include "server/JobServer.h"
#include "tests/support/JobServiceFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"
#include "tests/support/ThrottlingProxy.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QTimer>

#include <memory>

using FramorTest::MessageRecorder;
using FramorTest::ThrottlingProxy;
using Failure = JobServer::Failure;

namespace {

constexpr int uploadRate = 64 * 1024; // bytes a second

const QString saveFailed =
    QStringLiteral("warning: ERROR / An error occured Saving the job\nHolding Temp file!!");
const QString savedWithoutReply = QStringLiteral(
    "information: Saving / The job was saved: the job on the server is the job sent, though the "
    "server did not reply to the upload.");

// Bytes that gzip cannot shrink, so that what goes over the link is as large as asked.
QByteArray noise(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator generator(26);
    for (char &c : data)
        c = char(generator.bounded(256));
    return data;
}

// Text of the same kind for a window's notes.
QString noisyText(int characters)
{
    QString text;
    QRandomGenerator generator(62);
    for (int i = 0; i < characters; ++i)
        text += QChar(u'a' + generator.bounded(26));
    return text;
}

// What the wait dialog showed while it was up: each label once, and the bar's values in turn.
class DialogWatch
{
public:
    DialogWatch()
    {
        QObject::connect(&m_probe, &QTimer::timeout, [this] {
            const QProgressDialog *dialog = WaitProgress::dialog();
            if (!dialog || !dialog->isVisible())
                return;
            if (!labels.contains(dialog->labelText()))
                labels << dialog->labelText();
            if (dialog->maximum() > 0 && (values.isEmpty() || values.last() != dialog->value()))
                values << dialog->value();
        });
        m_probe.start(20);
    }

    // The first line of every label.
    QStringList firstLines() const
    {
        QStringList lines;
        for (const QString &label : labels) {
            const QString first = label.section(u'\n', 0, 0);
            if (!lines.contains(first))
                lines << first;
        }
        return lines;
    }

    QStringList labels;
    QList<int> values;

private:
    QTimer m_probe;
};

} // namespace

// The job service over a link that is slow or stalls: the throttling proxy between the
// program and the in-process job server.
class SlowLinkTest : public QObject, protected FramorTest::JobServiceFixture
{
    Q_OBJECT

private:
    // Quick limits, yet well above what the proxy holds back (some 40 KB, well under a second
    // at its rates) and its longest pause; every slow transfer below takes longer than all of
    // them together.
    static SendLimits shortLimits()
    {
        SendLimits limits;
        limits.connectMs = 3000;
        limits.drainMs = 2000;
        limits.idleMs = 2000;
        return limits;
    }

    // Closed through the server itself, not the proxy.
    void closeDirectly(Framor *framor)
    {
        QCOMPARE(setSession(m_server->cookie(), server().hostText()), SessionProblem::None);
        closeWithoutSaving(framor);
    }

private Q_SLOTS:
    void initTestCase() { startServer(); }

    void init() { beginTest(); }

    void cleanup()
    {
        SendLimits::setStandard(SendLimits());
        QCOMPARE(setSession(m_server->cookie(), server().hostText()), SessionProblem::None);
        endTest();
    }

    // A request that takes longer than every limit goes through whole while it keeps moving,
    // and the wait shows how much of it has gone.
    void slowUploadIsNotCut()
    {
        QVERIFY(FramorTest::takeJobLock(QStringLiteral("1001")));
        ThrottlingProxy proxy(server().port());
        proxy.setUploadRate(uploadRate);
        QCOMPARE(setSession(m_server->cookie(), proxy.hostText()), SessionProblem::None);
        const QByteArray payload = noise(384 * 1024);
        const PostHeader request = FramorTest::jobUploadRequest(QStringLiteral("1001"), payload);

        DialogWatch watch;
        bool ok = false;
        HttpReply reply;
        QElapsedTimer timer;
        timer.start();
        {
            const WaitProgress progress(QStringLiteral("Sending"));
            sendHttpsRequest(request, &ok, &reply, shortLimits());
        }
        const qint64 elapsed = timer.elapsed();
        QVERIFY2(ok, qPrintable(reply.failure));
        QCOMPARE(reply.status, 200);
        QCOMPARE(server().storedJob(QStringLiteral("1001")), payload);
        // Longer than the limits together: nothing but progress kept it going.
        const SendLimits limits = shortLimits();
        QVERIFY2(elapsed > limits.drainMs + limits.idleMs, qPrintable(QString::number(elapsed)));

        // The bar climbs, and the line under the wait's name says how much has gone.
        QVERIFY2(watch.values.size() >= 3, qPrintable(QString::number(watch.values.size())));
        QVERIFY(std::is_sorted(watch.values.begin(), watch.values.end()));
        QVERIFY(watch.values.first() < 500);
        QCOMPARE(watch.values.last(), 1000);
        const QRegularExpression going(QStringLiteral("^Sending\n\\S+ k?B of \\S+ kB sent$"));
        QVERIFY2(!watch.labels.filter(going).isEmpty(), qPrintable(watch.labels.join(u'|')));
        QVERIFY2(watch.labels.last().startsWith(QStringLiteral("Sending\nAll ")) &&
                     watch.labels.last().endsWith(QStringLiteral(" sent, waiting for the reply")),
                 qPrintable(watch.labels.last()));
    }

    // The same through the window: the save of a job that needs longer than every limit to go
    // up is verified, with no box.
    void slowSaveIsVerified()
    {
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        MessageRecorder recorder;
        framor->windowList().first()->setNotes(noisyText(640 * 1024));
        const QByteArray sent = JobWriter::toBytes(framor->jobToXml());
        QVERIFY(gzipCompress(sent).size() > 320 * 1024);

        ThrottlingProxy proxy(server().port());
        proxy.setUploadRate(uploadRate);
        QCOMPARE(setSession(m_server->cookie(), proxy.hostText()), SessionProblem::None);
        SendLimits::setStandard(shortLimits());
        DialogWatch watch;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(framor->saveJob());
        QVERIFY2(timer.elapsed() > 5000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(recorder.isEmpty(), qPrintable(recorder.summary().join(u'\n')));
        QString error;
        QByteArray stored;
        QVERIFY(gzipDecompress(server().storedJob(reference), &stored, &error));
        QCOMPARE(stored, sent);
        const QString saving =
            QStringLiteral("Saving job 6001 to %1\u2026 (attempt 1 of 2)").arg(proxy.hostText());
        QVERIFY2(watch.firstLines().contains(saving), qPrintable(watch.firstLines().join(u'|')));
        QVERIFY(!watch.labels.filter(QRegularExpression(QStringLiteral(" of \\S+ kB sent$")))
                     .isEmpty());
        closeDirectly(framor.get());
    }

    // A buffer on the way (a router's, a proxy's) takes the whole upload at once and passes it on
    // slowly: the reply is not there within its limit, yet the server stores the job a little
    // later. The save asks for the server's copy before it tells anything, and that is ours.
    void bufferedLinkSaveIsConfirmed()
    {
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        MessageRecorder recorder;
        framor->windowList().first()->setNotes(noisyText(24 * 1024));
        const QByteArray sent = JobWriter::toBytes(framor->jobToXml());
        const QByteArray gzip = gzipCompress(sent);

        ThrottlingProxy proxy(server().port());
        proxy.setBuffering(true);
        // Five seconds on the line for the job, one more than the reply is waited for; what
        // follows it on the line waits for it.
        proxy.setUploadRate(int(gzip.size() / 5));
        QCOMPARE(setSession(m_server->cookie(), proxy.hostText()), SessionProblem::None);
        SendLimits limits;
        limits.idleMs = 4000;
        SendLimits::setStandard(limits);
        QVERIFY(framor->saveJob());
        QCOMPARE(recorder.summary(),
                 QStringList{savedWithoutReply + "\nNo reply from the server within 4 s"});
        QString error;
        QByteArray stored;
        QVERIFY(gzipDecompress(server().storedJob(reference), &stored, &error));
        QCOMPARE(stored, sent);
        // Sent once; its copy read back.
        QCOMPARE(server().requestCount(putJobPath), 1);
        QCOMPARE(server().requestCount(getJobPath), 3);
        QVERIFY(!QFile::exists(framor->crashFilePath()));
        closeDirectly(framor.get());
    }

    void stalledLink_data()
    {
        QTest::addColumn<int>("rate");         // bytes a second, 0: as fast as it goes
        QTest::addColumn<int>("stallAfter");   // bytes, -1: never
        QTest::addColumn<bool>("serverHolds"); // the server takes the request and never answers
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        QTest::addColumn<bool>("whole"); // the whole request reached the server
        // The time is the behaviour: not given up before the limit, and given up at it, not at
        // the standard limits (10 s to drain, 30 s idle). The upper bounds leave several seconds
        // for a busy machine.
        // The link stops half way: given up once nothing has left for the drain limit.
        QTest::newRow("request stalls half way")
            << 0 << 160 * 1024 << false
            << "No more of the request went out for 2 s before it was all sent" << 2000 << 9000
            << false;
        // Five seconds of sending, then the idle limit counts from the last byte that left.
        QTest::newRow("no reply after a slow request")
            << uploadRate << -1 << true << "No reply from the server within 2 s" << 5500 << 13000
            << true;
    }

    // A link that stops moving still fails, within its limit, and says why.
    void stalledLink()
    {
        QFETCH(int, rate);
        QFETCH(int, stallAfter);
        QFETCH(bool, serverHolds);
        QFETCH(QString, reason);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        QFETCH(bool, whole);
        ThrottlingProxy proxy(server().port());
        proxy.setUploadRate(rate);
        proxy.setStallAfter(stallAfter);
        if (serverHolds)
            server().setFailure(putJobPath, Failure::NoReply);
        QCOMPARE(setSession(m_server->cookie(), proxy.hostText()), SessionProblem::None);
        const PostHeader request =
            FramorTest::jobUploadRequest(QStringLiteral("1002"), noise(320 * 1024));
        const qint64 requestBytes = request.toBytes().size() + request.body().size();

        bool ok = true;
        HttpReply reply;
        QElapsedTimer timer;
        timer.start();
        sendHttpsRequest(request, &ok, &reply, shortLimits());
        const qint64 elapsed = timer.elapsed();
        QVERIFY(!ok);
        QCOMPARE(reply.failure, reason);
        QVERIFY(!reply.notConnected);
        QVERIFY2(elapsed >= minMs && elapsed <= maxMs, qPrintable(QString::number(elapsed)));
        // The TLS records make the bytes on the wire a little more than the request.
        QCOMPARE(proxy.mostForwarded() >= requestBytes, whole);
        bool found = true;
        server().storedJob(QStringLiteral("1002"), &found);
        QVERIFY(!found);
    }

    // A save whose uploads cannot connect names each attempt while it waits, and the box
    // between them says that another follows; two attempts, as ever.
    void attemptsAreNamed()
    {
        std::unique_ptr<Framor> framor = startLoaded();
        QVERIFY(framor);
        MessageRecorder recorder;
        ThrottlingProxy proxy(server().port());
        // The lock and the check of the server's copy go through; every upload connection is
        // accepted and never answered.
        proxy.holdConnections(3, 100);
        QCOMPARE(setSession(m_server->cookie(), proxy.hostText()), SessionProblem::None);
        SendLimits limits;
        limits.connectMs = 600;
        SendLimits::setStandard(limits);
        DialogWatch watch;
        QVERIFY(!framor->saveJob());

        const QString notConnected =
            QStringLiteral("No secure connection to the server within 0.6 s");
        QCOMPARE(recorder.summary(),
                 (QStringList{"warning:  / " + notConnected +
                                  "\nFramor tries again once this box is closed (attempt 2 of "
                                  "2).",
                              "warning:  / " + notConnected, saveFailed + u'\n' + notConnected}));
        const QString saving = QStringLiteral("Saving job 6001 to %1\u2026 (attempt %2 of 2)");
        QVERIFY2(watch.firstLines().contains(saving.arg(proxy.hostText()).arg(1)) &&
                     watch.firstLines().contains(saving.arg(proxy.hostText()).arg(2)),
                 qPrintable(watch.firstLines().join(u'|')));
        // The lock, the check, then two connection tries for each of the two uploads.
        QCOMPARE(proxy.connections(), 2 + 2 * 2);
        QCOMPARE(server().requestCount(putJobPath), 0);
        closeDirectly(framor.get());
    }
};

FRAMOR_TEST_MAIN(SlowLinkTest)
#include "tst_slowlink.moc"
