#include "app/Framor.h"
#include "app/ListWidget.h"
#include "app/Program.h"
#include "app/Session.h"
#include "app/WindowSet.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

using FramorTest::MessageRecorder;

namespace {

const QString secretCode = QStringLiteral("c0de-4711-secret");

QStringList &capturedOutput()
{
    static QStringList lines;
    return lines;
}

void captureOutput(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    capturedOutput() << QString::fromUtf8(context.category ? context.category : "") + u' ' +
                            message;
}

// Every message of the process while it lives, with our debug categories switched on.
class OutputCapture
{
public:
    OutputCapture()
    {
        capturedOutput().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("framor.*.debug=true"));
        m_previous = qInstallMessageHandler(captureOutput);
    }
    ~OutputCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    QStringList linesHolding(const QString &text) const { return capturedOutput().filter(text); }

private:
    QtMessageHandler m_previous = nullptr;
};

QString writeFile(const QString &dir, const QByteArray &content)
{
    const QString path = dir + QStringLiteral("/bootstrap.xml");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

int overrideCursorDepth()
{
    int depth = 0;
    while (QGuiApplication::overrideCursor()) {
        QGuiApplication::restoreOverrideCursor();
        ++depth;
    }
    return depth;
}

const QString cannotImport = QStringLiteral("Cannot Import Job");
const QString badCode = QStringLiteral(
    "critical: ERROR / Cannot Import Job\n\nThe start-up file holds an invalid session code.");
const QString badHost = QStringLiteral(
    "critical: ERROR / Cannot Import Job\n\nThe start-up file names an invalid server host.");

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    // Shown top-level main windows (there must be none after a refused start).
    static int shownMainWindows()
    {
        int shown = 0;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<Framor *>(widget) && widget->isVisible())
                ++shown;
        }
        return shown;
    }

    // Shown, but with nothing past the form: no session, no progress, no palette entries.
    static void verifyBare(const Framor *framor)
    {
        QVERIFY(framor->isVisible());
        QVERIFY(!framor->progressBar());
        QVERIFY(sessionCookie().isEmpty());
        QVERIFY(sessionHost().isEmpty());
        QVERIFY(framor->jobID().isEmpty());
        QCOMPARE(framor->windowSet()->count(), 0);
        QCOMPARE(framor->palette(QStringLiteral("Extras"))->count(), 0);
        QVERIFY(framor->menuBar()->actions().isEmpty());
        QCOMPARE(overrideCursorDepth(), 0);
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        clearSession();
    }

    void cleanup()
    {
        overrideCursorDepth();
        m_dir.reset();
    }

    void wrongArgumentCount_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no argument") << QStringList{"framor"};
        QTest::newRow("two arguments") << QStringList{"framor", "a.xml", "b.xml"};
    }

    void wrongArgumentCount()
    {
        QFETCH(QStringList, arguments);
        MessageRecorder recorder;
        int exitCode = 0;
        const std::unique_ptr<Framor> framor = Program::start(arguments, &exitCode);
        QVERIFY(!framor);
        QCOMPARE(exitCode, -1);
        QCOMPARE(recorder.summary(),
                 QStringList{"warning: Cannot Start Application / You cannot start the "
                             "application without using the service"});
        QVERIFY(!recorder.last().parent);
        QCOMPARE(shownMainWindows(), 0);
    }

    void goodBootstrapFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray code = secretCode.toUtf8();
        QTest::newRow("host, code, reference")
            << "<bootstrap><host>jobs.example.com</host><x/><encryptionCode>" + code +
                   "</encryptionCode>text<reference>J-42</reference></bootstrap>";
        QTest::newRow("reference, host, code")
            << "<?xml version=\"1.0\"?>\n<start>\n <reference>J-42</reference>\n"
               " <!-- between -->\n <other>o</other>\n <host>jobs.example.com</host>\n"
               " <encryptionCode>" +
                   code + "</encryptionCode>\n</start>\n";
        QTest::newRow("code, reference, host")
            << "<r><encryptionCode>" + code +
                   "</encryptionCode><a><b/></a><reference>J-42</reference>"
                   "<host>jobs.example.com</host></r>";
    }

    void goodBootstrapFile()
    {
        QFETCH(QByteArray, content);
        const QString path = writeFile(m_dir->path(), content);
        QVERIFY(!path.isEmpty());
        MessageRecorder recorder;
        const OutputCapture output;
        int exitCode = 1;
        const std::unique_ptr<Framor> framor =
            Program::start({QStringLiteral("framor"), path}, &exitCode);
        QVERIFY(framor);
        QCOMPARE(exitCode, 0);
        QVERIFY(recorder.isEmpty());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(sessionCookie(), QStringLiteral("PHPSESSID=") + secretCode);
        QCOMPARE(sessionHost(), QStringLiteral("jobs.example.com"));
        QCOMPARE(framor->jobID(), QStringLiteral("J-42"));
        QCOMPARE(framor->property("JobID").toString(), QStringLiteral("J-42"));
        QVERIFY(framor->isVisible());
        QProgressBar *progress = framor->progressBar();
        QVERIFY(progress);
        QVERIFY(progress->isVisible());
        QVERIFY(progress->isWindow());
        QCOMPARE(progress->value(), 3);
        QCOMPARE(progress->size(), QSize(300, 50));
        QCOMPARE(progress->geometry().center(),
                 QGuiApplication::primaryScreen()->geometry().center());
        QCOMPARE(overrideCursorDepth(), 1); // kept until the job has been read
        QVERIFY2(output.linesHolding(secretCode).isEmpty(),
                 qPrintable(output.linesHolding(secretCode).join(u'\n')));
    }

    void bootstrapValues_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("cookie");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("box"); // empty: accepted

        const auto withHost = [](const QByteArray &host) {
            return "<b><encryptionCode>k</encryptionCode><host>" + host +
                   "</host><reference>R</reference></b>";
        };
        QTest::newRow("empty code")
            << QByteArray("<b><encryptionCode/><host>h</host></b>") << "PHPSESSID="
            << "h"
            << ""
            << "";
        QTest::newRow("no code at all")
            << QByteArray("<b><host>h</host><reference>R</reference></b>") << ""
            << "h"
            << "R"
            << "";
        QTest::newRow("second host wins")
            << QByteArray("<b><host>first.example</host><host>second.example</host></b>") << ""
            << "second.example"
            << ""
            << "";
        QTest::newRow("other case ignored")
            << QByteArray("<b><Host>h</Host><EncryptionCode>k</EncryptionCode>"
                          "<Reference>R</Reference></b>")
            << ""
            << ""
            << ""
            << "";
        QTest::newRow("deeper elements ignored")
            << QByteArray("<b><s><host>h</host><encryptionCode>k</encryptionCode>"
                          "<reference>R</reference></s></b>")
            << ""
            << ""
            << ""
            << "";
        QTest::newRow("text of all children")
            << QByteArray("<b><reference>J-<i>7</i></reference></b>") << ""
            << ""
            << "J-7"
            << "";

        for (const char *host : {"jobs.example.com", "localhost:8443", "127.0.0.1", "[::1]:8443"})
            QTest::addRow("host %s", host)
                << withHost(host) << "PHPSESSID=k" << QString::fromLatin1(host) << "R"
                << "";
        const QList<QPair<const char *, QByteArray>> refused{
            {"space", "a b"},
            {"slash", "h/x"},
            {"user", "u@h"},
            {"port 0", "h:0"},
            {"port 65536", "h:65536"},
            {"CR LF", "h&#13;&#10;X-Injected: 1"},
            {"line end", "h\r\nX-Injected: 1"},
        };
        for (const auto &[name, host] : refused)
            QTest::addRow("host with %s", name) << withHost(host) << ""
                                                << ""
                                                << "" << badHost;
        QTest::newRow("code with CR LF")
            << QByteArray("<b><encryptionCode>k&#13;&#10;Set-Cookie: x</encryptionCode>"
                          "<host>h</host></b>")
            << ""
            << ""
            << "" << badCode;
        QTest::newRow("code with a tab")
            << QByteArray("<b><encryptionCode>k&#9;x</encryptionCode></b>") << ""
            << ""
            << "" << badCode;
        QTest::newRow("code with DEL")
            << QByteArray("<b><encryptionCode>k\x7fx</encryptionCode></b>") << ""
            << ""
            << "" << badCode;
        QTest::newRow("both bad: the code is named")
            << QByteArray("<b><host>a b</host><encryptionCode>k&#10;</encryptionCode></b>") << ""
            << ""
            << "" << badCode;
    }

    void bootstrapValues()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, cookie);
        QFETCH(QString, host);
        QFETCH(QString, reference);
        QFETCH(QString, box);
        const QString path = writeFile(m_dir->path(), content);
        MessageRecorder recorder;
        int exitCode = 1;
        const std::unique_ptr<Framor> framor =
            Program::start({QStringLiteral("framor"), path}, &exitCode);
        QVERIFY(framor);
        QCOMPARE(exitCode, 0);
        QVERIFY(!QFile::exists(path)); // read as XML: gone, whatever it held
        if (box.isEmpty()) {
            QVERIFY(recorder.isEmpty());
            QCOMPARE(sessionCookie(), cookie);
            QCOMPARE(sessionHost(), host);
            QCOMPARE(framor->jobID(), reference);
            QVERIFY(framor->progressBar());
        } else {
            QCOMPARE(recorder.summary(), QStringList{box});
            QCOMPARE(recorder.last().parent, framor.get());
            verifyBare(framor.get());
        }
    }

    void notXml_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("line"); // 0: not checked
        QTest::newRow("plain text") << QByteArray("host=jobs.example.com") << 1;
        QTest::newRow("unclosed") << QByteArray("<b>\n<host>h</host>\n") << 0;
        QTest::newRow("mismatched tag") << QByteArray("<b>\n<host>h</host>\n<a></b>\n</b>") << 3;
        QTest::newRow("empty") << QByteArray() << 0;
    }

    void notXml()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, line);
        const QString path = writeFile(m_dir->path(), content);
        MessageRecorder recorder;
        int exitCode = 1;
        const std::unique_ptr<Framor> framor =
            Program::start({QStringLiteral("framor"), path}, &exitCode);
        QVERIFY(framor);
        QCOMPARE(recorder.count(), 1);
        const Messages::Box box = recorder.last();
        QCOMPARE(box.kind, Messages::Kind::Critical);
        QCOMPARE(box.title, QStringLiteral("ERROR"));
        QCOMPARE(box.parent, framor.get());
        const QRegularExpression text(QStringLiteral(
            "^Cannot Import Job\n\nThe start-up file is not valid XML \\(line (\\d+), column "
            "(\\d+)\\)\\.$"));
        const QRegularExpressionMatch match = text.match(box.text);
        QVERIFY2(match.hasMatch(), qPrintable(box.text));
        if (line)
            QCOMPARE(match.captured(1).toInt(), line);
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        verifyBare(framor.get());
    }

    void missingFile()
    {
        MessageRecorder recorder;
        int exitCode = 1;
        const std::unique_ptr<Framor> framor = Program::start(
            {QStringLiteral("framor"), m_dir->filePath(QStringLiteral("none.xml"))}, &exitCode);
        QVERIFY(framor);
        QCOMPARE(exitCode, 0);
        QCOMPARE(recorder.summary(), QStringList{"critical: ERROR / Cannot Import Job"});
        QCOMPARE(recorder.last().parent, framor.get());
        verifyBare(framor.get());
    }

    void sessionSetterRefusesHeaderInjection()
    {
        Framor framor;
        QVERIFY(framor.setSessionID(QStringLiteral("PHPSESSID=abc"),
                                    QStringLiteral("jobs.example.com:8443")));
        QCOMPARE(sessionCookie(), QStringLiteral("PHPSESSID=abc"));
        QVERIFY(!framor.setSessionID(QStringLiteral("PHPSESSID=x\r\nHost: evil"),
                                     QStringLiteral("other.example")));
        QVERIFY(!framor.setSessionID(QStringLiteral("PHPSESSID=y"),
                                     QStringLiteral("other.example\r\nX: 1")));
        // Neither string changed by a refused pair.
        QCOMPARE(sessionCookie(), QStringLiteral("PHPSESSID=abc"));
        QCOMPARE(sessionHost(), QStringLiteral("jobs.example.com:8443"));
    }

    void closingTheMainWindowEndsTheProgram()
    {
        const QString path = writeFile(
            m_dir->path(), "<b><host>localhost</host><encryptionCode>k</encryptionCode></b>");
        int exitCode = 1;
        const std::unique_ptr<Framor> framor =
            Program::start({QStringLiteral("framor"), path}, &exitCode);
        QVERIFY(framor && framor->progressBar() && framor->progressBar()->isVisible());
        QTimer watchdog; // the program still running: fail
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        watchdog.start(20000);
        QTimer::singleShot(0, framor.get(), &QWidget::close);
        QCOMPARE(QApplication::exec(), 0);
    }

    void runsAsAProcess()
    {
        QTemporaryDir tmp(m_dir->filePath(QStringLiteral("process-XXXXXX")));
        QVERIFY(tmp.isValid());
        const QByteArray code = secretCode.toUtf8();
        const QString path = writeFile(tmp.path(), "<bootstrap><host>localhost:8443</host>"
                                                   "<encryptionCode>" +
                                                       code +
                                                       "</encryptionCode>"
                                                       "<reference>J-1</reference></bootstrap>");
        QVERIFY(!path.isEmpty());

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TMPDIR"), tmp.path());
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("framor.*.debug=true"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        // Qt's own options do not count as arguments.
        program.start(QStringLiteral(FRAMOR_PROGRAM),
                      {QStringLiteral("-platform"), QStringLiteral("offscreen"), path});
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(path), 30000);
        // Start-up stops where the job service begins: the program waits for its user.
        QVERIFY(!program.waitForFinished(3000));
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        QVERIFY(program.waitForFinished(10000));
        const QByteArray output = program.readAll();
        QVERIFY2(!output.contains(code), output.constData());
    }
};

FRAMOR_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
