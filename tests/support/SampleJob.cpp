#include "tests/support/SampleJob.h"

#include "tests/support/SampleData.h"

#include "app/WindowSet.h"
#include "scene/ElevationView.h"
#include "scene/Material.h"
#include "service/Job.h"
#include "service/JobReader.h"

#include <QDomDocument>
#include <QSqlQuery>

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

std::unique_ptr<ElevationView> readBack(Window *window)
{
    const QString text = window->toXml();
    QDomDocument document;
    document.setContent(text);
    auto view = std::make_unique<ElevationView>();
    Window *read = view->window();
    read->readJobAttributes(document.documentElement());
    read->setJobName(window->jobName());
    read->setJobID(window->jobId());
    read->pushUndo(text);
    read->pullState();
    return view;
}

QStringList partsRows(Window *window)
{
    QSqlQuery q(materialDatabase());
    q.exec(QStringLiteral("delete from parts"));
    window->partsList();
    QStringList rows;
    q.exec(QStringLiteral("select section_name, partnum, length, width, count, supplier, "
                          "category, extension from parts"));
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 8; ++i)
            row << q.value(i).toString();
        rows << row.join(QLatin1Char('|'));
    }
    q.exec(QStringLiteral("delete from parts"));
    rows.sort();
    return rows;
}

} // namespace FramorTest
