#include "tests/members/ArrangeFixture.h"
#include "tests/members/EditCatalogue.h"
#include "tests/members/EditWalk.h"
#include "tests/members/UndoText.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SampleData.h"
#include "tests/support/SeededRandom.h"
#include "tests/support/Shrink.h"
#include "tests/support/TestMain.h"
#include "tests/support/WindowProbe.h"

#include "service/Job.h"
#include "service/JobReader.h"

#include <QDomDocument>
#include <QHashSeed>
#include <QTextStream>
#include <QUndoStack>

#include <functional>
#include <memory>

using FramorTest::checkReadBack;
using FramorTest::checkWindow;
using FramorTest::Fault;
using FramorTest::partRows;
using FramorTest::SeededRandom;
using FramorTest::textDiff;

// Random sequences of user edits on a window, each edit through the entry point the user's
// action reaches. After every edit: the window written and read back (as a job load and as a
// window-wide Undo read it) writes the same text and gives the same parts rows, every figure is
// the distance between its items, and the edit is one undo step (a change of units none). At
// the end every step is undone, each Undo giving back the text from before its step, and the
// start window's parts. A failing sequence is shrunk to its fewest edits and printed with its
// seed.
//
// FRAMOR_EDITS_COUNT sequences per start (100), from FRAMOR_EDITS_SEED on (1), of up to
// FRAMOR_EDITS_STEPS edits (12: a seed names the same sequence only with the same most);
// FRAMOR_EDITS_SHRINK=0 prints the failing seeds without shrinking. The suite runs a few hundred
// in shards of seeds (tests/CMakeLists.txt); scripts/soak-windows runs thousands.
namespace {

int setting(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// The offscreen platform's notes on every menu a step opens say nothing about the window.
QtMessageHandler testHandler = nullptr;
void quietPlatform(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    testHandler(type, context, message);
}

using StartMaker = std::function<std::unique_ptr<ElevationView>(SeededRandom &)>;

// One run of a sequence: the edits made (or, on a replay, given) and what failed.
struct Run
{
    QString start; // the start window's id
    QList<UserEdit> edits;
    Fault fault;
    int failedAfter = -1; // the edit after which a check failed; -1: none
    int undone = 0;       // the Undos made when an Undo's check failed
    bool atStart = false; // the start window itself failed
};

class Walker
{
public:
    Walker(QString startName, StartMaker makeStart)
        : m_startName(std::move(startName))
        , m_makeStart(std::move(makeStart))
    {
    }

    // A new sequence of `seed`: its edits made at random as it goes.
    Run first(quint64 seed, int most)
    {
        SeededRandom random(seed);
        const int count = random.between(1, most);
        return go(random, nullptr, count);
    }
    // The same start (from the same seed) with the edits given.
    Run replay(quint64 seed, QList<UserEdit> edits)
    {
        SeededRandom random(seed);
        random.between(1, 1);
        return go(random, &edits, int(edits.size()));
    }

private:
    Run go(SeededRandom &random, QList<UserEdit> *given, int count)
    {
        FramorTest::MessageRecorder boxes;
        // The start's own names are drawn from the seed as well.
        auto names = std::make_shared<SeededRandom>(random.next());
        FrameItem::setRandomSource([names] { return quint32(names->next()); });
        const std::unique_ptr<ElevationView> view = m_makeStart(random);
        Window *w = view->window();
        QUndoStack *stack = w->undoStack();
        const QStringList startParts = partRows(w);
        Run run;
        run.start = w->windowID();
        // The start must hold already: else every sequence fails for it.
        run.fault = checkWindow(w);
        if (run.fault) {
            run.atStart = true;
            return run;
        }
        const bool startMetric = w->isMetric();
        QStringList before;
        QList<bool> metricBefore;
        QList<int> indexBefore;
        // Whether the units changed since the step: the figures' texts then took other widths,
        // and the lanes they stand in were laid out again, which no Undo takes back.
        QList<bool> unitsSince;
        for (int i = 0; i < count; ++i) {
            UserEdit edit = given ? given->at(i) : randomEdit(view.get(), random);
            const QString text = w->toXml();
            const int index = stack->index();
            const bool metric = w->isMetric();
            if (!runEdit(view.get(), edit))
                continue;
            run.edits << edit;
            const QString after = w->toXml();
            const int pushed = stack->index() - index;
            const int expected = edit.isUnits() || after == text ? 0 : 1;
            if (pushed != expected || stack->count() != stack->index()) {
                run.fault = {Fault::StepCount,
                             QStringLiteral("%1 undo steps (of %2 on the stack), %3 expected")
                                 .arg(pushed)
                                 .arg(stack->count() - index)
                                 .arg(expected)};
            } else {
                run.fault = checkWindow(w);
            }
            if (run.fault) {
                run.failedAfter = int(run.edits.size()) - 1;
                return run;
            }
            if (!edit.isUnits()) {
                before << text;
                metricBefore << metric;
                indexBefore << index;
                unitsSince << false;
            } else if (after != text) {
                unitsSince.fill(true);
            }
        }
        // Every step undone, in turn, as the Undo button does it; the units as they were then.
        for (qsizetype i = before.size() - 1; i >= 0; --i) {
            if (w->isMetric() != metricBefore.at(i))
                w->setMetric(metricBefore.at(i));
            while (stack->index() > indexBefore.at(i) && stack->canUndo()) {
                stack->undo();
                settle();
            }
            ++run.undone;
            const QString now = w->toXml();
            // Across a change of units the lanes are left out; the window must still be one
            // that reads back as it is.
            const bool lanes = !unitsSince.at(i);
            const QString expected = lanes ? before.at(i) : withoutLanes(before.at(i));
            const QString got = lanes ? now : withoutLanes(now);
            if (got != expected) {
                run.fault = {Fault::UndoText, textDiff(expected, got)};
                return run;
            }
            if (!lanes) {
                if (Fault fault = checkReadBack(w, false)) {
                    run.fault = fault;
                    return run;
                }
            }
        }
        // The parts are counted in the window's units: those of the start again.
        if (w->isMetric() != startMetric)
            w->setMetric(startMetric);
        const QStringList endParts = partRows(w);
        if (endParts != startParts)
            run.fault = {Fault::StartParts, textDiff(startParts.join('\n'), endParts.join('\n'))};
        return run;
    }

    QString m_startName;
    StartMaker m_makeStart;
};

QString described(quint64 seed, const Run &run)
{
    QStringList steps;
    for (const UserEdit &edit : run.edits)
        steps << edit.describe();
    for (int i = 0; i < run.undone; ++i)
        steps << QStringLiteral("[Undo]");
    const QString when = run.atStart ? QStringLiteral("at the start")
                         : run.failedAfter >= 0
                             ? QStringLiteral("after edit %1").arg(run.failedAfter + 1)
                             : QStringLiteral("after %1 Undo").arg(run.undone);
    return QStringLiteral("seed %1 (%2): %3\n  %4 %5:\n%6")
        .arg(seed)
        .arg(run.start, steps.join(QLatin1Char(' ')), Fault::kindName(run.fault.kind), when,
             run.fault.detail);
}

} // namespace

class RandomEditsTest : public QObject
{
    Q_OBJECT

private:
    // Runs the sequences from one start; every failure printed, shrunk unless told not to.
    void walk(const QString &startName, const StartMaker &makeStart)
    {
        const int count = setting("FRAMOR_EDITS_COUNT", 100);
        const int base = setting("FRAMOR_EDITS_SEED", 1);
        const int most = setting("FRAMOR_EDITS_STEPS", 12);
        const bool shrinking = setting("FRAMOR_EDITS_SHRINK", 1) != 0;
        const bool trace = setting("FRAMOR_EDITS_TRACE", 0) != 0;
        Walker walker(startName, makeStart);
        QStringList failed;
        for (int n = 0; n < count; ++n) {
            const quint64 seed = quint64(base) + quint64(n);
            if (trace)
                qInfo().noquote() << "sequence" << seed;
            Run run = walker.first(seed, most);
            if (!run.fault)
                continue;
            failed << QString::number(seed);
            QString note;
            if (shrinking) {
                const Fault::Kind kind = run.fault.kind;
                const QList<UserEdit> fewest =
                    FramorTest::shrink(run.edits, [&](const QList<UserEdit> &edits) {
                        return walker.replay(seed, edits).fault.kind == kind;
                    });
                Run shrunk = walker.replay(seed, fewest);
                if (shrunk.fault)
                    run = shrunk;
                else
                    note = QStringLiteral(" (not shrunk: the same edits do not fail on every run, "
                                          "so the window hangs on more than the edits, such as "
                                          "the order of its items in memory)");
            }
            qInfo().noquote() << "FAILED" << described(seed, run) + note;
        }
        qInfo().noquote() << QStringLiteral("%1: %2 sequences from seed %3, %4 failed")
                                 .arg(startName)
                                 .arg(count)
                                 .arg(base)
                                 .arg(failed.size());
        if (!failed.isEmpty())
            qInfo().noquote() << "failed seeds:" << failed.join(QLatin1Char(' '));
        QVERIFY2(
            failed.isEmpty(),
            qPrintable(QStringLiteral("%1 of %2 sequences failed").arg(failed.size()).arg(count)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Nothing may hang on the order of a hash: a seed runs the same in every process.
        QHashSeed::setDeterministicGlobalSeed();
        testHandler = qInstallMessageHandler(quietPlatform);
    }
    void cleanupTestCase() { qInstallMessageHandler(testHandler); }
    void cleanup() { FrameItem::setRandomSource({}); }

    // The sample job's windows, each read as a job load reads it: the job's properties with
    // that one window.
    void sampleJob()
    {
        QString error;
        QVERIFY2(FramorTest::loadSampleCatalogues(&error), qPrintable(error));
        const QByteArray sample = FramorTest::readSample(QStringLiteral("jobs/1001.xml"));
        QDomDocument document;
        QVERIFY(document.setContent(QString::fromLatin1(sample)));
        const QDomElement windows =
            document.documentElement().firstChildElement("Job").firstChildElement("Windows");
        QList<QByteArray> jobs;
        for (int i = 0; i < windows.elementsByTagName("Window").size(); ++i) {
            QDomDocument one = document.cloneNode(true).toDocument();
            QDomElement list =
                one.documentElement().firstChildElement("Job").firstChildElement("Windows");
            int at = 0;
            for (QDomElement e = list.firstChildElement("Window"); !e.isNull();) {
                const QDomElement next = e.nextSiblingElement("Window");
                if (at++ != i)
                    list.removeChild(e);
                e = next;
            }
            jobs << one.toString(1).toLatin1();
        }
        QCOMPARE(jobs.size(), 4);
        replaceCurrentJob();
        walk(QStringLiteral("sample job"), [jobs](SeededRandom &random) {
            JobReader reader;
            if (!reader.read(random.pick(jobs), currentJob()))
                qFatal("the sample job does not read: %s", qPrintable(reader.errorString()));
            QList<Window *> windows = reader.takeWindows();
            auto view = std::make_unique<ElevationView>(windows.takeFirst());
            qDeleteAll(windows);
            view->resize(1000, 700);
            return view;
        });
    }

    // The arranging tests' fixture, metric or not.
    void fixtureWindow()
    {
        QString error;
        QVERIFY2(loadEditCatalogue(&error), qPrintable(error));
        walk(QStringLiteral("fixture"), [](SeededRandom &random) {
            ArrangeFixture f(random.chance(50));
            std::unique_ptr<ElevationView> view = std::move(f.view);
            view->resize(1000, 700);
            return view;
        });
    }
};

FRAMOR_TEST_MAIN(RandomEditsTest)
#include "tst_randomedits.moc"
