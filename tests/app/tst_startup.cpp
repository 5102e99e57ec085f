/*
 * Runs the program's start-up twice over: in this process through Program::start, loadFile and
 * setSessionID, and as a child process whose output, exit code and files are checked. The tests
 * write a start-up file, hand it over and then compare the recorded message boxes, the session
 * cookie and host, the job reference and what the test server was asked. One server serves the
 * whole run, while each test row gets a new directory and a cleared session. Tests that count
 * requests clear the server's records first, and those that change what it serves put that back.
 * Data functions supply the rows, so a new case is mostly a new row there.
 */
#include "app/Framor.h"
#include "app/ListWidget.h"
#include "app/Program.h"
#include "app/WindowSet.h"
#include "service/Gzip.h"
#include "service/Session.h"
#include "server/JobServer.h"
#include "tests/support/DeepXml.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

using FramorTest::MessageRecorder;

namespace {

// The server is started with this code and names it as the lock holder. It is also the text
// searched for in log lines and process output, so it must be a string that nothing else there
// could contain by chance.
const QString secretCode = QStringLiteral("c0de-4711-secret");

// A message handler is a plain function with no object behind it, so its lines need a static home.
// The list outlives every OutputCapture, which is why each new one empties it.
QStringList &capturedOutput()
{
    static QStringList lines;
    return lines;
}

// Stores one line per message, as category, space, text; a null category becomes an empty one.
// Nothing is passed on to the previous handler, so messages do not reach the usual output while
// this one is installed.
void captureOutput(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    capturedOutput() << QString::fromUtf8(context.category ? context.category : "") + u' ' +
                            message;
}

// Every message of the process while it lives, with our debug categories switched on.
class OutputCapture
{
public:
    // Emptying the list first keeps lines of an earlier test row out of this one's checks. The
    // handler found here is remembered so that the destructor can put it back.
    OutputCapture()
    {
        capturedOutput().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("framor.*.debug=true"));
        m_previous = qInstallMessageHandler(captureOutput);
    }
    ~OutputCapture()
    {
        // The previous handler returns before the rules are reset; an empty rule string drops the
        // debug rule set in the constructor.
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    // A plain substring search over whole lines, so a match in the category name counts as well as
    // one in the message.
    QStringList linesHolding(const QString &text) const { return capturedOutput().filter(text); }

private:
    QtMessageHandler m_previous = nullptr;
};

// A file that is absent or cannot be opened reads as empty. The process tests rely on that: they
// poll with this until the content is the expected one, without first asking whether the file
// exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns the path, or an empty string if the file could not be opened or fully written. The name
// is fixed, so a second call for the same directory replaces the first file. The file is closed by
// the time the caller has the path, so a program started on it reads all of the content.
QString writeFile(const QString &dir, const QByteArray &content)
{
    const QString path = dir + QStringLiteral("/bootstrap.xml");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

// Qt offers no count of stacked override cursors, so they are popped and counted. The call
// therefore changes what it measures: after a result of 1 the next call gives 0. cleanup() uses it
// for just that effect.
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
// A host the lock request cannot reach: start-up then ends as a refused lock does.
// The network box ends with a line naming why (no such host, connection refused).
const QStringList unreachable{
    "warning: Network Error / Experienced network problems issue lock\n<reason>",
    "critical: Cannot get access / We are unable to get an exclusive access lock to this "
    "file\nShutting down"};

// The boxes, a reason line of one line after a network box's text shown as "<reason>".
QStringList reasonsMasked(const MessageRecorder &recorder)
{
    QStringList seen = recorder.summary();
    const QString lead = QStringLiteral("Experienced network problems issue lock\n");
    for (QString &box : seen) {
        const qsizetype at = box.indexOf(lead);
        const QString reason = at < 0 ? QString() : box.mid(at + lead.size());
        // Only a reason of exactly one non-empty line is masked. A box with no reason, or with
        // several lines after the lead, keeps its text and so fails the comparison with
        // `unreachable`. The wording itself varies with the cause, which is why it is not
        // compared.
        if (!reason.isEmpty() && !reason.contains(u'\n'))
            box = box.left(at + lead.size()) + QStringLiteral("<reason>");
    }
    return seen;
}
// These two are whole boxes in the form MessageRecorder::summary() gives: kind, colon, title,
// slash, text. bootstrapValues compares them with the full list of boxes, so a further box would
// fail the row too.
const QString badCode = QStringLiteral(
    "critical: ERROR / Cannot Import Job\n\nThe start-up file holds an invalid session code.");
const QString badHost = QStringLiteral(
    "critical: ERROR / Cannot Import Job\n\nThe start-up file names an invalid server host.");

} // namespace

// The order of the slots does not matter as long as each leaves the shared server as it found it:
// without a catalogue list and without a forced failure.
class StartupTest : public QObject
{
    Q_OBJECT

private:
    // Made anew by init() and dropped by cleanup(), so a start-up file left behind by one row is
    // never seen by the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Started once and used by all tests. Its request records add up over them, hence the
    // clearRecords() calls ahead of each count.
    std::unique_ptr<FramorTest::TestServer> m_server;

    // The program run as its own process on a bootstrap file, its output merged.
    static void startProgram(QProcess *program, const QString &dir, const QString &bootstrap,
                             bool unattended)
    {
        // Starts from the test's own environment, so that paths and library settings carry over,
        // and then overrides only what must differ.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TMPDIR"), dir);
        // The program's settings, stores and recovery files stay in the test's directory.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir + QStringLiteral("/config"));
        // With debug messages on, the search for the session code covers these as well as warnings
        // and errors.
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("framor.*.debug=true"));
        // Tests that look for a box's text in the program's output set this. runsAsAProcess runs
        // without it.
        if (unattended)
            environment.insert(QStringLiteral("FRAMOR_UNATTENDED"), QStringLiteral("1"));
        program->setProcessEnvironment(environment);
        // Standard error joins standard output, so a single readAll() sees both.
        program->setProcessChannelMode(QProcess::MergedChannels);
        // Qt's own options do not count as arguments.
        program->start(QStringLiteral(FRAMOR_PROGRAM),
                       {QStringLiteral("-platform"), QStringLiteral("offscreen"), bootstrap});
    }

    // The catalogue list, catalogue S100 and `job` as `ref` on the server, so that a run of the
    // program loads the job and keeps its recovery file.
    bool serveJob(const QString &ref, const QByteArray &job)
    {
        // Stops at the first store that fails and returns false. The catalogue and the job are
        // stored compressed, the list as plain text. The list must name S100, the same name the
        // catalogue is stored under.
        JobServer &server = m_server->server();
        return server.storeCatalogueList("Version 4.12 build 7\r\nS100\t2010-11-05\r\n") &&
               server.storeCatalogue(
                   QStringLiteral("S100"),
                   gzipCompress(readFile(QStringLiteral(FRAMOR_FIXTURES_DIR "/members.sql")))) &&
               server.storeJob(ref, gzipCompress(job));
    }
    // The other tests' server has no catalogues.
    void withdrawCatalogues()
    {
        // Removes the list only; the stored catalogue and job stay on the server.
        QFile::remove(QDir(m_server->dataDir()).filePath(QStringLiteral("catalogs/list.txt")));
    }
    QByteArray bootstrapFor(const QString &ref) const
    {
        // The values go into the XML unescaped, so `ref` must hold no markup characters; the
        // callers pass plain numbers.
        return "<bootstrap><host>" + m_server->server().hostText().toUtf8() +
               "</host><encryptionCode>" + secretCode.toUtf8() + "</encryptionCode><reference>" +
               ref.toUtf8() + "</reference></bootstrap>";
    }

    // Shown top-level main windows (there must be none after a refused start).
    static int shownMainWindows()
    {
        int shown = 0;
        // Goes by type and visibility, so message boxes, the progress window and hidden main
        // windows are not counted.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<Framor *>(widget) && widget->isVisible())
                ++shown;
        }
        return shown;
    }

    // Shown, but with nothing past the form: no session, no progress, no palette entries.
    static void verifyBare(const Framor *framor)
    {
        // A failed check here returns from this helper only, not from the calling test, which is
        // still marked as failed. Callers use it as their last step, so nothing runs on after a
        // failure.
        QVERIFY(framor->isVisible());
        QVERIFY(!framor->progressBar());
        QVERIFY(sessionCookie().isEmpty());
        QVERIFY(sessionHost().isEmpty());
        QVERIFY(framor->jobID().isEmpty());
        QCOMPARE(framor->windowSet()->count(), 0);
        QCOMPARE(framor->palette(QStringLiteral("Extras"))->count(), 0);
        QVERIFY(framor->menuBar()->actions().isEmpty());
        // No wait cursor may be left once start-up has stopped. The count pops any that are.
        QCOMPARE(overrideCursorDepth(), 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Its CA is trusted as the program trusts it; a catalogue-less server is enough here.
        m_server = std::make_unique<FramorTest::TestServer>(secretCode);
        QString error;
        // A failure in initTestCase makes Qt Test skip all the tests, so none of them runs against
        // a server that did not start.
        QVERIFY2(m_server->start(&error), qPrintable(error));
    }

    // Qt Test calls this before every data row, not just before every test function. The session
    // is shared by the whole process, so the cookie and host of an earlier row would otherwise
    // still be set when verifyBare expects them empty.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        clearSession();
    }

    void cleanup()
    {
        // Called for its effect: cursors a test left on the stack, for instance after a failed
        // check, are popped here and the count is dropped.
        overrideCursorDepth();
        m_dir.reset();
    }

    // The program's own name is the first argument, so one start-up file makes two. The rows give
    // one and three, the counts on either side.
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
        // Starts at a value other than the expected one, so the check of -1 shows that start() did
        // set it.
        int exitCode = 0;
        const std::unique_ptr<Framor> framor = Program::start(arguments, &exitCode);
        QVERIFY(!framor);
        QCOMPARE(exitCode, -1);
        QCOMPARE(recorder.summary(),
                 QStringList{"warning: Cannot Start Application / You cannot start the "
                             "application without using the service"});
        // There is no main window to own the box, since start() returned none.
        QVERIFY(!recorder.last().parent);
        QCOMPARE(shownMainWindows(), 0);
    }

    // The rows differ in root name, element order and the unknown elements, text and comments in
    // between, and all must give the same result. The host is a placeholder that the test replaces
    // with the running server's own.
    void goodBootstrapFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray code = secretCode.toUtf8();
        QTest::newRow("host, code, reference")
            << "<bootstrap><host>@HOST@</host><x/><encryptionCode>" + code +
                   "</encryptionCode>text<reference>J-42</reference></bootstrap>";
        QTest::newRow("reference, host, code")
            << "<?xml version=\"1.0\"?>\n<start>\n <reference>J-42</reference>\n"
               " <!-- between -->\n <other>o</other>\n <host>@HOST@</host>\n"
               " <encryptionCode>" +
                   code + "</encryptionCode>\n</start>\n";
        QTest::newRow("code, reference, host")
            << "<r><encryptionCode>" + code +
                   "</encryptionCode><a><b/></a><reference>J-42</reference>"
                   "<host>@HOST@</host></r>";
    }

    void goodBootstrapFile()
    {
        QFETCH(QByteArray, content);
        const QString host = m_server->server().hostText();
        const QString path =
            writeFile(m_dir->path(), QByteArray(content).replace("@HOST@", host.toUtf8()));
        QVERIFY(!path.isEmpty());
        // Both recorders are set up before the start and destroyed after the window, so messages
        // from the first step on are caught.
        MessageRecorder recorder;
        const OutputCapture output;
        int exitCode = 1;
        const std::unique_ptr<Framor> framor =
            Program::start({QStringLiteral("framor"), path}, &exitCode);
        QVERIFY(framor);
        QCOMPARE(exitCode, 0);
        QVERIFY(recorder.isEmpty());
        // Once accepted, the start-up file is deleted, as it holds the session code.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(sessionCookie(), QStringLiteral("PHPSESSID=") + secretCode);
        QCOMPARE(sessionHost(), host);
        QCOMPARE(framor->jobID(), QStringLiteral("J-42"));
        // The lock is taken before the catalogues; the list is on its way.
        QVERIFY(framor->holdsLock());
        // Asks the server as well as the window, so the lock is known to be held on both sides.
        QCOMPARE(m_server->server().lockHolder(QStringLiteral("J-42")), secretCode);
        QCOMPARE(framor->property("JobID").toString(), QStringLiteral("J-42"));
        QVERIFY(framor->isVisible());
        QProgressBar *progress = framor->progressBar();
        QVERIFY(progress);
        QVERIFY(progress->isVisible());
        // As a window of its own its geometry is in screen coordinates, which the comparison of
        // centres below needs.
        QVERIFY(progress->isWindow());
        QCOMPARE(progress->value(), 3);
        QCOMPARE(progress->size(), QSize(300, 50));
        QCOMPARE(progress->geometry().center(),
                 QGuiApplication::primaryScreen()->geometry().center());
        QCOMPARE(overrideCursorDepth(), 1); // kept until the job has been read
        QVERIFY2(output.linesHolding(secretCode).isEmpty(),
                 qPrintable(output.linesHolding(secretCode).join(u'\n')));
    }

    // An accepted row states the cookie, host and reference to expect and leaves `box` empty. A
    // refused row states the box; its other three columns are then not read, since verifyBare
    // expects empty values.
    void bootstrapValues_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("cookie");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("box"); // empty: accepted

        // Keeps the code at k and the reference at R, so the host alone decides the outcome of a
        // row.
        const auto withHost = [](const QByteArray &host) {
            return "<b><encryptionCode>k</encryptionCode><host>" + host +
                   "</host><reference>R</reference></b>";
        };
        // An empty code element and no code element differ: the first gives the cookie its name
        // with nothing after it, the second (next row) leaves the whole cookie empty. Neither is
        // an error.
        QTest::newRow("empty code")
            << QByteArray("<b><encryptionCode/><host>h.invalid</host></b>") << "PHPSESSID="
            << "h.invalid"
            << ""
            << "";
        QTest::newRow("no code at all")
            << QByteArray("<b><host>h.invalid</host><reference>R</reference></b>") << ""
            << "h.invalid"
            << "R"
            << "";
        // A repeated element is no error; the later value replaces the earlier one.
        QTest::newRow("second host wins")
            << QByteArray("<b><host>first.invalid</host><host>second.invalid</host></b>") << ""
            << "second.invalid"
            << ""
            << "";
        // Element names are compared with their case. A file with none of the expected names is
        // still accepted, with all three values empty.
        QTest::newRow("other case ignored")
            << QByteArray("<b><Host>h</Host><EncryptionCode>k</EncryptionCode>"
                          "<Reference>R</Reference></b>")
            << ""
            << ""
            << ""
            << "";
        // Only children directly under the root count, so the same names one level further down
        // give nothing.
        QTest::newRow("deeper elements ignored")
            << QByteArray("<b><s><host>h</host><encryptionCode>k</encryptionCode>"
                          "<reference>R</reference></s></b>")
            << ""
            << ""
            << ""
            << "";
        // The text of nested elements is joined on: J- from the element itself and 7 from its
        // child make J-7.
        QTest::newRow("text of all children")
            << QByteArray("<b><reference>J-<i>7</i></reference></b>") << ""
            << ""
            << "J-7"
            << "";

        // The accepted shapes: a name, a name with a port, an IPv4 address and a bracketed IPv6
        // address with a port.
        for (const char *host : {"jobs.invalid", "localhost:9", "127.0.0.1", "[::1]:9"})
            QTest::addRow("host %s", host)
                << withHost(host) << "PHPSESSID=k" << QString::fromLatin1(host) << "R"
                << "";
        // The two ports lie just outside the valid 1 to 65535. The two line-end rows differ once
        // parsed: character references keep both CR and LF, while a raw CR LF in XML is normalised
        // to a single LF. Either must be refused.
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
        // A tab is refused in a code, so the rule covers control characters other than line ends.
        // This row has no host, which is no error by itself, so the box can only be about the
        // code.
        QTest::newRow("code with a tab")
            << QByteArray("<b><encryptionCode>k&#9;x</encryptionCode></b>") << ""
            << ""
            << "" << badCode;
        // The hexadecimal escape ends before the x, which is no hexadecimal digit, so the code is
        // k, DEL, x.
        QTest::newRow("code with DEL")
            << QByteArray("<b><encryptionCode>k\x7fx</encryptionCode></b>") << ""
            << ""
            << "" << badCode;
        // The bad host comes first in the file, yet the code is what the box names: the order of
        // the checks does not follow the order of the elements. Only one box appears.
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
        // No server answers at these hosts: an accepted file ends in the refused lock.
        const std::unique_ptr<Framor> framor = std::make_unique<Framor>();
        framor->loadFile(path);
        // loadFile() works on a window not yet shown. It is shown here because verifyBare expects
        // a visible one.
        framor->show();
        QVERIFY(!QFile::exists(path)); // read as XML: gone, whatever it held
        if (box.isEmpty()) {
            QCOMPARE(reasonsMasked(recorder), unreachable);
            QCOMPARE(sessionCookie(), cookie);
            QCOMPARE(sessionHost(), host);
            QCOMPARE(framor->jobID(), reference);
            // A refused lock is an orderly end: an exit code is pending, and it is 0.
            QCOMPARE(framor->pendingExitCode(), std::optional<int>(0));
            QVERIFY(!framor->progressBar());
            QCOMPARE(overrideCursorDepth(), 0);
        } else {
            // The list holds this box and no network box, so a refused file stops start-up before
            // any lock is asked for.
            QCOMPARE(recorder.summary(), QStringList{box});
            QCOMPARE(recorder.last().parent, framor.get());
            // Unlike after a refused lock, the program is not told to end; it stays open with its
            // bare window.
            QVERIFY(!framor->pendingExitCode());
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
        // One box in all: a file that does not parse also stops start-up ahead of the lock
        // request.
        QCOMPARE(recorder.count(), 1);
        const Messages::Box box = recorder.last();
        QCOMPARE(box.kind, Messages::Kind::Critical);
        QCOMPARE(box.title, QStringLiteral("ERROR"));
        QCOMPARE(box.parent, framor.get());
        // The line and column are captured as numbers. The anchors make the pattern cover the
        // whole text, so extra wording would fail it.
        const QRegularExpression text(QStringLiteral(
            "^Cannot Import Job\n\nThe start-up file is not valid XML \\(line (\\d+), column "
            "(\\d+)\\)\\.$"));
        const QRegularExpressionMatch match = text.match(box.text);
        QVERIFY2(match.hasMatch(), qPrintable(box.text));
        if (line)
            QCOMPARE(match.captured(1).toInt(), line);
        // A file that is not XML may be something else the user named by mistake, so it must
        // remain, byte for byte.
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        verifyBare(framor.get());
    }

    void bootstrapLimits_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("accepted");
        // These three sit at depth 2, so they do not add to the depth of any row that nests
        // further.
        const QByteArray values =
            "<host>h.invalid</host><encryptionCode>k</encryptionCode><reference>R</reference>";
        // The root and `levels` more below it.
        const auto nested = [&](int levels, const QByteArray &before = QByteArray()) {
            // The root counts as one level: nested(254) is 255 deep, nested(255) is 256 and still
            // accepted, nested(256) is 257 and refused. `before` goes ahead of the nested part.
            return "<b>" + values + before + FramorTest::nestedElements(levels) + "</b>";
        };
        QTest::newRow("255 deep") << nested(254) << true;
        QTest::newRow("256 deep") << nested(255) << true;
        QTest::newRow("257 deep") << nested(256) << false;
        QTest::newRow("100000 deep") << nested(99999) << false;
        // Without namespace processing the file parses; the check must not stop at the prefix.
        QTest::newRow("100000 deep after an undeclared prefix")
            << nested(99999, "<p:q/>") << false;
        // Fills a comment with spaces until the whole file has exactly `size` bytes, head and tail
        // included. The values stay the same, so only the size can decide the row.
        const auto padded = [&](qint64 size) {
            const QByteArray head = "<b>" + values + "<!--";
            const QByteArray tail = "--></b>";
            return head + QByteArray(size - head.size() - tail.size(), ' ') + tail;
        };
        // Exactly 1048576 bytes must pass and twice that must not; the rows leave open where in
        // between the limit lies.
        QTest::newRow("1 MB") << padded(1024 * 1024) << true;
        QTest::newRow("2 MB") << padded(2 * 1024 * 1024) << false;
    }

    // A file over a limit is treated differently from one that does not parse: no import box is
    // shown and start-up carries on, with empty values.
    void bootstrapLimits()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, accepted);
        const QString path = writeFile(m_dir->path(), content);
        QVERIFY(!path.isEmpty());
        MessageRecorder recorder;
        const std::unique_ptr<Framor> framor = std::make_unique<Framor>();
        QElapsedTimer timer;
        timer.start();
        framor->loadFile(path);
        // Taken before show(), so it covers loadFile() alone. It is checked for refused files
        // only: 100000 levels must be turned away within a second, not walked through first.
        const qint64 elapsed = timer.elapsed();
        framor->show();
        // Refused or not, start-up goes on to the lock, which no server grants here.
        QCOMPARE(reasonsMasked(recorder), unreachable);
        QCOMPARE(framor->pendingExitCode(), std::optional<int>(0));
        QCOMPARE(overrideCursorDepth(), 0);
        if (accepted) {
            QVERIFY(!QFile::exists(path));
            QCOMPARE(sessionCookie(), QStringLiteral("PHPSESSID=k"));
            QCOMPARE(sessionHost(), QStringLiteral("h.invalid"));
            QCOMPARE(framor->jobID(), QStringLiteral("R"));
        } else {
            QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
            // Not read as a start-up file: every value empty, the file left as it was.
            QVERIFY(sessionCookie().isEmpty());
            QVERIFY(sessionHost().isEmpty());
            QVERIFY(framor->jobID().isEmpty());
            QFile kept(path);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), content);
        }
    }

    // A file that is not there is no reason to refuse the start: a window is returned with exit
    // code 0, and the box has the bare message without a detail line.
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
        MessageRecorder recorder;
        Framor framor;
        QVERIFY(framor.setSessionID(QStringLiteral("PHPSESSID=abc"),
                                    QStringLiteral("jobs.invalid:8443")));
        // Accepted, it starts the chain, whose lock request finds no server.
        QCOMPARE(reasonsMasked(recorder), unreachable);
        QCOMPARE(sessionCookie(), QStringLiteral("PHPSESSID=abc"));
        // First a bad cookie with a good host, then a good cookie with a bad host: one bad half is
        // enough to refuse the pair. A CR LF inside either would begin a new line in an HTTP
        // header.
        QVERIFY(!framor.setSessionID(QStringLiteral("PHPSESSID=x\r\nHost: evil"),
                                     QStringLiteral("other.example")));
        QVERIFY(!framor.setSessionID(QStringLiteral("PHPSESSID=y"),
                                     QStringLiteral("other.example\r\nX: 1")));
        // Neither string changed by a refused pair, and nothing more was asked.
        QCOMPARE(sessionCookie(), QStringLiteral("PHPSESSID=abc"));
        QCOMPARE(sessionHost(), QStringLiteral("jobs.invalid:8443"));
        // The two are the network box and the access box of the accepted pair, already compared
        // above. A refused pair adds none.
        QCOMPARE(recorder.count(), 2);
    }

    void closingTheMainWindowEndsTheProgram()
    {
        // No other test uses J-3, so the check of its lock holder at the end cannot be met or
        // spoilt by another test's lock.
        const QString path =
            writeFile(m_dir->path(), "<b><host>" + m_server->server().hostText().toUtf8() +
                                         "</host><encryptionCode>" + secretCode.toUtf8() +
                                         "</encryptionCode><reference>J-3</reference></b>");
        MessageRecorder recorder;
        int exitCode = 1;
        const std::unique_ptr<Framor> framor =
            Program::start({QStringLiteral("framor"), path}, &exitCode);
        QVERIFY(framor && framor->progressBar() && framor->progressBar()->isVisible());
        QTimer watchdog; // the program still running: fail
        watchdog.setSingleShot(true);
        // If closing does not end the event loop, exec() returns 7 after 20 seconds and the
        // comparison with 0 fails, where the test would otherwise hang.
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        watchdog.start(20000);
        // Queued, as the event loop is not running yet: the close happens once exec() has begun.
        // The progress window is still open then and must not keep the program alive.
        QTimer::singleShot(0, framor.get(), &QWidget::close);
        QCOMPARE(QApplication::exec(), 0);
        // Closed before any job loaded: nothing to ask, the lock released.
        QVERIFY(recorder.isEmpty());
        QVERIFY(m_server->server().lockHolder(QStringLiteral("J-3")).isEmpty());
    }

    void runsAsAProcess()
    {
        QTemporaryDir tmp(m_dir->filePath(QStringLiteral("process-XXXXXX")));
        QVERIFY(tmp.isValid());
        const QByteArray code = secretCode.toUtf8();
        const QString path =
            writeFile(tmp.path(), "<bootstrap><host>" + m_server->server().hostText().toUtf8() +
                                      "</host><encryptionCode>" + code +
                                      "</encryptionCode><reference>J-1</reference></bootstrap>");
        QVERIFY(!path.isEmpty());
        // The count of one request further down must come from this process alone.
        m_server->server().clearRecords();

        QProcess program;
        startProgram(&program, tmp.path(), path, false);
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

        // The file disappearing is the first sign from outside that the program has read it.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(path), 30000);
        // The lock is held and the catalogue list asked for; with no catalogue on this server
        // the program waits for its user.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->server().requestCount("/getCatalogs.php"), 1, 30000);
        QCOMPARE(m_server->server().lockHolder(QStringLiteral("J-1")), secretCode);
        // Here the wait is meant to time out: after two more seconds the program must still be
        // there.
        QVERIFY(!program.waitForFinished(2000));
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        QVERIFY(program.waitForFinished(10000));
        // Read after the process has ended, so the search covers everything it wrote.
        const QByteArray output = program.readAll();
        QVERIFY2(!output.contains(code), output.constData());
    }

    void lockRefusedAsAProcess()
    {
        QTemporaryDir tmp(m_dir->filePath(QStringLiteral("process-XXXXXX")));
        QVERIFY(tmp.isValid());
        const QString path =
            writeFile(tmp.path(), "<bootstrap><host>" + m_server->server().hostText().toUtf8() +
                                      "</host><encryptionCode>" + secretCode.toUtf8() +
                                      "</encryptionCode><reference>J-2</reference></bootstrap>");
        m_server->server().clearRecords();
        // The server answers but refuses the lock, unlike the hosts in bootstrapValues that cannot
        // be reached. So no network box is expected, only the access box.
        m_server->server().setFailure(QStringLiteral("/addon/setLockStatus.php"),
                                      JobServer::Failure::RefuseLock);

        QProcess program;
        startProgram(&program, tmp.path(), path, true);
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
        QVERIFY(program.waitForFinished(30000));
        const QString output = QString::fromUtf8(program.readAll());
        // The exit code has a meaning only after a normal exit, so this is checked first.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(output.contains(QStringLiteral(
                     "framor: critical: Cannot get access / We are unable to get an exclusive "
                     "access lock to this file\nShutting down")),
                 qPrintable(output));
        // One request for the lock and none for the list: the refusal is final, it is not tried
        // again, and the catalogues wait for the lock.
        QCOMPARE(m_server->server().requestCount(QStringLiteral("/addon/setLockStatus.php")), 1);
        QCOMPARE(m_server->server().requestCount(QStringLiteral("/getCatalogs.php")), 0);
        QVERIFY(!output.contains(secretCode));
        m_server->server().clearFailures();
    }

    void oneCopyPerJob()
    {
        // This run's server has the catalogue and the job, so that a copy loads the job and
        // keeps its recovery file.
        JobServer &server = m_server->server();
        // Runs however the test is left, including a failed check that returns early, so later
        // tests find the server without catalogues again.
        const auto withoutCatalogues = qScopeGuard([&] { withdrawCatalogues(); });
        const QByteArray job = readFile(QStringLiteral(FRAMOR_FIXTURES_DIR "/job.xml"));
        QVERIFY(serveJob(QStringLiteral("6001"), job));
        QTemporaryDir tmp(m_dir->filePath(QStringLiteral("process-XXXXXX")));
        QVERIFY(tmp.isValid());
        const QByteArray bootstrap = bootstrapFor(QStringLiteral("6001"));
        // Below the data directory that startProgram sets through the environment. All three
        // copies are given the same one, so they meet at the same lock and recovery file.
        const QString files = tmp.filePath(QStringLiteral("data/framor/"));
        const QString recoveryFile = files + QStringLiteral("frm-6001.tmp");
        const QString lockFile = files + QStringLiteral("frm-6001.lock");

        QProcess first;
        startProgram(&first, tmp.path(), writeFile(tmp.path(), bootstrap), true);
        QVERIFY2(first.waitForStarted(), qPrintable(first.errorString()));
        const qint64 firstPid = first.processId();
        // Ends the child if a check fails midway. Declared after the process, it runs before the
        // QProcess is destroyed.
        const auto killFirst = qScopeGuard([&] {
            first.kill();
            first.waitForFinished(10000);
        });
        // The recovery file equal to the job is the sign that the first copy has finished loading;
        // until it exists, readFile gives an empty array and the polling goes on.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(recoveryFile), job, 30000);
        const QDateTime written = QFileInfo(recoveryFile).lastModified();
        // Reads the process id out of the lock file without taking the lock. It stays 0 if the
        // file is absent or cannot be read.
        const auto lockOwner = [&] {
            qint64 pid = 0;
            QString host;
            QString application;
            QLockFile(lockFile).getLockInfo(&pid, &host, &application);
            return pid;
        };
        QCOMPARE(lockOwner(), firstPid);
        // It names this computer's process: for the user alone, like the files beside it.
        const QFileDevice::Permissions forUs =
            QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        // Qt reports the rights of the current user next to those of the owner. With the user bits
        // masked out, exactly read and write for the owner must remain, so any right for the group
        // or others fails.
        QCOMPARE(QFileInfo(lockFile).permissions() & ~forUs,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // The second copy on the job: refused before it asks the server for anything.
        server.clearRecords();
        QProcess second;
        // The start-up file is written again for each copy, because a program that reads it
        // deletes it.
        startProgram(&second, tmp.path(), writeFile(tmp.path(), bootstrap), true);
        QVERIFY2(second.waitForStarted(), qPrintable(second.errorString()));
        QVERIFY(second.waitForFinished(30000));
        const QString output = QString::fromUtf8(second.readAll());
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(output.contains(QStringLiteral("framor: critical: Cannot get access / Job 6001 "
                                                "is already open in Framor on this computer.")),
                 qPrintable(output));
        // The refused copy must not get as far as offering the recovery file, which belongs to the
        // running one.
        QVERIFY2(!output.contains(QStringLiteral("Found Temp File")), qPrintable(output));
        QCOMPARE(server.records().size(), 0);
        QCOMPARE(server.lockHolder(QStringLiteral("6001")), secretCode);
        QCOMPARE(readFile(recoveryFile), job);
        // The same content could have been written afresh; the unchanged time shows that the
        // second copy did not touch the file.
        QCOMPARE(QFileInfo(recoveryFile).lastModified(), written);
        QCOMPARE(lockOwner(), firstPid);
        QCOMPARE(first.state(), QProcess::Running);

        // Killed, the first copy leaves its lock behind; the next copy takes it over and is
        // offered the recovery file.
        first.kill();
        QVERIFY(first.waitForFinished(10000));
        // A killed process cannot clean up, so the file still names it. This is the state the
        // third copy has to cope with.
        QCOMPARE(lockOwner(), firstPid);
        QProcess third;
        startProgram(&third, tmp.path(), writeFile(tmp.path(), bootstrap), true);
        QVERIFY2(third.waitForStarted(), qPrintable(third.errorString()));
        const auto killThird = qScopeGuard([&] {
            third.kill();
            third.waitForFinished(10000);
        });
        // The change from the first id to the third's shows the takeover.
        QTRY_COMPARE_WITH_TIMEOUT(lockOwner(), third.processId(), 30000);
        // readAll() hands over only what has arrived since the last call, so the pieces are
        // collected; the text looked for may come split over two of them.
        QByteArray thirdOutput;
        QTRY_VERIFY_WITH_TIMEOUT((thirdOutput += third.readAll()).contains("Found Temp File"),
                                 30000);
    }

    void endingSignal_data()
    {
        // The signal numbers are stored as int, the type kill() takes.
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    // A logout or kill ends the running program as a normal exit, once it has written the
    // recovery file; nothing is saved to the server.
    void endingSignal()
    {
        QFETCH(int, signal);
        JobServer &server = m_server->server();
        const auto withoutCatalogues = qScopeGuard([&] { withdrawCatalogues(); });
        const QByteArray job = readFile(QStringLiteral(FRAMOR_FIXTURES_DIR "/job.xml"));
        QVERIFY(serveJob(QStringLiteral("6002"), job));
        QTemporaryDir tmp(m_dir->filePath(QStringLiteral("process-XXXXXX")));
        QVERIFY(tmp.isValid());
        const QByteArray bootstrap = bootstrapFor(QStringLiteral("6002"));
        const QString recoveryFile = tmp.filePath(QStringLiteral("data/framor/frm-6002.tmp"));

        QProcess program;
        startProgram(&program, tmp.path(), writeFile(tmp.path(), bootstrap), true);
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
        const auto killProgram = qScopeGuard([&] {
            program.kill();
            program.waitForFinished(10000);
        });
        // The signal must not come before the job has loaded, or there would be nothing to write
        // on ending.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(recoveryFile), job, 30000);
        // Gone, so that only the ending can write it again.
        QVERIFY(QFile::remove(recoveryFile));
        // Requests made while loading are dropped, so the count below covers only what the ending
        // causes.
        server.clearRecords();

        // The system call, not QProcess::kill(), which would send SIGKILL and give the program no
        // chance to react. A result of 0 says only that the signal was sent.
        QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
        QVERIFY(program.waitForFinished(30000));
        const QString output = QString::fromUtf8(program.readAll());
        // A process that dies of an unhandled signal is reported as a crash, so a normal exit
        // shows that the program caught it and ended by itself.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // Looks for the job's name only, not for the same bytes as before: this file was written
        // by the ending program, not while the job was loading.
        QVERIFY2(readFile(recoveryFile).contains("<jobname>Fixture job</jobname>"),
                 qPrintable(output));
        QCOMPARE(server.requestCount(QStringLiteral("/putgzJob.php")), 0);
        // The lock file goes with the program; the server's lock lapses as after a crash.
        QVERIFY(!QFile::exists(tmp.filePath(QStringLiteral("data/framor/frm-6002.lock"))));
    }
};

FRAMOR_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
