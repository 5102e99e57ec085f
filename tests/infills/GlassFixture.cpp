/*
 * Builds a window with jambs, head, sill and, if asked, a pane, and reads the parts table back as
 * text. The two row readers share one query and differ only in the order of the result.
 */
#include "tests/infills/GlassFixture.h"

#include "tests/support/MemberFixture.h"

#include "core/NumberFormat.h"
#include "scene/Material.h"

#include <QCoreApplication>
#include <QSqlQuery>

GlassFixture::GlassFixture(bool metric, int frames, bool withPane)
{
    window.setSeriesName(QStringLiteral("G100"));
    window.setMetric(metric);
    window.setCount(frames);
    window.setJobID(7);
    window.setWindowID(QStringLiteral("W1"));
    jambL = makeVMullion(&window, "Jamb", "J-400", QPointF(0, 0), 1100);
    jambL->setNAME(QStringLiteral("JambL"));
    jambR = makeVMullion(&window, "Jamb", "J-400", QPointF(650, 0), 1100);
    jambR->setNAME(QStringLiteral("JambR"));
    head = makeHMullion(&window, "Head", "H-200", QPointF(100, 0));
    head->setNAME(QStringLiteral("Head"));
    head->connect();
    sill = makeHMullion(&window, "Sill", "S-300", QPointF(100, 1050));
    sill->setNAME(QStringLiteral("Sill"));
    sill->connect();
    if (withPane) {
        // The pane comes last because it needs the opening that the four members enclose.
        pane = dropPane();
        if (pane)
            pane->setNAME(QStringLiteral("P"));
    }
}

Glass *GlassFixture::dropPane(const QString &detail)
{
    // The centre of the opening: (50 + 650) / 2 = 350 and (50 + 1050) / 2 = 550.
    return Glass::createInOpening(&window, QStringLiteral("Glass"), detail, QPointF(350, 550));
}

namespace {

QString columnText(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Text that looks like a number stays as written; only real numbers are shortened.
    if (ok && value.typeId() != QMetaType::QString)
        return formatShortest(number);
    return value.toString();
}

QStringList rows(const QString &order)
{
    QStringList result;
    QSqlQuery q(materialDatabase());
    q.exec(QStringLiteral("select section_name, partnum, jobID, windowID, length, count, width, "
                          "supplier, category, description, extension from parts ") +
           order);
    while (q.next()) {
        QStringList columns;
        for (int i = 0; i < 11; ++i)
            columns << columnText(q.value(i));
        result << columns.join(QLatin1Char('|'));
    }
    return result;
}

} // namespace

QStringList allPartRows()
{
    QStringList result = rows(QString());
    // Sorting removes the insertion order but keeps duplicates, so a row written twice still
    // shows.
    result.sort();
    return result;
}

QStringList partRowsByRowid()
{
    return rows(QStringLiteral("order by rowid"));
}

void clearParts()
{
    QSqlQuery(materialDatabase()).exec(QStringLiteral("delete from parts"));
}

void settle()
{
    // Deferred deletions wait for an event loop, which a plain test function does not run. The
    // null receiver means all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
