/*
 * Computes the part rows of one member from the catalogue and writes them to the parts table.
 * calcParts() first looks up the connection set of each end and keeps it in the member, because
 * the length calculation and the end parts read it afterwards; then come the main part, the
 * preparation rows and the parts of each end. Lengths go through insertCutLengthRows(), which
 * works piece by piece on the member as cut by its grid lines. showParts() repeats the main and
 * end steps for display, using the parts table as a hand-over to the viewer between steps.
 */
#include "members/Mullion.h"

#include "core/Failures.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "core/NumberFormat.h"
#include "core/PreparedQuery.h"
#include "members/GridLine.h"
#include "scene/ItemFactory.h"
#include "scene/Material.h"
#include "scene/PartsSavepoint.h"
#include "scene/PartsTable.h"
#include "scene/PartsView.h"
#include "scene/StatementRun.h"
#include "scene/Window.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

// The member's part calculation: its main part, each end, joints and anchors.

namespace {

// Gives the code that starts the extension of a length row. A component type not listed here
// yields an empty string, so its extension has no code in front.
QString typeCode(const QString &componentType)
{
    if (componentType == QLatin1String("VMullion"))
        return QStringLiteral("VM");
    if (componentType == QLatin1String("Jamb"))
        return QStringLiteral("J");
    if (componentType == QLatin1String("Head"))
        return QStringLiteral("HH");
    if (componentType == QLatin1String("Sill"))
        return QStringLiteral("HS");
    if (componentType == QLatin1String("HMullion"))
        return QStringLiteral("HM");
    return QString();
}

// A length as it enters the catalogue statements: six significant digits, read back.
double sixDigits(double value)
{
    return formatGeneral(value).toDouble();
}

} // namespace

// --- part calculation ------------------------------------------------------------------------

QStringList Mullion::calcParts(Failures &failures)
{
    Window *w = window();
    if (!w)
        return QStringList();
    const QString upper = upperDirection();
    const QString lower = lowerDirection();
    const QString mainSet = ItemFactory::mainAssemblySet(this);
    // Both sets must be known before the first insert, since the main part's lengths already
    // include allowances from them. A missing end leaves its stored set as it was, which is why
    // the readers here test the end pointer before they use the set.
    if (m_upperEnd) {
        int reference = 0;
        m_upperConnectionSet = connectionSet(m_upperEnd, upper, &reference);
    }
    if (m_lowerEnd) {
        int reference = 0;
        m_lowerConnectionSet = connectionSet(m_lowerEnd, lower, &reference);
    }
    const QString any = QStringLiteral("Any Direction");
    // Passing the member itself as the other item marks these rows as the main part;
    // insertCutLengthRows() adds the name extensions of the ends on that condition.
    insertSetCountParts(any, this, mainSet, failures);
    ItemFactory::insertSetCountPerFootParts(this, any, mainSet, failures);
    insertSetLengthParts(any, this, mainSet, failures);
    insertJointPrep();
    insertAnchorPrep();
    insertEndParts(upper, m_upperEnd, m_upperConnectionSet, failures);
    insertEndParts(lower, m_lowerEnd, m_lowerConnectionSet, failures);
    return QStringList();
}

// Inserts the parts of the joint at one end, or nothing where the end is missing. The two sources
// exclude each other: a joint with a connection set takes its parts from that set, one without
// takes them from the catalogue rows that match the two components and their details.
void Mullion::insertEndParts(const QString &direction, FrameItem *end, const QString &set,
                             Failures &failures)
{
    if (!end)
        return;
    if (set.isEmpty()) {
        ItemFactory::insertAbsoluteParts(this, direction, end, failures);
        insertLengthParts(direction, end, failures);
        insertCountParts(direction, end, failures);
        ItemFactory::insertCountPerFootParts(this, direction, end, failures);
    } else {
        ItemFactory::insertSetCountPerFootParts(this, direction, set, failures);
        insertSetCountParts(direction, end, set, failures);
        insertSetLengthParts(direction, end, set, failures);
    }
}

// Inserts the cut parts of a joint that has no connection set. Rows for the same part are merged
// and their offsets summed, so offsets of 5 and -3 lengthen one part by 2 instead of giving two
// parts. Rows with an empty joining detail count along with the exact matches.
void Mullion::insertLengthParts(const QString &direction, FrameItem *other, Failures &failures)
{
    Window *w = window();
    if (!w || !other)
        return;
    // Only this end's joint: the other end's detail would bring that joint's parts here.
    static const QString select = QStringLiteral(
        "select p.partnum, sum(a.offset), a.supplier, p.catagory, p.description "
        "from assembly a join products p on a.supplier = p.supplier and a.partnum = p.partnum "
        "where a.series_name = ? and a.component = ? and p.invisible = '0' "
        "and a.joining_component = ? and (a.joining_detail = ? or a.joining_detail = '') "
        "and (a.direction = ? or a.direction = 'Any Direction') and a.type = 'Length' "
        "and a.detail = ? group by p.partnum");
    // The order follows the placeholders in the select: series, component, joining component,
    // joining detail, direction, detail.
    const QList<QVariant> bindings{w->series(),     componentType(), other->componentType(),
                                   other->detail(), direction,       m_detail};
    insertCutLengthRows(select, bindings, other, true, failures);
}

// The direction is ignored, as the set alone decides which parts apply. The key is the supplier
// and the set name joined by a bar, the same form that mainPartLength() is given.
void Mullion::insertSetLengthParts(const QString &, FrameItem *other, const QString &assemblySet,
                                   Failures &failures)
{
    Window *w = window();
    if (!w || !other || assemblySet.isEmpty())
        return;
    const QList<QVariant> bindings{w->supplier() + QLatin1Char('|') + assemblySet};
    insertCutLengthRows(setProductSelect(QStringLiteral("Offset from DLO")), bindings, other,
                        false, failures);
}

// Runs the select once for each cut piece and inserts a row for each part it returns, at the
// piece's rounded length plus offset and allowances. The select must give the part number in
// column 0 and the offset in column 1. The window is used without a test here, so a caller has to
// make sure there is one, as both present callers do.
void Mullion::insertCutLengthRows(const QString &select, const QList<QVariant> &bindings,
                                  FrameItem *other, bool logLengths, Failures &failures)
{
    Window *w = window();
    // Rebuilds the pieces from where the member and its grid lines stand now. A member from 0 to
    // 3000 with a cut line from 1000 to 1010 gives 0 to 1000 and 1010 to 3000; piece 0 is at the
    // lower end and the last piece at the upper end.
    findCutSizes();
    const bool mainPart = other == this;
    const QString code = typeCode(componentType());
    const bool vertical =
        componentType() == QLatin1String("VMullion") || componentType() == QLatin1String("Jamb");
    // The letters name the ends that are held, lower end first: TB for a vertical member held at
    // both, R for a horizontal one held at its upper end alone.
    QString letters;
    if (m_lowerEnd)
        letters += vertical ? QStringLiteral("T") : QStringLiteral("L");
    if (m_upperEnd)
        letters += vertical ? QStringLiteral("B") : QStringLiteral("R");
    const QList<FrameItem *> connected = connectedItems();

    for (int i = 0; i < m_cutPieces.size(); ++i) {
        QString ends;
        // An outer piece carries the extension of the end it touches and inner pieces carry none.
        // An uncut member is first and last piece at once, so it gets both, the upper end's first.
        if (mainPart) {
            if (i == m_cutPieces.size() - 1 && m_upperEnd)
                ends += nameExtension(m_upperEnd);
            if (i == 0 && m_lowerEnd)
                ends += nameExtension(m_lowerEnd);
        }
        const double raw = m_cutPieces.at(i).second - m_cutPieces.at(i).first;
        // Metric windows round to the whole millimetre, halves up; the others round to the nearest
        // 1/32 inch and convert back to millimetres. For 1000 mm that is 1259.84 thirty-seconds,
        // rounded to 1260, or 39.375 inches, which gives 1000.125 mm.
        const double rounded = w->isMetric() ? std::floor(raw + 0.5)
                                             : std::floor(raw / 25.4 * 32 + 0.5) * 0.03125 * 25.4;
        if (logLengths)
            qCDebug(lcParts) << "TMP_LENGTH BEFORE: " << raw << "TMP_LENGTH AFTER: " << rounded;
        const QString extension = code + letters + QLatin1Char(' ') + ends;

        PreparedQuery q(materialDatabase());
        // The member's cut lengths would be missing without a word: told once, as a failed
        // insert is, and the step ends (the other pieces would meet the same).
        if (!runBound(q, select, bindings)) {
            reportSelectFailure(q, select, failures);
            return;
        }
        const double length = sixDigits(rounded);
        while (q.next()) {
            const QString partnum = q.value(0).toString();
            const double selected = q.value(1).toDouble() + length;
            // What the connected items add or take away applies to every piece, and is looked up
            // for the part at hand because it can differ from part to part.
            double allowance = 0;
            for (FrameItem *item : connected)
                allowance += connectedLengthOffset(item, partnum);
            // The lengths from the two connection sets go on piece 0 alone, so a member cut into
            // several pieces takes each of them once.
            if (i == 0) {
                if (m_lowerEnd && !m_lowerConnectionSet.isEmpty())
                    allowance += mainPartLength(
                        w->supplier() + QLatin1Char('|') + m_lowerConnectionSet, partnum);
                if (m_upperEnd && !m_upperConnectionSet.isEmpty())
                    allowance += mainPartLength(
                        w->supplier() + QLatin1Char('|') + m_upperConnectionSet, partnum);
            }
            // Tested after the allowances, since they can move a part over the limit either way. A
            // piece of 300 with a total offset of -299.5 leaves 0.5 and gets no row.
            if (selected + allowance < 1)
                continue;
            PartRow row = PartRow::fromResult(this, q);
            row.length = selected + allowance;
            row.count = 1;
            row.extension = extension;
            // A row that cannot be written ends the whole step, including the pieces still to
            // come.
            if (!insertPartRowOrWarn(row, w->count(), QStringLiteral("Database Error:"), failures))
                return;
        }
    }
}

// Finds the name extension for the joint with the given end. The joining component and detail must
// match exactly in both attempts; what is relaxed in the second is the member's own side, from its
// detail and component to "Any". A value of X gives "L-X" at the lower end and "R-X" otherwise,
// for vertical members too. Without a row, or when the select fails, the result is empty and has
// no prefix.
QString Mullion::nameExtension(FrameItem *other) const
{
    Window *w = window();
    if (!w || !other)
        return QString();
    const QString prefix = other == m_lowerEnd ? QStringLiteral("L-") : QStringLiteral("R-");
    const auto lookup = [&](const QString &detail, const QString &component, QString *value) {
        PreparedQuery q(materialDatabase());
        q.prepare(QStringLiteral(
            "select name_extenstion from nameextensions where series_name = ? "
            "and joining_component = ? and joining_detail = ? and detail = ? and component = ? "
            "limit 1"));
        q.addBindValue(sqlText(w->series()));
        q.addBindValue(sqlText(other->componentType()));
        q.addBindValue(sqlText(other->detail()));
        q.addBindValue(sqlText(detail));
        q.addBindValue(sqlText(component));
        if (!q.exec() || !q.next())
            return false;
        *value = q.value(0).toString();
        return true;
    };
    QString value;
    if (lookup(m_detail, componentType(), &value) ||
        lookup(QStringLiteral("Any"), QStringLiteral("Any"), &value))
        return prefix + value;
    return QString();
}

// Sums what an assembly set adds to the length of a part. With no matching entry the sum comes
// back as a null value, which reads as 0, so a part the set does not mention keeps its length; a
// failed select gives 0 as well.
double Mullion::mainPartLength(const QString &refid, const QString &partnum) const
{
    PreparedQuery q(materialDatabase());
    q.prepare(QStringLiteral("select sum(value) from assemblyset where refid = ? and partnum = ? "
                             "and calctype = 'MainPart/Length'"));
    q.addBindValue(sqlText(refid));
    q.addBindValue(sqlText(partnum));
    if (!q.exec() || !q.next())
        return 0;
    return q.value(0).toDouble();
}

// Returns the signed change that one connected item makes to the length of a part of this member.
// The roles are turned round compared with the other selects: the item is the component, this
// member is the joining component, and the direction is the one from the item to the member.
double Mullion::connectedLengthOffset(FrameItem *item, const QString &partnum) const
{
    Window *w = window();
    if (!w || !item)
        return 0;
    const QString direction = item->directionTo(this);
    const auto lookup = [&](bool withJoiningDetail, double *offset) {
        QString sql = QStringLiteral(
            "select offset from assembly where supplier = ? and series_name = ? "
            "and component = ? and detail = ? and joining_component = ? and partnum = ? "
            "and type = 'Connected/Length' and direction = ?");
        if (withJoiningDetail)
            sql += QStringLiteral(" and joining_detail = ?");
        sql += QStringLiteral(" limit 1");
        qCDebug(lcParts) << sql;
        PreparedQuery q(materialDatabase());
        q.prepare(sql);
        q.addBindValue(sqlText(w->supplier()));
        q.addBindValue(sqlText(w->series()));
        q.addBindValue(sqlText(item->componentType()));
        q.addBindValue(sqlText(item->detail()));
        q.addBindValue(sqlText(componentType()));
        q.addBindValue(sqlText(partnum));
        q.addBindValue(sqlText(direction));
        // The optional condition is appended last in the statement, so its value must also be
        // bound last.
        if (withJoiningDetail)
            q.addBindValue(sqlText(m_detail));
        if (!q.exec() || !q.next())
            return false;
        *offset = q.value(0).toDouble();
        return true;
    };
    double offset = 0;
    // A row for this member's detail takes precedence. The second attempt drops the condition on
    // the joining detail altogether and accepts a row with whatever detail it has. When both find
    // nothing the item changes nothing, even if it is an infill.
    if (!lookup(true, &offset) && !lookup(false, &offset))
        return 0;
    // An infill also takes its own size off the part: its width when it lies above or below the
    // member, its length otherwise. With an offset of 20 and a width of 600 the change is -580,
    // which brings a piece of 1500 down to 920.
    if (item->isInfill()) {
        const bool across = direction == QLatin1String("Up") || direction == QLatin1String("Down");
        return offset - (across ? item->width() : item->length());
    }
    return offset;
}

// Inserts the counted parts of a joint that has no connection set. Rows for the other item's
// detail are tried first, and those with an empty joining detail are read only if there are none.
// This differs from insertLengthParts(), which takes both kinds together.
void Mullion::insertCountParts(const QString &direction, FrameItem *other, Failures &failures)
{
    Window *w = window();
    if (!w || !other)
        return;
    static const QString sql = QStringLiteral(
        "select p.partnum, a.count, a.supplier, p.catagory, p.description "
        "from assembly a join products p on a.partnum = p.partnum and a.supplier = p.supplier "
        "where p.invisible = '0' and a.series_name = ? and a.component = ? "
        "and a.joining_component = ? and (a.direction = ? or a.direction = 'Any Direction') "
        "and a.type = 'Count' and a.detail = ? and a.joining_detail = ?");
    PreparedQuery q(materialDatabase());
    const auto run = [&](const QString &joiningDetail) {
        q.prepare(sql);
        q.addBindValue(sqlText(w->series()));
        q.addBindValue(sqlText(componentType()));
        q.addBindValue(sqlText(other->componentType()));
        q.addBindValue(sqlText(direction));
        q.addBindValue(sqlText(m_detail));
        q.addBindValue(sqlText(joiningDetail));
        if (q.exec())
            return true;
        reportSelectFailure(q, sql, failures);
        return false;
    };
    // A select that failed has already been reported inside run(), so there is nothing left to do
    // but stop; the fallback is for a select that worked and found no rows.
    if (!run(other->detail()))
        return;
    if (!q.next()) {
        if (!run(QString()) || !q.next())
            return;
    }
    // The query already stands on its first row after the test above; a plain while loop on next()
    // would skip that row.
    do {
        PartRow row = PartRow::fromResult(this, q);
        // A whole number: what the catalogue holds, truncated (toInt would round 2.5 up).
        row.count = std::trunc(q.value(1).toDouble());
        if (!insertPartRowOrWarn(row, w->count(), QStringLiteral("Database Error:"), failures))
            return;
    } while (q.next());
}

namespace {

// A preparation row: counted, not cut; a failure goes to the debug output only.
void insertPrepRow(const Mullion *member, const QString &partnum, int count,
                   const QString &category, const QString &description)
{
    PartRow row = PartRow::forItem(member);
    row.partnum = partnum;
    row.count = count;
    row.extension = QString(QLatin1String(""));
    row.supplier = QString(QLatin1String(""));
    row.category = category;
    row.description = description;
    QString statement;
    QString error;
    // The callers have multiplied the count by the number of windows already, so 1 is passed where
    // the other inserts pass w->count(); passing it here too would multiply twice.
    if (!insertPartRow(row, 1, &statement, &error))
        qCDebug(lcParts) << error;
}

} // namespace

void Mullion::insertJointPrep()
{
    Window *w = window();
    if (!w)
        return;
    // One preparation for each end that is held: two ends in a window with a count of 3 give 6. A
    // member without ends still gets its row, with a count of 0.
    const int ends = (m_lowerEnd ? 1 : 0) + (m_upperEnd ? 1 : 0);
    insertPrepRow(this, QStringLiteral("joint"), ends * w->count(), QStringLiteral("Joint"),
                  QStringLiteral("Joint Prep"));
}

void Mullion::insertAnchorPrep()
{
    Window *w = window();
    if (!w)
        return;
    // Counts the member's grid lines that are anchors. As with the joints, a row is written even
    // when the count is 0.
    int anchored = 0;
    for (GridLine *line : gridLines()) {
        if (line->isAnchor())
            ++anchored;
    }
    insertPrepRow(this, QStringLiteral("anchor"), anchored * w->count(), QStringLiteral("Anchor"),
                  QStringLiteral("Anchor Prep"));
}

// --- parts viewer ----------------------------------------------------------------------------

void Mullion::showParts()
{
    Window *w = window();
    if (!w)
        return;
    // What the display writes to parts must not reach a run of the reports wizard.
    const PartsSavepoint keepParts;
    Failures failures;
    StatementRun run(failures);
    PartsView *viewer = w->partsView();
    // The viewer is created on first use and handed to the window, so that later calls find it
    // there and reuse it.
    if (!viewer) {
        viewer = new PartsView;
        w->setPartsView(viewer);
    }
    viewer->setMetric(w->isMetric());
    viewer->show();
    // Each group of parts is inserted, loaded into its panel and then deleted. Without the delete
    // in between, the next panel would also show the rows of the one before.
    const auto clear = [] {
        QSqlQuery(materialDatabase()).exec(QStringLiteral("delete from parts"));
    };
    clear();

    // Both connection sets before the main part, as the part calculation has them.
    const QString mainSet = ItemFactory::mainAssemblySet(this);
    if (m_upperEnd) {
        int reference = 0;
        m_upperConnectionSet = connectionSet(m_upperEnd, upperDirection(), &reference);
    }
    if (m_lowerEnd) {
        int reference = 0;
        m_lowerConnectionSet = connectionSet(m_lowerEnd, lowerDirection(), &reference);
    }
    const QString any = QStringLiteral("Any Direction");
    // The same inserts as the main part in calcParts(), but without the joint and anchor
    // preparation, which the viewer therefore does not list.
    insertSetCountParts(any, this, mainSet, failures);
    ItemFactory::insertSetCountPerFootParts(this, any, mainSet, failures);
    insertSetLengthParts(any, this, mainSet, failures);
    viewer->loadParts(viewer->mainParts());
    clear();

    const bool horizontal = isHorizontal();
    // The upper end of a horizontal member is on its right and that of a vertical one is below, so
    // the panel is chosen to match upperDirection(); the lower end goes to the opposite panel.
    insertEndParts(upperDirection(), m_upperEnd, m_upperConnectionSet, failures);
    viewer->loadParts(horizontal ? viewer->rightParts() : viewer->downParts());
    clear();
    insertEndParts(lowerDirection(), m_lowerEnd, m_lowerConnectionSet, failures);
    viewer->loadParts(horizontal ? viewer->leftParts() : viewer->upParts());
    clear();
    // The two sides along which the member has no end are loaded last, when the delete has left no
    // rows in the table.
    viewer->loadParts(horizontal ? viewer->upParts() : viewer->leftParts());
    viewer->loadParts(horizontal ? viewer->downParts() : viewer->rightParts());
    viewer->setVisible(true);
    run.end();
    failures.showWarnings();
}
