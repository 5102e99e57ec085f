/*
 * Checks a window by writing it out, reading it back and comparing. readAsJob() takes the path
 * through the job file and readAsUndo() the one through the window's text; checkReadBack()
 * compares both copies with the original, and checkWindow() looks at the window's own figures
 * before that. The checks return the first Fault they find, or an empty one when nothing differs.
 * partRows() works through the shared parts table, which it empties before the calculation and not
 * after it.
 */
#include "tests/support/WindowProbe.h"

#include "tests/support/Figures.h"
#include "tests/support/LineDiff.h"
#include "tests/support/MessageRecorder.h"

#include "scene/ElevationView.h"
#include "scene/Material.h"
#include "scene/Measurement.h"
#include "scene/Window.h"
#include "service/Job.h"
#include "service/JobReader.h"
#include "service/JobWriter.h"

#include <QDomDocument>
#include <QSqlQuery>

namespace FramorTest {

namespace {

// Keeps a null column apart from an empty text, since toString() can give the same for both.
QString column(const QVariant &value)
{
    return value.isNull() ? QStringLiteral("NULL") : value.toString();
}

} // namespace

QString Fault::kindName(Kind kind)
{
    switch (kind) {
    case None:
        return QStringLiteral("none");
    case ReadBackText:
        return QStringLiteral("read-back text");
    case ReadBackParts:
        return QStringLiteral("read-back parts");
    case Figure:
        return QStringLiteral("figure");
    case StepCount:
        return QStringLiteral("undo step count");
    case UndoText:
        return QStringLiteral("undo text");
    case StartParts:
        return QStringLiteral("undo parts");
    }
    return QString();
}

QString textDiff(const QString &before, const QString &after)
{
    return lineDiff(before.split(QLatin1Char('\n')), after.split(QLatin1Char('\n')))
        .join(QLatin1Char('\n'));
}

QStringList partRows(Window *window)
{
    // Takes the boxes the calculation shows, which would otherwise fail the running test.
    MessageRecorder boxes;
    QSqlQuery q(materialDatabase());
    q.exec(QStringLiteral("delete from parts"));
    window->partsList();
    QStringList rows;
    q.exec(QStringLiteral("select section_name, partnum, jobID, windowID, length, count, width, "
                          "supplier, category, description, extension from parts"));
    while (q.next()) {
        QStringList columns;
        for (int i = 0; i < 11; ++i)
            columns << column(q.value(i));
        rows << columns.join(QLatin1Char('|'));
    }
    // Sorted before the boxes are added, so these stay at the end in the order summary() gives.
    rows.sort();
    for (const QString &box : boxes.summary())
        rows << QStringLiteral("box: ") + box;
    return rows;
}

std::unique_ptr<ElevationView> readAsJob(Window *window)
{
    Job job;
    job.jobId = window->jobId();
    job.jobname = window->jobName();
    const QByteArray bytes = JobWriter::toBytes(JobWriter::toXml(job, {window}));
    Job read;
    JobReader reader;
    if (!reader.read(bytes, &read))
        return nullptr;
    const QList<Window *> windows = reader.takeWindows();
    // takeWindows() hands the windows over, so when their number is wrong they are deleted here.
    if (windows.size() != 1) {
        qDeleteAll(windows);
        return nullptr;
    }
    return std::make_unique<ElevationView>(windows.first());
}

std::unique_ptr<ElevationView> readAsUndo(const QString &text)
{
    QDomDocument document;
    if (!document.setContent(text))
        return nullptr;
    auto view = std::make_unique<ElevationView>();
    Window *w = view->window();
    const QDomElement root = document.documentElement();
    w->readJobAttributes(root);
    // An attribute that is missing or not a number gives job ID 0.
    w->setJobID(root.attribute(QStringLiteral("JobID")).toInt());
    // As the step's Undo does it: the items from the text, then the window's own attributes.
    w->rebuildFrom(document);
    w->checkItems();
    w->readOptions(root);
    return view;
}

Fault checkFigures(Window *window, const QString &where)
{
    QStringList faults;
    for (const Measurement *m : window->measurements() + window->vMeasurements()) {
        const QString fault = figureFault(m);
        if (!fault.isEmpty())
            faults << fault;
    }
    // The faulty measurements go into one Fault together, as in "window: first; second", so a
    // single failure message names them all.
    if (faults.isEmpty())
        return {};
    return {Fault::Figure, where + QStringLiteral(": ") + faults.join(QStringLiteral("; "))};
}

Fault checkReadBack(Window *window, bool parts)
{
    // Taken before the copies are made and the parts calculated; both copies are held to this one
    // text.
    const QString text = window->toXml();
    const std::unique_ptr<ElevationView> job = readAsJob(window);
    if (!job)
        return {Fault::ReadBackText, QStringLiteral("the job reader refused the window")};
    const std::unique_ptr<ElevationView> undo = readAsUndo(text);
    const std::pair<const char *, Window *> copies[] = {{"job load", job->window()},
                                                        {"undo read", undo->window()}};
    // The parts first: other glass and door sizes are the worst a read-back can give. Those of
    // the reopened job; the Undo's read of the same text is held to the same text below.
    if (parts) {
        // Both calls fill the same table, so the first result has to be a list of its own before
        // the second call clears the rows.
        const QStringList rows = partRows(window);
        const QStringList back = partRows(job->window());
        if (back != rows)
            return {Fault::ReadBackParts,
                    QStringLiteral("job load:\n%1")
                        .arg(lineDiff(rows, back, 0).join(QLatin1Char('\n')))};
    }
    for (const auto &[how, copy] : copies) {
        const QString back = copy->toXml();
        if (back != text)
            return {Fault::ReadBackText,
                    QStringLiteral("%1:\n%2").arg(QLatin1String(how), textDiff(text, back))};
    }
    // Reached once both texts agree, so a fault here is a figure that disagrees with its items
    // although the text came back the same.
    for (const auto &[how, copy] : copies) {
        if (Fault fault = checkFigures(copy, QStringLiteral("read back (%1)").arg(how)))
            return fault;
    }
    return {};
}

Fault checkWindow(Window *window)
{
    // Looked at first, so that a wrong figure of the window itself is not reported as one of a
    // copy.
    if (Fault fault = checkFigures(window, QStringLiteral("window")))
        return fault;
    return checkReadBack(window, true);
}

QString described(const Fault &fault, const QString &moment)
{
    // A StepCount fault at the moment "step 3" reads "step 3, undo step count: " and then the
    // detail.
    return QStringLiteral("%1, %2: %3").arg(moment, Fault::kindName(fault.kind), fault.detail);
}

} // namespace FramorTest
