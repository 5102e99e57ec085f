#include "app/Framor.h"
#include "app/Program.h"
#include "app/WindowSet.h"
#include "app/service/Gzip.h"
#include "app/service/HttpReply.h"
#include "app/service/HttpsSender.h"
#include "app/service/JobWriter.h"
#include "app/service/PostHeader.h"
#include "app/service/Session.h"
#include "core/WaitProgress.h"
#include "scene/Material.h"
#include "scene/Window.h"
#include "server/JobServer.h"
#include "tests/support/JobServiceFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"
#include "tests/support/ThrottlingProxy.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QTimer>

#include <memory>

using FramorTest::MessageRecorder;
using FramorTest::ThrottlingProxy;
using Failure = JobServer::Failure;

namespace {

const QString saveFailed =
    QStringLiteral("warning: ERROR / An error occured Saving the job\nHolding Temp file!!");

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
    std::unique_ptr<Framor> startLoaded()
    {
        int code = -99;
        std::unique_ptr<Framor> framor =
            Program::start({QStringLiteral("framor"), bootstrap()}, &code);
        const bool loaded =
            framor &&
            QTest::qWaitFor(
                [&] { return framor->windowSet()->count() == 2 && !framor->progressBar(); },
                20000);
        return loaded ? std::move(framor) : nullptr;
    }

    void closeWithoutSaving(Framor *framor)
    {
        QCOMPARE(setSession(m_server->cookie(), server().hostText()), SessionProblem::None);
        MessageRecorder recorder;
        recorder.queueAnswers({QMessageBox::No});
        framor->close();
        Material::close();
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
        closeWithoutSaving(framor.get());
    }
};

FRAMOR_TEST_MAIN(SlowLinkTest)
#include "tst_slowlink.moc"
