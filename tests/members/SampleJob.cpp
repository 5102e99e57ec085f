/*
 * Loads one sample job from disk for tests and reduces a window's parts to rows that can be
 * compared. load() opens the catalogue database, runs the catalogue script and then reads the job;
 * each step that fails returns early with its reason in `error`. window() and partsRows() work on
 * what a successful load() left behind.
 */
#include "tests/members/SampleJob.h"

#include "scene/ElevationView.h"
#include "scene/Material.h"
#include "scene/Window.h"
#include "service/CatalogueList.h"
#include "service/Job.h"
#include "service/JobReader.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

QByteArray sample(const QString &name)
{
    QFile file(QStringLiteral(FRAMOR_TEST_SOURCE_DIR "/../server/sample/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

SampleJob::SampleJob() = default;

SampleJob::~SampleJob()
{
    // Emptied here because members are destroyed after this body has run, which would leave the
    // views alive while clearCurrentJob() runs.
    m_views.clear();
    clearCurrentJob();
}

bool SampleJob::load(QString *error)
{
    Material::close();
    if (!Material::open(error))
        return false;
    const QList<Material::LineError> errors = Material::runScript(
        decodeServerText(sample(QStringLiteral("catalogs/NorthlineSF200.sql"))));
    if (!errors.isEmpty()) {
        *error = errors.first().error;
        return false;
    }
    JobReader reader;
    if (!reader.read(sample(QStringLiteral("jobs/1001.xml")), replaceCurrentJob())) {
        *error = reader.errorString();
        return false;
    }
    // The views go straight into unique_ptr, so they are deleted with this object.
    for (ElevationView *view : reader.takeWindows())
        m_views.emplace_back(view);
    return true;
}

Window *SampleJob::window(const QString &id) const
{
    for (const std::unique_ptr<ElevationView> &view : m_views) {
        if (view->window()->windowID() == id)
            return view->window();
    }
    return nullptr;
}

QStringList partsRows(Window *window)
{
    QSqlQuery(materialDatabase()).exec(QStringLiteral("delete from parts"));
    window->partsList();
    QSqlQuery q(materialDatabase());
    q.exec(QStringLiteral("select * from parts"));
    QStringList rows;
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields << q.value(i).toString();
        rows << fields.join(QLatin1Char('|'));
    }
    // The select names no order, so the rows are sorted to let two lists be compared whatever
    // order the database returns.
    std::sort(rows.begin(), rows.end());
    return rows;
}
