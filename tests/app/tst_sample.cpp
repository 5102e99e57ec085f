/*
 * Takes the sample data through the program's own code: a catalogue script fills the material
 * database, a job is read and calculated against it, its pieces are cut from stock bars, and the
 * inventory and cost sheet samples are checked. Qt Test runs the slots in the order they are
 * declared, and the first three build on each other: catalogue() fills the database and m_list,
 * jobOpensAndCalculates() needs both and fills m_tabs, and cutListOfTheJob() calculates from
 * m_tabs. inventory() and demoCostSheet() use none of these members. The calculating slots and the
 * cost sheet also record message boxes and expect none.
 */
#include "app/WindowSet.h"
#include "estimating/CostSheet.h"
#include "estimating/CutListOptimiser.h"
#include "infills/Door.h"
#include "infills/Glass.h"
#include "infills/Label.h"
#include "infills/LineItem.h"
#include "infills/VMItem.h"
#include "infills/Vent.h"
#include "members/GridLine.h"
#include "members/HGridLine.h"
#include "members/HMullion.h"
#include "members/VGridLine.h"
#include "members/VMullion.h"
#include "scene/ElevationView.h"
#include "scene/Estimate.h"
#include "scene/Material.h"
#include "scene/Window.h"
#include "service/CatalogueList.h"
#include "service/Job.h"
#include "service/JobReader.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SampleData.h"
#include "tests/support/TestMain.h"

#include <QCheckBox>
#include <QDir>
#include <QDomDocument>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>

#include <memory>

using FramorTest::MessageRecorder;
using FramorTest::readSample;

// The local job server's sample data, as scripts/demo serves it.
namespace {

// Matches by dynamic_cast, so asking for a base class also returns the objects of its subclasses.
// The list only borrows the items; they stay with the window.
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

// Gives the first column of the first row. A failed query or an empty result gives -1, so neither
// can pass for a count of 0. A null, such as sum() over no rows, comes back as 0.
int queryInt(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(materialDatabase());
    q.prepare(sql);
    // The values bind by position, so they must come in the order of the question marks.
    for (const QVariant &value : values)
        q.addBindValue(value);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

} // namespace

class SampleTest : public QObject
{
    Q_OBJECT

private:
    // Set by catalogue(); jobOpensAndCalculates() compares the job's supplier with its first
    // entry.
    CatalogueList m_list;
    // These three add up over all windows of the job and are compared after the last one. Without
    // them a window whose door was lost would pass, because the loops in checkDoorsAndVents()
    // would simply not run.
    int m_doors = 0;
    int m_vents = 0;
    int m_lines = 0;

    // The job's door stands under its head with its height measured, its vent fills its
    // opening, its label points at the door; each writes its own rows after partsList().
    void checkDoorsAndVents(Window *window)
    {
        for (Door *door : itemsOf<Door>(window)) {
            ++m_doors;
            const QString name = door->objectName();
            QVERIFY(door->hasDoorOpening());
            QVERIFY(!door->collisions());
            QCOMPARE(door->hinge(), 1);
            QCOMPARE(door->doorType(), QStringLiteral("Narrow Stile"));
            QVERIFY(door->width() > 0 && door->length() > 0);
            int heights = 0;
            for (VMItem *m : itemsOf<VMItem>(window)) {
                // The height dimension runs from the bottom of the item above the door to the
                // bottom of the item at its right. Exactly one must do so: 0 means the height is
                // not measured, 2 that it is measured twice.
                heights += m->firstItem() == door->topItem() &&
                                   m->firstLocation() == QLatin1String("Bottom") &&
                                   m->secondItem() == door->rightItem() &&
                                   m->secondLocation() == QLatin1String("Bottom")
                               ? 1
                               : 0;
            }
            QCOMPARE(heights, 1);
            // This relies on the caller having emptied the table and run partsList() for this
            // window. A failed query gives -1 and fails here as well.
            QVERIFY(queryInt(QStringLiteral("select count(*) from parts where section_name = ? "
                                            "and category = 'Door'"),
                             {name}) > 0);
            for (Label *label : itemsOf<Label>(window)) {
                QCOMPARE(label->text(), QStringLiteral("Entrance door"));
                // Counted inside the door and label loops, so m_lines is 1 only when one door, one
                // label and one line meet in the same window.
                for (LineItem *line : itemsOf<LineItem>(window)) {
                    ++m_lines;
                    QCOMPARE(line->startItem(), label);
                    QCOMPARE(line->endItem(), door);
                }
            }
        }
        for (Vent *vent : itemsOf<Vent>(window)) {
            ++m_vents;
            QVERIFY(!vent->collisions());
            QVERIFY(vent->topItem() && vent->bottomItem() && vent->leftItem() &&
                    vent->rightItem());
            QCOMPARE(vent->hinge(), 1);
            // Exactly one row of each category is wanted, so a duplicate fails just like a missing
            // part. The door check above accepts any number of rows over zero.
            for (const char *category : {"Vent", "Glass"}) {
                QVERIFY2(queryInt(QStringLiteral("select count(*) from parts where "
                                                 "section_name = ? and category = ?"),
                                  {vent->objectName(), QLatin1String(category)}) == 1,
                         category);
            }
        }
    }
    // Outlives the slot that fills it, because cutListOfTheJob() calculates from the same windows.
    std::unique_ptr<WindowSet> m_tabs;

private Q_SLOTS:
    void catalogue()
    {
        m_list = parseCatalogueList(readSample(QStringLiteral("catalogs/list.txt")));
        QVERIFY(m_list.versionLine.contains(QStringLiteral("Version 4.12")));
        QCOMPARE(m_list.catalogues.size(), 1);
        QVERIFY(Material::open());
        for (const CatalogueEntry &entry : std::as_const(m_list.catalogues)) {
            // The name in the list picks the script: an entry named X is read from catalogs/X.sql,
            // so the list and the files have to agree.
            const QByteArray sql = readSample(QStringLiteral("catalogs/%1.sql").arg(entry.name));
            QVERIFY2(!sql.isEmpty(), qPrintable(entry.name));
            // Tested on the raw bytes, so a semicolon inside a quoted text is refused too.
            QVERIFY(!sql.contains(';'));
            const QList<Material::LineError> errors = Material::runScript(decodeServerText(sql));
            QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).error));
        }
        // Counting rows only proves that the table exists, since an empty one still answers with
        // 0. The name is formatted into the text because SQL cannot bind a table name.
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
        // An accented word shows that the script's bytes were decoded properly on their way into
        // the database. The escapes keep the expected text independent of this source's encoding.
        QVERIFY(q.value(0).toString().contains(QStringLiteral("\u00e9tanch\u00e9it\u00e9")));
        // Every kind of part the catalogue's users count on.
        QVERIFY(q.exec(QStringLiteral("select group_concat(distinct catagory) from products")));
        QVERIFY(q.next());
        // The query gave one row with the categories joined by commas, and each is looked for in
        // that text. The column is spelled catagory in products but category in parts.
        for (const char *category : {"Aluminum", "Glass", "Seals", "Screws", "Hardware"})
            QVERIFY2(q.value(0).toString().contains(QLatin1String(category)), category);

        // The rows hang together, also those of item kinds no code of ours reads yet: one main
        // set per detail, every set named has members, every member is a product.
        const QString product =
            QStringLiteral("exists (select 1 from products p where p.partnum = %1.partnum "
                           "and p.supplier = %1.supplier)");
        // arg() replaces every %1 at once, so product.arg("s") fills both of its places and the
        // only marker left is the set's id. That id is supplier and set name joined by a bar:
        // supplier A and set B give 'A|B'. A set whose members are all missing from products
        // counts as empty too.
        const QString members =
            QStringLiteral("exists (select 1 from assemblyset s where s.refid = %1 and ") +
            product.arg(QStringLiteral("s")) + QLatin1Char(')');
        // Each select yields one line of text per broken row, and union all strings them together,
        // so an intact catalogue gives no rows at all. In the last select, not applies to the
        // whole comparison stocksize > 0.
        const QString problems =
            QStringLiteral("select 'two main sets: ' || partType || ' ' || detail "
                           "from assemblyconnections where joinPartType = 'Main Part' "
                           "group by series, partType, detail having count(*) > 1 ") +
            QStringLiteral("union all select 'empty set: ' || partType || ' ' || detail "
                           "from assemblyconnections a where not ") +
            members.arg(QStringLiteral("a.supplier || '|' || a.assemblySet")) +
            QStringLiteral(" union all select 'empty set: ' || ConnectionSet "
                           "from attributeconnections c where not ") +
            members.arg(QStringLiteral("c.supplier || '|' || c.ConnectionSet")) +
            QStringLiteral(" union all select 'no product: ' || partnum from assemblyset s "
                           "where not ") +
            product.arg(QStringLiteral("s")) +
            QStringLiteral(" union all select 'no product: ' || partnum from assembly a "
                           "where not ") +
            product.arg(QStringLiteral("a")) +
            // The material list counts what is sold by length in stock lengths.
            QStringLiteral(" union all select 'no stock length: ' || partnum from products "
                           "where catagory in ('Aluminum', 'Seals') and not stocksize > 0");
        QStringList found;
        QVERIFY2(q.exec(problems), qPrintable(q.lastError().text()));
        while (q.next())
            found << q.value(0).toString();
        // Comparing the joined text instead of a count makes a failure print the offending rows.
        QCOMPARE(found.join(QLatin1Char('\n')), QString());
    }

    // Each window goes through the same sequence: geometry and links as read, then an emptied
    // parts table, partsList(), and the checks on the rows it wrote. The totals over all windows
    // come last.
    void jobOpensAndCalculates()
    {
        const QByteArray bytes = readSample(QStringLiteral("jobs/1001.xml"));
        // The program reads a job into the current one; the panes take their labels from it.
        Job *job = replaceCurrentJob();
        m_tabs = std::make_unique<WindowSet>();
        JobReader reader;
        QVERIFY2(m_tabs->readJob(reader, bytes, job), qPrintable(reader.errorString()));
        QVERIFY(job->jobname.contains(QStringLiteral("Caf\u00e9")));
        QCOMPARE(job->supplier, m_list.catalogues.value(0).name);
        QCOMPARE(m_tabs->count(), 4);
        int gridLines = 0;
        int panes = 0;
        int labelled = 0;
        // Created after the job was read, so it is the calculations below that must not raise a
        // box.
        MessageRecorder boxes;
        QSqlQuery clear(materialDatabase());
        for (int i = 0; i < m_tabs->count(); ++i) {
            Window *window = m_tabs->view(i)->window();
            QCOMPARE(window->series(), QStringLiteral("SF-200"));
            QCOMPARE(window->supplier(), QStringLiteral("NORTHLINE"));
            const QList<Mullion *> members = itemsOf<Mullion>(window);
            QVERIFY(members.size() >= 3);
            for (Mullion *m : members) {
                // QCOMPARE compares doubles with a small relative tolerance, so rounding in the
                // width does no harm.
                QCOMPARE(m->width(), 44.45);
                // Only the jambs stand free; every other member runs between its two ends.
                if (m->componentType() != QLatin1String("Jamb"))
                    QVERIFY2(m->lowerEnd() && m->upperEnd(), qPrintable(m->objectName()));
            }
            for (GridLine *line : itemsOf<GridLine>(window)) {
                ++gridLines;
                // One linked member is enough; a line linked to nothing in its own window fails.
                bool linked = false;
                for (Mullion *m : members)
                    linked = linked || line->isLinked(m);
                QVERIFY(linked);
            }
            QList<Glass *> glass;
            for (Glass *pane : itemsOf<Glass>(window)) {
                // itemsOf() lets subclasses of Glass through. Comparing the meta object keeps the
                // plain panes only, and the total of 8 below counts just those.
                if (pane->metaObject() == &Glass::staticMetaObject)
                    glass << pane;
            }
            for (Glass *pane : glass) {
                const QString name = pane->objectName();
                ++panes;
                // The job opens with nothing drawn as overlapping: its dimension lines are
                // placed after the panes.
                QVERIFY2(!pane->collisions(), qPrintable(name));
                // Must come before the geometry checks, which dereference all four neighbours.
                QVERIFY2(pane->topItem() && pane->bottomItem() && pane->leftItem() &&
                             pane->rightItem(),
                         qPrintable(name));
                // Linked, the pane fills its opening as the members stand.
                QCOMPARE(pane->pos(),
                         QPointF(pane->leftItem()->right(), pane->topItem()->bottom()));
                // The opening lies between the facing edges. With the left member's right edge at
                // 44.45 and the right member's left edge at 1000, the pane must be 955.55 wide.
                QCOMPARE(pane->rect().size(),
                         QSizeF(pane->rightItem()->left() - pane->leftItem()->right(),
                                pane->bottomItem()->top() - pane->topItem()->bottom()));
                // The link has to hold both ways: the pane knows its neighbours, and each
                // neighbour lists the pane.
                for (FrameItem *n :
                     {pane->topItem(), pane->bottomItem(), pane->leftItem(), pane->rightItem()})
                    QVERIFY2(n->connectedItems().contains(pane), qPrintable(name));
                // A caption that differs from the detail marks a pane with a label of its own. The
                // whole job is expected to have one.
                if (pane->caption() != pane->detail()) {
                    ++labelled;
                    QCOMPARE(pane->caption(), QStringLiteral("Spandrel"));
                }
            }
            // Emptied for each window so that rows of an earlier one cannot satisfy the queries
            // below. It has to happen before partsList(), which writes the new rows.
            clear.exec(QStringLiteral("delete from parts"));
            QVERIFY(!window->partsList().isEmpty());
            // A check that fails in the helper returns from the helper only; this slot carries on,
            // though the test is already marked as failed.
            checkDoorsAndVents(window);
            for (Glass *pane : glass) {
                const QVariantList section{pane->objectName()};
                // Each pane's one main set gives one sized glass; a label names it.
                QSqlQuery sized(materialDatabase());
                sized.prepare(QStringLiteral("select partnum from parts where section_name = ? "
                                             "and category = 'Glass' and width > 0"));
                sized.addBindValue(pane->objectName());
                QVERIFY(sized.exec());
                QStringList names;
                while (sized.next())
                    names << sized.value(0).toString();
                QCOMPARE(names.size(), 1);
                // For the labelled pane the part has to begin with "Spandrel:".
                if (pane->caption() != pane->detail())
                    QVERIFY2(names.first().startsWith(pane->caption() + ':'),
                             qPrintable(names.first()));
                // Over a sill the glass sits on the sill's connection set's setting blocks.
                const bool onSill = pane->bottomItem()->componentType() == QLatin1String("Sill");
                const int blocks = queryInt(QStringLiteral("select count(*) from parts where "
                                                           "section_name = ? and partnum = "
                                                           "'NL-2010' and count > 0"),
                                            section);
                // Comparing the two truths tests both directions: a pane over a sill must have
                // blocks, and a pane over anything else must have none.
                QVERIFY2((blocks > 0) == onSill, qPrintable(pane->objectName()));
            }
            // "Show Parts" runs the same lookups per connection, and leaves `parts` alone.
            const int rows = queryInt(QStringLiteral("select count(*) from parts"));
            for (Glass *pane : glass)
                pane->showParts();
            QCOMPARE(queryInt(QStringLiteral("select count(*) from parts")), rows);
        }
        // The loops above pass when they find nothing, so these totals prove that they ran on the
        // expected items.
        QCOMPARE(gridLines, 2);
        QCOMPARE(panes, 8);
        QCOMPARE(m_doors, 1);
        QCOMPARE(m_vents, 1);
        QCOMPARE(m_lines, 1);
        QCOMPARE(labelled, 1);
        QCOMPARE(boxes.summary(), QStringList());
    }

    // Counts the pieces that ought to be cut, lets the optimiser place them, and requires as many
    // cuts on the bars as there were pieces.
    void cutListOfTheJob()
    {
        // Fails here, instead of on a null pointer further down, when the job was never opened.
        QVERIFY(m_tabs);
        MessageRecorder boxes;
        QSqlQuery q(materialDatabase());
        QVERIFY(q.exec(QStringLiteral("delete from parts")));
        // The table is not emptied between windows this time, so the rows of the whole job add up.
        for (int i = 0; i < m_tabs->count(); ++i)
            m_tabs->view(i)->window()->partsList();
        // One condition serves both tables, parts before the run and TempParts after it. A null
        // width counts as 0, so only pieces without a width and longer than 1 are taken.
        const QString pieces = QStringLiteral(
            "from %1 t join products p on p.partnum = t.partnum and p.supplier = t.supplier "
            "where p.cutlist = 1 and ifnull(t.width, 0) = 0 and t.length > 1");
        // A row can stand for several pieces, hence the sum: rows with counts 2 and 3 make 5
        // wanted cuts.
        const int wanted =
            queryInt(QStringLiteral("select sum(t.count) ") + pieces.arg(QStringLiteral("parts")));
        QVERIFY(wanted > 0);

        CutListOptimiser optimiser;
        optimiser.setMethod(CutListOptimiser::Method::BiggestFirst);
        QVERIFY(optimiser.resetTempParts());
        const QList<StockBar> bars = optimiser.optimizePart(QString(), 0);
        QVERIFY(!optimiser.aborted());
        int cut = 0;
        for (const StockBar &bar : bars)
            cut += bar.cuts.size();
        QCOMPARE(cut, wanted);
        // With the totals equal, no eligible piece may still be waiting in TempParts either.
        QCOMPARE(
            queryInt(QStringLiteral("select count(*) ") + pieces.arg(QStringLiteral("TempParts"))),
            0);
        QCOMPARE(boxes.summary(), QStringList());
    }

    void inventory()
    {
        const QByteArray bytes = readSample(QStringLiteral("inventory.xml"));
        QDomDocument document;
        QVERIFY(document.setContent(bytes));
        // The records are the children of the root's first child node, which is no blank.
        const QDomNode first = document.documentElement().firstChild();
        QVERIFY(first.isElement());
        // QDomDocument drops text nodes that hold only white space, so the parsed tree cannot show
        // a line break after the root tag. The raw bytes are searched for that reason.
        QVERIFY(!bytes.contains("<inventory>\n"));
        int records = 0;
        for (QDomElement e = first.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            // Only the presence of the attributes is required; an empty value passes.
            for (const char *name : {"supplier", "partnum", "count", "color", "length"})
                QVERIFY2(e.hasAttribute(QLatin1String(name)), name);
            ++records;
        }
        QVERIFY(records >= 3);
    }

    // What scripts/demo gives the cost sheet: the tax settings and the Estimate store's
    // template.
    void demoCostSheet()
    {
        QSettings seeded(FramorTest::sampleFile(QStringLiteral("costs/user.conf")),
                         QSettings::IniFormat);
        QSettings settings(QStringLiteral("framor"), QStringLiteral("user"));
        const QStringList keys = seeded.allKeys();
        // QSettings reports no error for a missing file and just has no keys, so the count also
        // proves that the sample was read.
        QCOMPARE(keys.size(), 4);
        for (const QString &key : keys)
            settings.setValue(key, seeded.value(key));
        settings.sync();

        // Removed with its contents at the end of the slot, by which time Estimate::close() has
        // been called.
        QTemporaryDir dir;
        QString error;
        QVERIFY2(Estimate::open(dir.filePath(QStringLiteral("Estimate")), &error),
                 qPrintable(error));
        const QString script =
            QString::fromUtf8(readSample(QStringLiteral("costs/costtemplate.sql")));
        // The split is purely textual, so the template must not have a semicolon inside a quoted
        // text. SkipEmptyParts drops only parts of zero length; the line break after the last
        // statement is caught by the trimmed test.
        for (const QString &statement : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (statement.trimmed().isEmpty())
                continue;
            QSqlQuery q(QSqlDatabase::database(QStringLiteral("Estimate")));
            QVERIFY2(q.exec(statement), qPrintable(statement));
        }

        MessageRecorder boxes;
        {
            // Lives in its own block so that it is destroyed before the boxes are compared and
            // before the store is closed.
            CostSheet sheet;
            sheet.setJobID(QStringLiteral("1001"));
            const auto *tabs = sheet.findChild<QTabWidget *>(QStringLiteral("categoryList"));
            QVERIFY(tabs);
            QVERIFY(tabs->count() > 2);
            QStringList names;
            for (QCheckBox *box : sheet.findChildren<QCheckBox *>())
                names << box->text();
            // Both taxes are named, so every item has its two exemption boxes.
            QVERIFY(names.size() >= 2 * (tabs->count() - 1));
            // Together with the next check this leaves no room for other boxes: of 10 in all, 5
            // must be for one tax and 5 for the other.
            QCOMPARE(names.count(QStringLiteral("GST Exempt")) * 2, names.size());
            QCOMPARE(names.count(QStringLiteral("PST Exempt")) * 2, names.size());
            const std::unique_ptr<QTextDocument> document = sheet.pricingDocument();
            QVERIFY(document->toPlainText().contains(QStringLiteral("GST")));
            QVERIFY(document->toPlainText().contains(QStringLiteral("PST")));
        }
        QCOMPARE(boxes.summary(), QStringList());
        Estimate::close();
        // Empties the whole settings store, not just the four keys copied into it.
        settings.clear();
    }

    void cleanupTestCase()
    {
        // The windows go first, while the job they were read with still exists.
        m_tabs.reset();
        clearCurrentJob();
    }
};

FRAMOR_TEST_MAIN(SampleTest)
#include "tst_sample.moc"
