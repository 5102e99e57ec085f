/*
 * Builds a tab per template category and keeps the amounts of one job in step with the costs
 * table. The order matters: settings come before the tabs, because the tax names decide which
 * boxes exist, and the tabs before a job's costs, because amounts are put into existing fields.
 * After that a finished edit runs recalc, which totals the field texts and ends in saveCosts,
 * where only differences from m_stored are written. m_costsLoaded holds storing back until the
 * job's amounts have been read. Printing works from the stored rows, not from the fields.
 */
#include "estimating/CostSheet.h"

#include "core/Dialogs.h"
#include "core/Messages.h"
#include "estimating/Catagorymod.h"
#include "estimating/Cents.h"
#include "estimating/CostItem.h"
#include "estimating/Report.h"
#include "scene/Estimate.h"

#include "ui_CostSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPrinter>
#include <QSettings>
#include <QSpacerItem>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTextTableFormat>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace {

const char *const labelProperty = "itemLabel";
const char *const categoryProperty = "category";

QSqlDatabase estimate()
{
    return Estimate::database();
}

// The grid sits inside a vertical box so that a stretching spacer can be added below it. Callers
// cast the page's layout to QVBoxLayout, so the outer layout must stay of that type.
QGridLayout *addGrid(QWidget *page)
{
    auto *column = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setSpacing(3);
    column->addLayout(grid);
    return grid;
}

// A single & in a tab text marks a shortcut letter; doubled it is shown as written, so "Doors &
// Trim" becomes "Doors && Trim".
QString tabTitle(const QString &category)
{
    QString title = category;
    return title.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A stored amount (cents / 100) back into cents.
qint64 storedCents(const QVariant &amount)
{
    const double value = amount.toDouble();
    // Rounding is needed because the double may lie just below the cent: 0.29 * 100 is slightly
    // less than 29 and would be cut to 28.
    return std::isfinite(value) ? std::llround(value * 100) : 0;
}

} // namespace

CostSheet::CostSheet(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CostSheetClass>())
{
    ui->setupUi(this);
    // Closing deletes the sheet, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    // An open sheet must not keep the program running, nor end it.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Called from the constructor, this and the loadTabs inside it run as defined in this class,
    // even when a subclass overrides them.
    readSettings();
    connect(ui->closeBtn, &QPushButton::clicked, this, &QWidget::close);
}

CostSheet::~CostSheet()
{
    // A focused field losing its focus as the children go would finish its edit into a
    // half-destroyed sheet.
    for (const Category &category : std::as_const(m_categories))
        for (const Item &item : category.items)
            disconnect(item.amount, nullptr, this, nullptr);
    // The child widgets outlive this body and go with the QWidget base. With the grand total null,
    // a recalc that still comes in here returns at once.
    m_categories.clear();
    m_grandTotal = nullptr;
}

Catagorymod *CostSheet::categoriesDialog() const
{
    return m_categoriesDialog;
}

void CostSheet::readSettings()
{
    QSettings settings(QStringLiteral("framor"), QStringLiteral("user"));
    m_tax1Name = settings.value(QStringLiteral("setting/tax1")).toString();
    m_tax2Name = settings.value(QStringLiteral("setting/tax2")).toString();
    m_tax1Rate = Cents::rateFromText(
        settings.value(QStringLiteral("setting/taxrate1"), QStringLiteral("0")).toString());
    m_tax2Rate = Cents::rateFromText(
        settings.value(QStringLiteral("setting/taxrate2"), QStringLiteral("0")).toString());
    m_categoriesDialog = nullptr;
    // Comes last because loadTabs uses the tax names just read. It adds tabs and categories
    // without clearing earlier ones, so it is meant to run once per sheet.
    loadTabs();
}

bool CostSheet::isChecked(QWidget *page, const QString &name) const
{
    if (!page)
        return false;
    // Object names are built from the item label alone and can repeat in other categories, which
    // is why the search is limited to one page.
    const auto boxes = page->findChildren<QCheckBox *>(name);
    return !boxes.isEmpty() && boxes.first()->isChecked();
}

void CostSheet::setJobID(const QString &jobId)
{
    m_jobId = jobId;
    loadCosts();
}

void CostSheet::loadTabs()
{
    m_totalsTab = ui->tab;
    QGridLayout *totals = addGrid(m_totalsTab);
    auto *totalsColumn = static_cast<QVBoxLayout *>(m_totalsTab->layout());

    QSqlQuery q(estimate());
    if (!q.exec(QStringLiteral("select distinct category, itemlabel, tax1exempt, tax2exempt "
                               "from costtemplate order by category, itemlabel;"))) {
        // Returning here leaves m_grandTotal null, so recalc neither totals nor stores anything.
        Messages::warning(nullptr, QString(), Messages::excerpt(q.lastError().text()));
        return;
    }

    std::optional<QString> previous;
    QGridLayout *grid = nullptr;
    int totalsRow = 0;
    int row = 1;
    while (q.next()) {
        const QString category = q.value(0).toString();
        const QString label = q.value(1).toString();
        if (!previous || *previous != category) {
            previous = category;
            grid = addCategory(category, totals, ++totalsRow);
            row = 1;
        }
        // Taken anew for each row, since addCategory appends to the list and may move its
        // elements. It is the row's own category because rows come sorted.
        Category &current = m_categories.last();
        QWidget *page = current.page;

        auto *text = new QLabel(label + QStringLiteral(":"), page);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(text, row, 0);
        Item item;
        item.label = label;
        item.amount = new CostItem(page);
        item.amount->setObjectName(label + QStringLiteral("_costItem"));
        item.amount->setProperty(labelProperty, label);
        item.amount->setProperty(categoryProperty, category);
        grid->addWidget(item.amount, row, 1);
        connect(item.amount, &QLineEdit::editingFinished, this, &CostSheet::recalc);

        // A tax without a name gets no box. The null pointer is kept in the item, and recalc reads
        // it as not exempt.
        const auto addBox = [&](const QString &taxName, const QString &suffix,
                                const QVariant &exempt, int column) -> QCheckBox * {
            if (taxName.isEmpty())
                return nullptr;
            auto *box = new QCheckBox(taxName + QStringLiteral(" Exempt"), page);
            box->setObjectName(label + suffix);
            box->setProperty(labelProperty, label);
            box->setProperty(categoryProperty, category);
            box->setChecked(exempt.toString() == QLatin1String("1"));
            // The box only shows the template's exemption as it was when the tabs were built; the
            // exemption itself is edited in the categories dialog.
            box->setEnabled(false);
            grid->addWidget(box, row, column);
            connect(box, &QCheckBox::clicked, this, &CostSheet::recalctrigger);
            return box;
        };
        item.tax1 = addBox(m_tax1Name, QStringLiteral("_tax1"), q.value(2), 2);
        item.tax2 = addBox(m_tax2Name, QStringLiteral("_tax2"), q.value(3), 3);
        current.items.append(item);
        // Zero is the baseline of an item without a costs row, so a field left at 0.00 is not seen
        // as a change.
        m_stored.insert(item.amount, 0);
        ++row;
    }

    auto *totalText = new QLabel(QStringLiteral("Total Cost:"), m_totalsTab);
    totalText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // One grid row is left empty above the grand total: with three categories in rows 1 to 3 it
    // goes into row 5.
    totals->addWidget(totalText, totalsRow + 2, 0);
    m_grandTotal = new CostItem(m_totalsTab);
    m_grandTotal->setObjectName(QStringLiteral("TOTAL"));
    m_grandTotal->setReadOnly(true);
    // CostItem allows 12 characters and setText cuts longer text. A sum such as 9999999999.99 has
    // 13, so the total fields lift the limit.
    m_grandTotal->setMaxLength(32767);
    totals->addWidget(m_grandTotal, totalsRow + 2, 1);
    totalsColumn->addItem(new QSpacerItem(10, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

QGridLayout *CostSheet::addCategory(const QString &category, QGridLayout *totals, int totalsRow)
{
    // Created without a parent; adding it as a tab below gives it one, and with that an owner.
    auto *page = new QWidget;
    page->setProperty(categoryProperty, category);
    QGridLayout *grid = addGrid(page);
    static_cast<QVBoxLayout *>(page->layout())
        ->addItem(new QSpacerItem(10, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    ui->categoryList->addTab(page, tabTitle(category));

    totals->addWidget(new QLabel(category + QStringLiteral(":"), m_totalsTab), totalsRow, 0);
    auto *total = new CostItem(m_totalsTab);
    total->setObjectName(category + QStringLiteral("_totals"));
    total->setProperty(categoryProperty, category);
    total->setReadOnly(true);
    total->setMaxLength(32767);
    totals->addWidget(total, totalsRow, 1);

    // Appended with no items yet: loadTabs fills them in through m_categories.last() right after
    // this call.
    m_categories.append(Category{category, page, total, {}});
    return grid;
}

void CostSheet::loadCosts()
{
    // Cleared first, so that each early return below leaves saveCosts switched off.
    m_costsLoaded = false;
    // Without a job the sheet shows the template but stores nothing.
    if (m_jobId.isEmpty())
        return;
    QSqlQuery q(estimate());
    const bool prepared =
        q.prepare(QStringLiteral("select category, itemlabel, amount from costs where jobid = ? "
                                 "order by category, itemlabel"));
    q.addBindValue(m_jobId.toLongLong());
    if (!prepared || !q.exec()) {
        // Storing from here would replace the job's amounts with the zeros shown.
        Messages::warning(nullptr, QString(), Messages::excerpt(q.lastError().text()));
        for (const Category &category : std::as_const(m_categories))
            for (const Item &item : category.items)
                item.amount->setReadOnly(true);
        return;
    }
    // Amounts are looked up by category and label for the fields that exist. A stored row whose
    // item is no longer in the template is therefore not shown, and saveCosts, which goes through
    // the fields, leaves it alone.
    QHash<QPair<QString, QString>, qint64> amounts;
    while (q.next())
        amounts.insert({q.value(0).toString(), q.value(1).toString()}, storedCents(q.value(2)));
    for (const Category &category : std::as_const(m_categories)) {
        for (const Item &item : category.items) {
            const auto found = amounts.constFind({category.name, item.label});
            if (found == amounts.constEnd())
                continue;
            // Setting the text does not emit editingFinished, so the totals are computed once at
            // the end instead of per field. 1250 cents become "12.5" and read back as 1250, which
            // keeps a loaded amount from counting as changed.
            item.amount->setText(Cents::plainText(*found));
            m_stored.insert(item.amount, *found);
        }
    }
    m_costsLoaded = true;
    recalc();
}

qint64 CostSheet::itemCents(const Item &item) const
{
    qint64 cents = 0;
    // The result flag can be ignored because fromText sets 0 on failure: an empty field counts as
    // nothing in the totals.
    Cents::fromText(item.amount->text(), &cents);
    return cents;
}

qint64 CostSheet::itemTax(qint64 cents, bool exempt1, bool exempt2) const
{
    // Both taxes are taken on the bare amount and rounded separately. 50 cents at 7.5% and 5% give
    // 4 + 3 = 7 cents, where a single 12.5% would give 6.
    return (exempt1 ? 0 : Cents::tax(cents, m_tax1Rate)) +
           (exempt2 ? 0 : Cents::tax(cents, m_tax2Rate));
}

// Totals include tax: an item of 10.00 with one tax of 7.5% adds 10.75 to its category. Since it
// ends in saveCosts, calling this also writes changed amounts to the database.
void CostSheet::recalc()
{
    if (!m_grandTotal)
        return;
    qint64 grand = 0;
    for (const Category &category : std::as_const(m_categories)) {
        if (category.items.isEmpty())
            continue;
        qint64 total = 0;
        for (const Item &item : category.items) {
            const qint64 cents = itemCents(item);
            total += cents + itemTax(cents, item.tax1 && item.tax1->isChecked(),
                                     item.tax2 && item.tax2->isChecked());
        }
        category.total->setText(Cents::fixedText(total));
        grand += total;
    }
    m_grandTotal->setText(Cents::fixedText(grand));
    saveCosts();
}

void CostSheet::recalctrigger()
{
    recalc();
}

void CostSheet::warnSaveFailed(const QString &text)
{
    if (m_saveWarned)
        return;
    // Set before the message is shown, so that another failing save meanwhile does not warn again.
    // It stays set until a save commits, giving one warning per run of failures rather than one
    // per edit.
    m_saveWarned = true;
    Messages::warning(nullptr, QString(), Messages::excerpt(text));
}

void CostSheet::saveCosts()
{
    if (m_jobId.isEmpty() || !m_costsLoaded)
        return;
    struct Change
    {
        QString category;
        // Points into m_categories, which must not be modified while the changes are being
        // written.
        const Item *item;
        qint64 cents;
    };
    QList<Change> changes;
    for (const Category &category : std::as_const(m_categories)) {
        for (const Item &item : category.items) {
            // An amount still being typed ("1.", empty) is not stored until it is whole.
            if (!item.amount->hasAcceptableInput())
                continue;
            const qint64 cents = itemCents(item);
            if (cents != m_stored.value(item.amount))
                changes.append({category.name, &item, cents});
        }
    }
    // Recalculations without a changed amount, such as the one after loading, end here without
    // opening a transaction.
    if (changes.isEmpty())
        return;

    QSqlDatabase db = estimate();
    // The changes are stored together or not at all, so a failure halfway leaves the job's rows as
    // they were.
    if (!db.transaction()) {
        warnSaveFailed(db.lastError().text());
        return;
    }
    QSqlQuery replace(db);
    replace.prepare(QStringLiteral("replace into costs (jobid, category, itemlabel, amount) "
                                   "values (?, ?, ?, ?)"));
    QSqlQuery remove(db);
    remove.prepare(QStringLiteral("delete from costs where jobid = ? and category = ? "
                                  "and itemlabel = ?"));
    const qint64 job = m_jobId.toLongLong();
    for (const Change &change : std::as_const(changes)) {
        // A zero amount is stored as no row at all, matching the zero baseline set in loadTabs.
        // Other amounts go in as units, 1250 cents as 12.5, which storedCents turns back when
        // loading.
        QSqlQuery &q = change.cents != 0 ? replace : remove;
        q.addBindValue(job);
        q.addBindValue(change.category);
        q.addBindValue(change.item->label);
        if (change.cents != 0)
            q.addBindValue(static_cast<double>(change.cents) / 100);
        if (!q.exec()) {
            const QString text = q.lastError().text();
            db.rollback();
            warnSaveFailed(text);
            return;
        }
    }
    if (!db.commit()) {
        // Read before the rollback, which can replace the connection's last error with its own.
        const QString text = db.lastError().text();
        db.rollback();
        warnSaveFailed(text);
        return;
    }
    // The baseline moves only after the commit. After a failure the same differences are found
    // again, so the next recalc retries them.
    for (const Change &change : std::as_const(changes))
        m_stored.insert(change.item->amount, change.cents);
    m_saveWarned = false;
}

std::unique_ptr<QTextDocument> CostSheet::pricingDocument() const
{
    auto document = std::make_unique<QTextDocument>();
    QSqlQuery q(estimate());
    // The join takes the exemptions from the template as it is now, not from the sheet's boxes,
    // and drops costs whose item has left the template. If the query fails, the document is
    // returned empty.
    q.prepare(QStringLiteral(
        "select costs.category, costs.itemlabel, costs.amount, costtemplate.tax1exempt, "
        "costtemplate.tax2exempt from costs join costtemplate "
        "on costs.category = costtemplate.category and costs.itemlabel = costtemplate.itemlabel "
        "where costs.jobid = ? order by costs.category, costs.itemlabel"));
    q.addBindValue(m_jobId.toLongLong());
    if (!q.exec())
        return document;

    QTextCharFormat heading;
    heading.setFontPointSize(12);
    QTextCharFormat body;
    body.setFontPointSize(10);
    QTextTableFormat tableFormat;
    tableFormat.setHeaderRowCount(0);
    tableFormat.setBorder(0);
    tableFormat.setCellPadding(0);
    tableFormat.setCellSpacing(0);
    tableFormat.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 40),
                                           QTextLength(QTextLength::PercentageLength, 20),
                                           QTextLength(QTextLength::PercentageLength, 20),
                                           QTextLength(QTextLength::PercentageLength, 20)});
    QTextCursor cursor(document.get());
    // NextCell cannot move past the last cell, so there must be a spare row ahead of the cursor.
    // Starting with three rows and adding one per category and per item ensures that: one category
    // with two items gives six rows, four of them filled.
    QTextTable *table = cursor.insertTable(3, 4, tableFormat);
    const auto write = [&](const QString &text, const QTextCharFormat &format) {
        cursor.insertText(text, format);
        cursor.movePosition(QTextCursor::NextCell);
    };
    write(QStringLiteral("Cost Item:"), heading);
    write(QStringLiteral("Amount:"), heading);
    write(m_tax1Name, heading);
    write(m_tax2Name, heading);

    const auto money = [](qint64 cents) {
        return QStringLiteral("$%1").arg(Cents::fixedText(cents));
    };
    std::optional<QString> previous;
    while (q.next()) {
        const QString category = q.value(0).toString();
        if (!previous || *previous != category) {
            previous = category;
            table->appendRows(1);
            cursor.insertText(category, heading);
            // The category name takes a row of its own; four steps bring the cursor to the first
            // cell of the next one.
            for (int i = 0; i < 4; ++i)
                cursor.movePosition(QTextCursor::NextCell);
        }
        const qint64 cents = storedCents(q.value(2));
        write(q.value(1).toString(), body);
        write(money(cents), body);
        const QVariant exempt[2] = {q.value(3), q.value(4)};
        const qint64 rates[2] = {m_tax1Rate, m_tax2Rate};
        for (int n = 0; n < 2; ++n) {
            // An exempt tax is printed as dashes, which sets it apart from a tax that comes to
            // $0.00.
            if (exempt[n].toDouble() == 1)
                write(QStringLiteral("---"), body);
            else
                write(money(Cents::tax(cents, rates[n])), QTextCharFormat());
        }
        table->appendRows(1);
    }
    return document;
}

void CostSheet::on_printBtn_clicked()
{
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Landscape);
    if (!Dialogs::execPrint(&printer, nullptr))
        return;
    // Declared before the report, so the document is destroyed after it.
    const std::unique_ptr<QTextDocument> document = pricingDocument();
    Report report(document.get());
    report.print(&printer);
}

void CostSheet::on_mod_cat_btn_clicked()
{
    // One dialog at a time: an earlier one is replaced. The QPointer is null if that dialog is
    // already gone, and deleting null does nothing.
    delete m_categoriesDialog;
    m_categoriesDialog = new Catagorymod(this);
    m_categoriesDialog->show();
}

void CostSheet::closeAll()
{
    const auto windows = QApplication::topLevelWidgets();
    // Sheets are found among the application's top-level windows, so no list of them has to be
    // kept. Closing one passes through closeEvent, which stores its amounts.
    for (QWidget *window : windows)
        if (auto *sheet = qobject_cast<CostSheet *>(window))
            sheet->close();
}

void CostSheet::closeEvent(QCloseEvent *event)
{
    // The focus change as the window goes may or may not finish the edit: store it here.
    recalc();
    // Passed on whatever the save did: a failed store gives a warning but does not hold the window
    // open.
    QWidget::closeEvent(event);
}
