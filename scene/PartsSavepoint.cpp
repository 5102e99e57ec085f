/*
 * Brackets work on the Material tables with a savepoint. ROLLBACK TO undoes the writes but leaves
 * the savepoint open, so RELEASE must follow.
 */
#include "scene/PartsSavepoint.h"

#include "scene/Material.h"

#include <QSqlQuery>

PartsSavepoint::PartsSavepoint()
{
    m_open = QSqlQuery(materialDatabase()).exec(QStringLiteral("SAVEPOINT show_parts"));
}

PartsSavepoint::~PartsSavepoint()
{
    if (!m_open)
        return;
    QSqlQuery query(materialDatabase());
    query.exec(QStringLiteral("ROLLBACK TO show_parts"));
    query.exec(QStringLiteral("RELEASE show_parts"));
}
