/*
 * Fills a two-level tree from the costtemplate table, a top entry per category with its items as
 * children, and keeps tree and table in step as items are submitted or deleted. Picking an entry
 * copies it into the edit fields and records it in m_current, which deleting works on, while
 * submitting goes by the fields alone. Both slots write the database first and touch the tree once
 * the statement has succeeded.
 */
#include "estimating/Catagorymod.h"

#include "scene/Estimate.h"
#include "ui_Catagorymod.h"

#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <optional>

namespace {

QSqlDatabase estimate()
{
    return Estimate::database();
}

QString yesNo(bool exempt)
{
    return exempt ? QStringLiteral("Yes") : QStringLiteral("No");
}

} // namespace

Catagorymod::Catagorymod(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CatagorymodClass>())
{
    ui->setupUi(this);
    connect(ui->buttonOk, &QPushButton::clicked, this, &QDialog::accept);

    QSettings settings(QStringLiteral("framor"), QStringLiteral("user"));
    const QString tax1 =
        settings.value(QStringLiteral("setting/tax1")).toString() + QStringLiteral(" Exempt");
    const QString tax2 =
        settings.value(QStringLiteral("setting/tax2")).toString() + QStringLiteral(" Exempt");
    ui->tax1exempt->setText(tax1);
    ui->tax2exempt->setText(tax2);
    ui->categories->headerItem()->setText(2, tax1);
    ui->categories->headerItem()->setText(3, tax2);

    QSqlQuery q(estimate());
    // A failed query leaves the tree and the category box empty, but the dialog still opens.
    if (!q.exec(QStringLiteral("select distinct category, itemlabel, tax1exempt, tax2exempt "
                               "from costtemplate order by category, itemlabel;")))
        return;
    QStringList categories;
    // Rows come ordered by category, so comparing with the previous row is enough to start a new
    // entry. The optional tells "no row yet" from an empty category name, which would otherwise
    // get no entry to hang its items on.
    std::optional<QString> previous;
    QTreeWidgetItem *categoryEntry = nullptr;
    while (q.next()) {
        const QString category = q.value(0).toString();
        if (!previous || *previous != category) {
            previous = category;
            categories.append(category);
            categoryEntry = new QTreeWidgetItem(ui->categories, {category});
        }
        // Column 0 stays empty for an item: its category is the parent's text. The slots and
        // findItem rely on label, tax 1 and tax 2 being in columns 1 to 3.
        new QTreeWidgetItem(categoryEntry, {QString(), q.value(1).toString(),
                                            yesNo(q.value(2).toString() != QLatin1String("0")),
                                            yesNo(q.value(3).toString() != QLatin1String("0"))});
    }
    ui->catagory->addItems(categories);
    if (!categories.isEmpty())
        ui->catagory->setCurrentIndex(0);
}

Catagorymod::~Catagorymod() = default;

QTreeWidgetItem *Catagorymod::findItem(const QString &category, const QString &label,
                                       bool *found) const
{
    *found = false;
    QTreeWidgetItem *categoryEntry = nullptr;
    for (int i = 0; i < ui->categories->topLevelItemCount() && !categoryEntry; ++i)
        if (ui->categories->topLevelItem(i)->text(0) == category)
            categoryEntry = ui->categories->topLevelItem(i);
    if (!categoryEntry)
        return nullptr;
    // Children of this category alone are searched, so an equal label elsewhere does not match.
    // Without a match the category's entry is returned with found false, ready to take a new
    // child.
    for (int i = 0; i < categoryEntry->childCount(); ++i) {
        if (categoryEntry->child(i)->text(1) == label) {
            *found = true;
            return categoryEntry->child(i);
        }
    }
    return categoryEntry;
}

void Catagorymod::on_categories_currentItemChanged(QTreeWidgetItem *current,
                                                   QTreeWidgetItem *previous)
{
    Q_UNUSED(previous)
    m_current = current;
    if (!current)
        return;
    // A category entry has no item to edit, so the item fields are reset and the category box is
    // left as it is.
    if (!current->parent()) {
        ui->costitem->clear();
        ui->tax1exempt->setChecked(false);
        ui->tax2exempt->setChecked(false);
        return;
    }
    const QString category = current->parent()->text(0);
    const int index = ui->catagory->findText(category, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        ui->catagory->setCurrentIndex(index);
    else
        // A category typed and submitted is not among the box's items: show it as typed, so
        // that a further Submit keeps the item under it.
        ui->catagory->setEditText(category);
    ui->costitem->setText(current->text(1));
    ui->tax1exempt->setChecked(current->text(2) == QLatin1String("Yes"));
    ui->tax2exempt->setChecked(current->text(3) == QLatin1String("Yes"));
}

void Catagorymod::on_pushButton29_clicked()
{
    const QString category = ui->catagory->currentText();
    const QString label = ui->costitem->text();
    QSqlQuery q(estimate());
    // Replacing instead of adding a second row depends on a unique key of the table covering the
    // pair.
    q.prepare(QStringLiteral("replace into costtemplate (category, itemlabel, tax1exempt, "
                             "tax2exempt) values (?, ?, ?, ?)"));
    q.addBindValue(category);
    q.addBindValue(label);
    q.addBindValue(ui->tax1exempt->isChecked() ? 1 : 0);
    q.addBindValue(ui->tax2exempt->isChecked() ? 1 : 0);
    if (!q.exec())
        return;

    bool found = false;
    QTreeWidgetItem *entry = findItem(category, label, &found);
    // Here entry is the category's entry or null. A new category first gets its top entry, then
    // the item is created under it; an existing item just has its texts rewritten.
    if (!found) {
        if (!entry)
            entry = new QTreeWidgetItem(ui->categories, {category});
        entry = new QTreeWidgetItem(entry);
    }
    entry->setText(1, label);
    entry->setText(2, yesNo(ui->tax1exempt->isChecked()));
    entry->setText(3, yesNo(ui->tax2exempt->isChecked()));
    entry->setSelected(true);
}

void Catagorymod::on_del_btn_clicked()
{
    if (!m_current || !m_current->parent())
        return;
    // The entry's own pair, not the fields: they may have been edited since.
    QSqlQuery q(estimate());
    q.prepare(QStringLiteral("delete from costtemplate where category = ? and itemlabel = ?"));
    q.addBindValue(m_current->parent()->text(0));
    q.addBindValue(m_current->text(1));
    if (!q.exec())
        return;
    // Deleting the current entry can make the tree choose another one, which sets m_current
    // through the slot. Clearing it afterwards means a further delete needs a newly picked entry.
    QTreeWidgetItem *entry = m_current;
    delete entry;
    m_current = nullptr;
}
