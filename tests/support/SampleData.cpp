/*
 * Finds and reads the sample files and loads the listed catalogues into the Material database, one
 * script after another in list order.
 */
#include "tests/support/SampleData.h"

#include "scene/Material.h"
#include "service/CatalogueList.h"

#include <QDir>
#include <QFile>

namespace FramorTest {

QString sampleFile(const QString &name)
{
    return QDir(QStringLiteral(FRAMOR_TEST_SOURCE_DIR "/../server/sample")).filePath(name);
}

QByteArray readSample(const QString &name)
{
    QFile file(sampleFile(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool loadSampleCatalogues(QString *error)
{
    // Stores the reason if the caller wants it and returns false, so each failure below leaves in
    // one statement.
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Closing first means that nothing is loaded on top of a database still open from an earlier
    // test.
    Material::close();
    QString openError;
    if (!Material::open(&openError))
        return fail(openError);
    const CatalogueList list = parseCatalogueList(readSample(QStringLiteral("catalogs/list.txt")));
    if (list.catalogues.isEmpty())
        return fail(QStringLiteral("no catalogue in catalogs/list.txt"));
    for (const CatalogueEntry &entry : list.catalogues) {
        const QByteArray sql = readSample(QStringLiteral("catalogs/%1.sql").arg(entry.name));
        // An unreadable file and an empty one both arrive as no bytes and fail here.
        if (sql.isEmpty())
            return fail(QStringLiteral("no catalogue file for %1").arg(entry.name));
        const QList<Material::LineError> errors = Material::runScript(decodeServerText(sql));
        // Loading stops at the first catalogue with errors, and only its first error is reported.
        if (!errors.isEmpty())
            return fail(QStringLiteral("%1 line %2: %3")
                            .arg(entry.name)
                            .arg(errors.first().line)
                            .arg(errors.first().error));
    }
    return true;
}

} // namespace FramorTest
