/*
 * Gives the wizard's tests a window with a fixed list of pieces, the catalogue behind them,
 * inventory replies and access to the wizard's tables. The window's constructor makes one item,
 * and that item's calcParts writes the pieces into parts. It takes supplier and description from
 * products, so the catalogue has to be loaded before parts are calculated. A piece that can't be
 * written comes back as a FAILED line.
 */
#include "tests/estimating/PieceWindow.h"

#include "estimating/CalcParts.h"
#include "scene/FrameItem.h"
#include "scene/Material.h"
#include "tests/support/Catalogue.h"

#include <QItemSelectionModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableWidget>

namespace {

// Keeps its own copy of the pieces, so the caller's list may go away. Each calcParts call inserts
// all of them again and removes nothing.
class PieceItem : public FrameItem
{
public:
    PieceItem(Window *window, const QList<Piece> &pieces)
        : FrameItem(nullptr, window)
        , m_pieces(pieces)
    {
        setClassName(QStringLiteral("PieceItem"));
        setObjectName(QStringLiteral("Pieces"));
    }

    QStringList calcParts(Failures &) override
    {
        QStringList lines;
        QSqlQuery query(materialDatabase());
        for (const Piece &piece : m_pieces) {
            query.prepare(QStringLiteral(
                "insert into parts (section_name, partnum, jobID, windowID, length, count, "
                "width, supplier, category, description, extension) select ?, partnum, 0, ?, ?, "
                "?, 0, supplier, ?, description, '' from products where supplier = 'SUP' and "
                "partnum = ?"));
            // The values follow the placeholders: section name, window, length, count and category
            // for the new row, then the part number that picks the product. Job and width are
            // fixed at 0.
            query.addBindValue(objectName());
            query.addBindValue(window()->windowID());
            query.addBindValue(piece.length);
            query.addBindValue(piece.count);
            query.addBindValue(piece.category);
            query.addBindValue(piece.partnum);
            // An unknown part number selects no product, so the insert succeeds with no row; the
            // count of affected rows turns that into a failure, as it does when several products
            // match.
            if (!query.exec() || query.numRowsAffected() != 1)
                lines << QStringLiteral("FAILED ") + piece.partnum + query.lastError().text();
        }
        return lines;
    }

private:
    QList<Piece> m_pieces;
};

} // namespace

PieceWindow::PieceWindow(const QString &windowId, const QList<Piece> &pieces)
{
    setWindowID(windowId);
    // The item gets this window and asks it for the windowID when it writes its rows.
    new PieceItem(this, pieces);
}

namespace PieceFixture {

bool loadCatalogue(QString *error)
{
    return FramorTest::loadFixtureCatalogue(QStringLiteral("inventory.sql"), error);
}

QByteArray inventoryXml(const QStringList &records)
{
    static const char *const names[] = {"supplier", "partnum", "count", "color", "length"};
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<inventory><stock>\n";
    for (const QString &record : records) {
        const QStringList fields = record.split(QLatin1Char('|'));
        xml += "<piece";
        // Fields go by position and a record may stop early: "SUP|P-1|3" gives supplier, partnum
        // and count, with no color or length.
        for (int i = 0; i < 5 && i < fields.size(); ++i) {
            // An empty field, unlike "-", is still written, as an attribute with an empty value.
            if (fields.at(i) == QLatin1String("-"))
                continue;
            xml +=
                QByteArray(" ") + names[i] + "=\"" + fields.at(i).toHtmlEscaped().toUtf8() + "\"";
        }
        xml += "/>\n";
    }
    xml += "</stock></inventory>\n";
    return xml;
}

void chooseAll(CalcParts &wizard)
{
    QTableWidget *table = wizard.windowTable();
    table->clearSelection();
    for (int row = 0; row < table->rowCount(); ++row)
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QString cell(const QStandardItemModel *model, int row, int column)
{
    const QStandardItem *item = model->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

} // namespace PieceFixture
