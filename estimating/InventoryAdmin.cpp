/*
 * Shows the stock rows in a table and edits them through entry fields. The choices of supplier and
 * part come from products on the Material connection, while the stock itself lives on the
 * Inventory connection. Choosing a supplier refills the part numbers, which in turn updates the
 * description; clicking a row copies it into the fields. Add and Delete both pass through
 * change(), which runs one statement and then reloads the table.
 */
#include "estimating/InventoryAdmin.h"

#include "core/Messages.h"
#include "core/NumberFormat.h"
#include "estimating/Inventory.h"
#include "scene/LengthText.h"
#include "scene/Material.h"
#include "ui_InventoryAdmin.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace {

// on_inventoryView_clicked() reads these columns by position, so their order must not change
// without it.
const QString tableQuery = QStringLiteral(
    "select supplier as 'Supplier', partnum as 'Part Number', count as 'Count', color as "
    "'Color', length as 'Length(mm)' from stock");

QSqlDatabase inventoryDatabase()
{
    return Inventory::database();
}

void warnUnchanged(const QString &driverText)
{
    Messages::warning(nullptr, QStringLiteral("InventoryAdmin"),
                      QStringLiteral("The stock list was not changed:\n") +
                          Messages::excerpt(driverText));
}

// Whether the entry shows the two lengths alike: the same millimetre text, or the same
// inches and 32nds.
bool shownAlike(double a, double b, bool metric)
{
    if (metric)
        return formatFixed(a, 5) == formatFixed(b, 5);
    // One 32nd is 0.79375 mm, so lengths that differ by less than that can still compare as alike.
    int inchesA = 0, inchesB = 0, partsA = 0, partsB = 0;
    mmToInches32(a, inchesA, partsA);
    mmToInches32(b, inchesB, partsB);
    return inchesA == inchesB && partsA == partsB;
}

} // namespace

InventoryAdmin::InventoryAdmin(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::InventoryAdminClass>())
{
    ui->setupUi(this);
    // Connected before the suppliers are handled, so that the first filling of the part numbers
    // also sets the description.
    connect(ui->partnumCbx, &QComboBox::currentTextChanged, this, &InventoryAdmin::partnumChanged);

    QSqlQuery suppliers(materialDatabase());
    if (suppliers.exec(
            QStringLiteral("select distinct supplier from products order by supplier, partnum"))) {
        QString previous;
        bool first = true;
        while (suppliers.next()) {
            const QString supplier = suppliers.value(0).toString();
            // The query sorts by supplier, so comparing with the previous name drops repeats. The
            // flag lets an empty name through on the first row, where it would equal the initial
            // empty text.
            if (first || supplier != previous)
                ui->supplierCbx->addItem(supplier);
            previous = supplier;
            first = false;
        }
    }
    // Connected after the box is filled, so adding suppliers does not trigger a lookup; the
    // constructor calls the slot once itself further down.
    connect(ui->supplierCbx, &QComboBox::currentTextChanged, this,
            &InventoryAdmin::supplierChanged);

    m_model = new QSqlQueryModel(this);
    ui->inventoryView->setModel(m_model);
    reload();
    supplierChanged(ui->supplierCbx->itemText(0));

    ui->color->addItems(colours());
    connect(ui->closeBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->metric, &QCheckBox::toggled, ui->length, &MeasureWidget::setMetric);
    // The signal reports only later changes, so the initial state of the check box is applied
    // here.
    ui->length->setMetric(ui->metric->isChecked());
}

InventoryAdmin::~InventoryAdmin() = default;

QTableView *InventoryAdmin::inventoryView() const
{
    return ui->inventoryView;
}

QStringList InventoryAdmin::colours()
{
    return {QStringLiteral("Clear"), QStringLiteral("Lt Bronze"), QStringLiteral("Dk Bronze"),
            QStringLiteral("Black"), QStringLiteral("Champange")};
}

void InventoryAdmin::supplierChanged(const QString &supplier)
{
    // Clearing and then adding the first item both change the current text, so partnumChanged()
    // runs without being called here.
    ui->partnumCbx->clear();
    QSqlQuery parts(materialDatabase());
    parts.prepare(QStringLiteral("select distinct partnum from products where supplier = ? and "
                                 "catagory = 'Aluminum' order by partnum"));
    parts.addBindValue(sqlText(supplier));
    if (!parts.exec())
        return;
    while (parts.next())
        ui->partnumCbx->addItem(parts.value(0).toString());
}

void InventoryAdmin::partnumChanged(const QString &partnum)
{
    QSqlQuery descriptions(materialDatabase());
    descriptions.prepare(QStringLiteral(
        "select distinct description from products where supplier = ? and partnum = ?"));
    descriptions.addBindValue(sqlText(ui->supplierCbx->currentText()));
    descriptions.addBindValue(sqlText(partnum));
    if (!descriptions.exec())
        return;
    // When a part has several descriptions, the last one read stays shown.
    while (descriptions.next())
        ui->description->setText(descriptions.value(0).toString());
}

void InventoryAdmin::on_inventoryView_clicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QSqlRecord row = m_model->record(index.row());
    const QString supplier = row.value(0).toString();
    const QString partnum = row.value(1).toString();
    const int count = row.value(2).toInt();
    const QString colour = row.value(3).toString();
    const double length = row.value(4).toDouble();

    // The supplier must be set first: changing it refills the part numbers, in which the next step
    // searches.
    ui->supplierCbx->setCurrentIndex(
        ui->supplierCbx->findText(supplier, Qt::MatchExactly | Qt::MatchCaseSensitive));
    ui->partnumCbx->setCurrentIndex(
        ui->partnumCbx->findText(partnum, Qt::MatchExactly | Qt::MatchCaseSensitive));
    ui->countCbx->setValue(count);
    // A colour outside the list is written over the current entry's text, so that Delete can match
    // the row by it.
    const int known = ui->color->findText(colour, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (known >= 0)
        ui->color->setCurrentIndex(known);
    else
        ui->color->setItemText(ui->color->currentIndex(), colour);
    ui->length->setValue(length);
    m_hasPicked = true;
    // Kept because the entry may not show the length exactly, while Delete must match the stored
    // value.
    m_pickedLength = length;
}

double InventoryAdmin::storedLength() const
{
    // 1000 mm lies between 39 11/32 and 39 12/32 inches, so an imperial entry cannot show it
    // exactly. While the entry still looks like the clicked row, that row's own length is used
    // instead.
    double length = ui->length->value();
    if (m_hasPicked && shownAlike(length, m_pickedLength, ui->length->isMetric()))
        length = m_pickedLength;
    // Add and Delete share this rounding, so 1234.5678 is both stored and looked up as 1234.57.
    return formatGeneral(length).toDouble();
}

void InventoryAdmin::on_addBtn_clicked()
{
    // If the supplier, part, colour or length was changed since the click, this adds another row
    // and leaves the clicked one in place.
    change(QStringLiteral("replace into stock (supplier, partnum, count, color, length) values "
                          "(?, ?, ?, ?, ?)"),
           {sqlText(ui->supplierCbx->currentText()), sqlText(ui->partnumCbx->currentText()),
            ui->countCbx->value(), sqlText(ui->color->currentText()), storedLength()});
}

void InventoryAdmin::on_delBtn_clicked()
{
    // The length is bound before the colour here, unlike in Add. The count plays no part in the
    // match.
    change(QStringLiteral("delete from stock where supplier = ? and partnum = ? and length = ? "
                          "and color = ?"),
           {sqlText(ui->supplierCbx->currentText()), sqlText(ui->partnumCbx->currentText()),
            storedLength(), sqlText(ui->color->currentText())});
}

bool InventoryAdmin::change(const QString &statement, const QVariantList &values)
{
    QSqlQuery query(inventoryDatabase());
    bool ok = query.prepare(statement);
    if (ok) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        ok = query.exec();
    }
    // Reports only a statement that could not run; a delete that matches no row still counts as
    // success. The error is read before the reload, which happens either way.
    if (!ok)
        warnUnchanged(query.lastError().text());
    reload();
    return ok;
}

void InventoryAdmin::reload()
{
    QSqlQuery query(inventoryDatabase());
    if (!query.exec(tableQuery)) {
        // An empty table is shown rather than rows that may no longer match the store.
        m_model->clear();
        warnUnchanged(query.lastError().text());
        return;
    }
    // The model takes over the executed query and reads its rows from it, so the query is moved
    // in.
    m_model->setQuery(std::move(query));
}
