/*
 * Wraps one window's XML in a minimal job document and passes it through the job reader, so the
 * window is built by the reader's own code.
 */
#include "tests/support/Rebuild.h"

#include "scene/Window.h"
#include "service/Job.h"
#include "service/JobReader.h"

#include <QDomDocument>

namespace FramorTest {

std::unique_ptr<Window> rebuildWindow(const QString &xml)
{
    // The window alone in a job, its id the text's, read by the job reader.
    QDomDocument text;
    text.setContent(xml);
    const QDomElement root = text.documentElement();
    QDomDocument whole;
    QDomElement framor = whole.createElement(QStringLiteral("Framor"));
    whole.appendChild(framor);
    QDomElement windows = whole.createElement(QStringLiteral("Windows"));
    framor.appendChild(whole.createElement(QStringLiteral("Job"))).appendChild(windows);
    // A DOM node belongs to its document, so a deep copy is imported.
    windows.appendChild(whole.importNode(root, true));
    Job job;
    // A missing or unreadable JobID gives 0.
    job.jobId = root.attribute(QStringLiteral("JobID")).toInt();
    JobReader reader;
    if (!reader.read(whole.toByteArray(1), &job))
        return std::make_unique<Window>();
    QList<Window *> read = reader.takeWindows();
    if (read.isEmpty())
        return std::make_unique<Window>();
    // The caller gets the first window; others the reader handed over are deleted here.
    std::unique_ptr<Window> window(read.takeFirst());
    qDeleteAll(read);
    return window;
}

} // namespace FramorTest
