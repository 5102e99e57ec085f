#include "tests/support/Catalogue.h"

#include "core/Failures.h"
#include "scene/FrameItem.h"
#include "scene/Material.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace FramorTest {

bool loadFixtureCatalogue(const QString &name, QString *error)
{
    Material::close();
    QString openError;
    if (!Material::open(&openError)) {
        if (error)
            *error = openError;
        return false;
    }
    QFile file(QStringLiteral(FRAMOR_FIXTURES_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QList<Material::LineError> errors =
        Material::runScript(QString::fromUtf8(file.readAll()));
    if (!errors.isEmpty() && error) {
        QStringList lines;
        for (const Material::LineError &e : errors)
            lines << QStringLiteral("line %1: %2 (%3)").arg(e.line).arg(e.statement, e.error);
        *error = lines.join(QLatin1Char('\n'));
    }
    return errors.isEmpty();
}

bool execMaterial(const QString &sql, QString *error)
{
    QSqlQuery q(materialDatabase());
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

bool tableExists(const QString &name)
{
    QSqlQuery q(materialDatabase());
    q.prepare(QStringLiteral("select count(*) from sqlite_master where type = 'table' and "
                             "name = ?"));
    q.addBindValue(name);
    return q.exec() && q.next() && q.value(0).toInt() == 1;
}

QStringList calcParts(FrameItem *item)
{
    Failures failures;
    const QStringList lines = item->calcParts(failures);
    failures.showWarnings();
    return lines;
}

} // namespace FramorTest
