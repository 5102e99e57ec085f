#include "app/CatalogueList.h"
#include "app/Job.h"
#include "app/JobReader.h"
#include "members/GridLine.h"
#include "members/HGridLine.h"
#include "members/HMullion.h"
#include "members/VGridLine.h"
#include "members/VMullion.h"
#include "scene/ElevationView.h"
#include "scene/Material.h"
#include "scene/Window.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QDomDocument>
#include <QSqlQuery>
#include <QTabWidget>

// The local job server's sample data, as scripts/demo serves it.
namespace {

QString sampleFile(const QString &name)
{
    return QDir(QStringLiteral(FRAMOR_TEST_SOURCE_DIR "/../server/sample")).filePath(name);
}

QByteArray readSample(const QString &name)
{
    QFile file(sampleFile(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

template<typename T>
QList<T *> itemsOf(Window *window)
{
    QList<T *> found;
    for (QGraphicsItem *item : window->items()) {
        if (auto *t = dynamic_cast<T *>(item))
            found << t;
    }
    return found;
}

} // namespace

class SampleTest : public QObject
{
    Q_OBJECT

private:
    CatalogueList m_list;

private Q_SLOTS:
    void catalogue()
    {
        m_list = parseCatalogueList(readSample(QStringLiteral("catalogs/list.txt")));
        QVERIFY(m_list.versionLine.contains(QStringLiteral("Version 4.12")));
        QCOMPARE(m_list.catalogues.size(), 1);
        QVERIFY(Material::open());
        for (const CatalogueEntry &entry : std::as_const(m_list.catalogues)) {
            const QByteArray sql = readSample(QStringLiteral("catalogs/%1.sql").arg(entry.name));
            QVERIFY2(!sql.isEmpty(), qPrintable(entry.name));
            QVERIFY(!sql.contains(';'));
            const QList<Material::LineError> errors = Material::runScript(decodeServerText(sql));
            QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).error));
        }
        for (const char *table : {"products", "assembly", "assemblyset", "assemblyconnections",
                                  "sizing", "nameextensions", "exceptions", "partAttributes",
                                  "detailAttributes", "attributerules", "attributeconnections",
                                  "DoorTypes", "brushes", "parts", "TempParts", "oversize"}) {
            QSqlQuery q(materialDatabase());
            QVERIFY2(q.exec(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))),
                     table);
        }
        QSqlQuery q(materialDatabase());
        QVERIFY(q.exec(QStringLiteral("select description from products where partnum = "
                                      "'NL-3002'")));
        QVERIFY(q.next());
        QVERIFY(q.value(0).toString().contains(QStringLiteral("\u00e9tanch\u00e9it\u00e9")));
        // Every kind of part the catalogue's users count on.
        QVERIFY(q.exec(QStringLiteral("select group_concat(distinct catagory) from products")));
        QVERIFY(q.next());
        for (const char *category : {"Aluminum", "Glass", "Seals", "Screws", "Hardware"})
            QVERIFY2(q.value(0).toString().contains(QLatin1String(category)), category);
    }

    void jobOpensAndCalculates()
    {
        const QByteArray bytes = readSample(QStringLiteral("jobs/1001.xml"));
        Job job;
        QTabWidget tabs;
        JobReader reader;
        QVERIFY2(reader.read(bytes, &job, &tabs), qPrintable(reader.errorString()));
        QVERIFY(job.jobname.contains(QStringLiteral("Caf\u00e9")));
        QCOMPARE(job.supplier, m_list.catalogues.value(0).name);
        QCOMPARE(tabs.count(), 3);
        int gridLines = 0;
        for (int i = 0; i < tabs.count(); ++i) {
            Window *window = qobject_cast<ElevationView *>(tabs.widget(i))->window();
            QCOMPARE(window->series(), QStringLiteral("SF-200"));
            QCOMPARE(window->supplier(), QStringLiteral("NORTHLINE"));
            const QList<Mullion *> members = itemsOf<Mullion>(window);
            QVERIFY(members.size() >= 4);
            for (Mullion *m : members) {
                QCOMPARE(m->width(), 44.45);
                // Only the jambs stand free; every other member runs between its two ends.
                if (m->componentType() != QLatin1String("Jamb"))
                    QVERIFY2(m->lowerEnd() && m->upperEnd(), qPrintable(m->objectName()));
            }
            for (GridLine *line : itemsOf<GridLine>(window)) {
                ++gridLines;
                bool linked = false;
                for (Mullion *m : members)
                    linked = linked || line->isLinked(m);
                QVERIFY(linked);
            }
            // Any box would fail the test.
            QVERIFY(!window->partsList().isEmpty());
        }
        QCOMPARE(gridLines, 2);
    }

    void inventory()
    {
        const QByteArray bytes = readSample(QStringLiteral("inventory.xml"));
        QDomDocument document;
        QVERIFY(document.setContent(bytes));
        // The records are the children of the root's first child node, which is no blank.
        const QDomNode first = document.documentElement().firstChild();
        QVERIFY(first.isElement());
        QVERIFY(!bytes.contains("<inventory>\n"));
        int records = 0;
        for (QDomElement e = first.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            for (const char *name : {"supplier", "partnum", "count", "color", "length"})
                QVERIFY2(e.hasAttribute(QLatin1String(name)), name);
            ++records;
        }
        QVERIFY(records >= 3);
    }
};

FRAMOR_TEST_MAIN(SampleTest)
#include "tst_sample.moc"
