#include "tests/support/SampleJob.h"

#include "tests/support/SampleData.h"

#include "app/WindowSet.h"
#include "scene/ElevationView.h"
#include "service/Job.h"
#include "service/JobReader.h"

namespace FramorTest {

SampleJob::SampleJob()
    : m_tabs(std::make_unique<WindowSet>())
{
    // The program reads a job into the current one; panes take their labels from it.
    Job *job = replaceCurrentJob();
    JobReader reader;
    m_read = m_tabs->readJob(reader, readSample(QStringLiteral("jobs/1001.xml")), job);
}

SampleJob::~SampleJob() = default;

Window *SampleJob::window(const QString &id) const
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        // As the user meets it: its tab shown, so with its view.
        if (m_tabs->window(i)->windowID() == id)
            return m_tabs->view(i)->window();
    }
    return nullptr;
}

QList<Window *> SampleJob::windows() const
{
    return m_tabs->windows();
}

} // namespace FramorTest
