#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

class Failures;
class FrameItem;
class PreparedQuery;

// One row of the working table `parts`.
struct PartRow
{
    QString section;
    QString partnum;
    int jobId = 0;
    QString windowId;
    double length = 0;
    double count = 0;
    QVariant width; // null: not written
    QString supplier;
    QString category;
    QString description;
    QVariant extension; // null: not written

    // section, job id and window id of the item and its window
    static PartRow forItem(const FrameItem *item);
    // The item's row from a catalogue result whose columns 0, 2, 3 and 4 are the part number,
    // supplier, category and description.
    static PartRow fromResult(const FrameItem *item, const PreparedQuery &result);
};

// The catalogue's words for the side of an item that a set line's parts are toward.
namespace Direction {
inline const QString any = QStringLiteral("Any Direction");
inline const QString up = QStringLiteral("Up");
inline const QString down = QStringLiteral("Down");
inline const QString left = QStringLiteral("Left");
inline const QString right = QStringLiteral("Right");
} // namespace Direction

// Prepares `sql` on `q`, binds `values` in order (texts through sqlText, so an unset text is ''
// and not NULL) and runs it.
bool runBound(PreparedQuery &q, const QString &sql, const QVariantList &values);

// A select of the parts calculation that failed: the statement to the debug log, the reason to
// the failures as a "Database Error:".
void reportSelectFailure(const PreparedQuery &q, const QString &sql, Failures &failures);

// Numbers in `parts` are rounded as "%g" writes them (six significant digits) and bound as
// numbers: an integer when that text is one, else a double.
QVariant partsNumber(double value);

// Inserts the row `times` times into `parts` on the Material connection. On failure returns
// false with the statement and the database's error text; rows inserted before stay.
bool insertPartRow(const PartRow &row, int times, QString *statement, QString *error);

// insertPartRow that reports a failure as the part calculations do: the statement to the debug
// output and a warning for `failures` with `title` and the database's text, or `text` when one
// is given.
bool insertPartRowOrWarn(const PartRow &row, int times, const QString &title, Failures &failures,
                         const QString &text = QString());

// The select of an assembly set's lines of one calctype with their products (partnum, value,
// supplier, catagory, description; one bound value: the refid). Each set line takes one
// product: the one of its own supplier, else the first listed with its part number, so a part
// number that two suppliers list is not counted twice.
QString setProductSelect(const QString &calctype);
