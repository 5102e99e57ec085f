/*
 * Walks the user from choosing windows to finished cut lists and reports. Next does the work of
 * the page being left: the first collects parts and inventory, the second fills the custom size
 * table, and arriving at the last page runs the final optimisation. The optimiser works on
 * temporary parts that bars use up, so a yield, a trial or the run renews them first, then cuts
 * checked inventory pieces before new stock. The two item models carry the user's choices between
 * pages as check states. The work processes events, so m_running turns away clicks and QPointer
 * guards notice a deleted wizard.
 */
#include "estimating/CalcParts.h"

#include "service/HttpReply.h"
#include "service/HttpsSender.h"
#include "service/Job.h"
#include "service/NetworkFailure.h"
#include "service/PostHeader.h"
#include "service/Session.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "core/NumberFormat.h"
#include "core/WaitProgress.h"
#include "estimating/CutListOptimiser.h"
#include "estimating/InventoryReply.h"
#include "estimating/MaterialStock.h"
#include "estimating/ReportBuilder.h"
#include "estimating/ReportView.h"
#include "estimating/TrialLengths.h"
#include "scene/LengthText.h"
#include "scene/Material.h"
#include "scene/MeasureWidget.h"
#include "scene/StatementRun.h"
#include "scene/Window.h"

#include "ui_CalcParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLayout>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace {

// The constructor reads these keys and setSettings() writes them; both must use the same text, or
// a stored value is never found and the default comes back.
const char *const minStockKey = "setting/minStock";
const char *const maxStockKey = "setting/maxStock";
const char *const incStockKey = "setting/incStock";

// Restores the cursor once, whichever way the run ends.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    void restore()
    {
        // Qt stacks override cursors, so each one set needs exactly one restore. The flag lets
        // restore() be called early, even repeatedly in a loop, without popping a cursor that an
        // outer WaitCursor has set.
        if (m_on)
            QApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = true;
};

// The unit an inventory row's length text was written in, so that it reads back the same
// whichever way "Metric" is set later.
constexpr int metricTextRole = Qt::UserRole + 1;

// The result of one optimisation, as the custom size table and the trials show it.
struct RunFigures
{
    // The number of stock bars to order, compared with the minimum order in the trials.
    int bars = 0;
    double yield = 0; // percent
    // The sum of all leftovers except the last bar's, in the unit of the stock length.
    double waste = 0;
    double lastLeftover = 0;
};

// The yield of the bars of one optimisation at stock length s: the last bar's remnant is not
// waste.
RunFigures figuresOf(const QList<StockBar> &bars, double s)
{
    // Three bars of 6000 with leftovers 200, 400 and 3000 have a waste of 600, so the yield is
    // (18000 - 600) / 18000 * 100, about 96.7. A single bar comes out at 100, as its only leftover
    // is not waste.
    RunFigures figures;
    figures.bars = int(bars.size());
    // Without bars all figures stay 0; going on would call last() on an empty list and divide by
    // zero.
    if (bars.isEmpty())
        return figures;
    for (const StockBar &bar : bars)
        figures.waste += bar.leftover;
    figures.lastLeftover = bars.last().leftover;
    figures.waste -= figures.lastLeftover;
    // Takes every bar to have the length s, so the list must come from one part at one length.
    const double total = figures.bars * s;
    figures.yield = (total - figures.waste) / total * 100;
    return figures;
}

QStandardItem *textItem(const QString &text = QString())
{
    // Not editable, because the cell texts are read back later as part numbers and lengths. A
    // check box set on the item still works.
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

// Holds a flag true for the length of a scope, so that every early return clears it. It writes
// false rather than the former value, so two of them must not be nested on one flag.
class RunFlag
{
public:
    explicit RunFlag(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~RunFlag() { m_flag = false; }

private:
    bool &m_flag;
};

} // namespace

CalcParts::CalcParts(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CalcPartsClass>())
{
    ui->setupUi(this);
    // Closing the wizard does not count towards Qt's quitting when the last window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_steps = ui->steps;
    m_windowList = ui->windowList;
    m_metric = ui->metricCbx;
    m_biggest = ui->biggest;
    m_best = ui->best;
    m_showPrep = ui->showPrep;
    m_invView = ui->invView;
    m_customSizeTable = ui->customSizeTable;
    m_trial = ui->trialOptimizeBtn;
    m_minStockOrder = ui->minStockOrder;
    m_minStock = ui->minStock;
    m_incStock = ui->incStock;
    m_maxStock = ui->maxStock;
    m_back = ui->backBtn;
    m_next = ui->nextBtn;
    m_close = ui->closeBtn;
    m_page4 = ui->page_4;

    // Neither model has a parent, and setModel() takes no ownership, so the destructor deletes
    // both.
    m_customSizeModel = new QStandardItemModel(0, 8);
    m_inventoryModel = new QStandardItemModel(0, 6);
    m_customSizeTable->setModel(m_customSizeModel);
    m_invView->setModel(m_inventoryModel);

    QSettings settings(QStringLiteral("framor"), QStringLiteral("user"));
    // The text defaults apply when nothing is stored yet. The values are millimetres whatever the
    // display unit: the trials pass them on to lengthText(), which expects mm.
    m_minStock->setValue(settings.value(minStockKey, QStringLiteral("7315.2")).toDouble());
    m_maxStock->setValue(settings.value(maxStockKey, QStringLiteral("9144")).toDouble());
    m_incStock->setValue(settings.value(incStockKey, QStringLiteral("76.2")).toDouble());
    setInventoryTitles();
    setCustomSizeTitles();
    m_steps->setCurrentIndex(0);

    m_optimiser = new CutListOptimiser(this, this);

    // Closing stores the settings (closeEvent), by the button or the title bar alike.
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // clicked reports the user's own clicks, not setChecked() from code.
    for (MeasureWidget *measure : {m_minStock, m_incStock, m_maxStock})
        connect(m_metric, &QCheckBox::clicked, measure, &MeasureWidget::setMetric);
    connect(m_invView, &QAbstractItemView::clicked, this,
            qOverload<const QModelIndex &>(&CalcParts::cutOffYield));
    // The on_..._clicked methods are not declared as slots, so Qt's connecting by name does not
    // find them and these connections are needed. Declaring them as slots as well would run each
    // handler twice per click.
    connect(m_trial, &QPushButton::clicked, this, &CalcParts::on_trialOptimizeBtn_clicked);
    connect(m_back, &QPushButton::clicked, this, &CalcParts::on_backBtn_clicked);
    connect(m_next, &QPushButton::clicked, this, &CalcParts::on_nextBtn_clicked);
}

CalcParts::~CalcParts()
{
    // The view is a child of page 4 and may be gone already; the QPointer is then null and the
    // delete does nothing.
    delete m_reportView;
    delete m_customSizeModel;
    delete m_inventoryModel;
}

ReportView *CalcParts::reportView() const
{
    return m_reportView;
}

QProgressDialog *CalcParts::progressDialog() const
{
    // The collect's dialog is deleted at the end of its loop, which turns this QPointer null, and
    // the optimiser's dialog is then the one returned.
    if (m_collectProgress)
        return m_collectProgress;
    return m_optimiser->progressDialog();
}

void CalcParts::setInventoryTitles()
{
    m_inventoryModel->setHorizontalHeaderLabels(
        {QStringLiteral("Supplier"), QStringLiteral("Part Number"), QStringLiteral("Color"),
         QStringLiteral("Length"), QStringLiteral("% Yield"), QStringLiteral("Description")});
}

void CalcParts::setCustomSizeTitles()
{
    m_customSizeModel->setHorizontalHeaderLabels(
        {QStringLiteral("Partnumber"), QStringLiteral("Standard S/L"), QStringLiteral("% Yield"),
         QStringLiteral("Last LeftOver"), QStringLiteral("Custom S/L"), QStringLiteral("% Yield"),
         QStringLiteral("Last LeftOver"), QStringLiteral("Description")});
}

void CalcParts::setWindows(const QList<Window *> &windows)
{
    m_windows.clear();
    m_windowList->setRowCount(0);
    for (Window *window : windows) {
        // A null window keeps its place here but gets no table row, so a row number is not an
        // index into m_windows. Collecting therefore matches windows by ID.
        m_windows.append(window);
        if (!window)
            continue;
        const int row = m_windowList->rowCount();
        m_windowList->insertRow(row);
        m_windowList->setItem(row, 0, new QTableWidgetItem(window->windowID()));
        m_windowList->setItem(row, 1, new QTableWidgetItem(QString::number(window->count())));
        m_windowList->setItem(row, 2, new QTableWidgetItem(window->series()));
    }
}

void CalcParts::setSettings()
{
    QSettings settings(QStringLiteral("framor"), QStringLiteral("user"));
    settings.setValue(minStockKey, m_minStock->value());
    settings.sync();
    settings.setValue(maxStockKey, m_maxStock->value());
    settings.sync();
    settings.setValue(incStockKey, m_incStock->value());
    settings.sync();
}

void CalcParts::closeEvent(QCloseEvent *event)
{
    // Stores the stock lengths only; the check boxes and the chosen method are not kept.
    setSettings();
    event->accept();
}

void CalcParts::on_nextBtn_clicked()
{
    if (m_running)
        return;
    // Next stays disabled when the step is aborted or the last page is reached.
    // on_backBtn_clicked() enables it again.
    m_next->setEnabled(false);
    m_back->setEnabled(true);
    const int current = m_steps->currentIndex();
    // The steps show message boxes and process events, during which the wizard may be deleted. The
    // local guard must be tested before any member, which is why it stands first in the condition
    // below.
    QPointer<CalcParts> self(this);
    if (current == 0)
        on_collectBtn_clicked();
    else if (current == 1)
        setupCustomSizeTable();
    // An aborted step leaves the page where it is, so the user does not go on with half the parts.
    if (!self || m_aborted)
        return;
    if (current == m_steps->count() - 1)
        return;
    // The page changes before the cut list is made, so the user already sees the last page while
    // the run is at work.
    m_steps->setCurrentIndex(current + 1);
    if (current + 1 == m_steps->count() - 1)
        produceCutList();
    else
        m_next->setEnabled(true);
}

void CalcParts::on_backBtn_clicked()
{
    if (m_running)
        return;
    const int current = m_steps->currentIndex();
    m_next->setEnabled(true);
    // Back leads to the first page from any page, not to the previous one, so going forward again
    // collects the parts anew.
    m_steps->setCurrentIndex(0);
    if (current <= 1)
        m_back->setEnabled(false);
}

void CalcParts::on_collectBtn_clicked()
{
    // Set before the first events are processed, so that a click on Next, Back, the trial button
    // or an inventory row is ignored until the collect returns.
    const RunFlag running(m_running);
    auto *progress = new QProgressDialog(QStringLiteral("Collecting parts..."),
                                         QStringLiteral("Abort"), 0, int(m_windows.size()), this);
    // The dialog must neither reset nor close by itself; the delete after the loop ends it. The
    // minimum duration of 0 shows it at once instead of after Qt's usual delay.
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    m_collectProgress = progress;
    progress->show();
    QApplication::processEvents();

    // Comes before fillInventoryTable(), which reads the stock table. The collect goes on even
    // when the download fails.
    downloadInventory();

    QSqlQuery query(materialDatabase());
    // The queries for the inventory and custom size tables read all of parts, so rows of an
    // earlier collect would add parts of windows no longer chosen.
    if (!query.exec(QStringLiteral("delete from parts")))
        qCDebug(lcEstimating) << query.lastError().text();
    m_windowNames.clear();
    // Clears an abort left by an earlier collect, custom size table or trial; otherwise
    // on_nextBtn_clicked() would refuse to go on.
    m_aborted = false;
    if (!query.exec(QStringLiteral("delete from oversize")))
        qCDebug(lcEstimating) << query.lastError().text();

    // The selection model may give the rows in the order they were selected. Sorting puts the
    // names in table order, which the reports then receive.
    QList<int> rows;
    for (const QModelIndex &index : m_windowList->selectionModel()->selectedRows(0))
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    for (int row : std::as_const(rows))
        m_windowNames.append(m_windowList->item(row, 0)->text());

    m_runWindows.clear();
    bool cancelled = false;
    // The windows' parts are one run, its failures told after it: a statement stopped at the
    // time limit stops the rest and is one box, not one for each window or row.
    Failures failures;
    StatementRun run(failures);
    for (int i = 0; i < m_windows.size() && !run.stopped(); ++i) {
        if (progress)
            progress->setValue(i);
        // A click on Abort only arrives while events are processed, so the test for it must
        // follow. Abort takes effect between windows, never within one.
        QApplication::processEvents();
        if (!progress || progress->wasCanceled()) {
            cancelled = true;
            break;
        }
        Window *window = m_windows.at(i);
        // Choosing goes by ID: when two windows share an ID, selecting either row collects both.
        if (!window || !m_windowNames.contains(window->windowID()))
            continue;
        window->pushUndo(true);
        window->partsList(failures);
        // Kept as guarded pointers, as a window may be deleted between this page and the reports;
        // liveRunWindows() leaves such windows out.
        m_runWindows.append(window);
    }
    run.end();
    delete progress;
    // The warning boxes run their own event loop, so the wizard may be gone when they return. They
    // come before the test for an abort, so failures are told in either case.
    const QPointer<CalcParts> self(this);
    failures.showWarnings(this);
    if (!self)
        return;
    if (cancelled) {
        // Tells on_nextBtn_clicked() to stay on this page; the inventory table is left as it was.
        m_aborted = true;
        return;
    }
    fillInventoryTable();
    if (!m_optimiser->resetTempParts())
        qCDebug(lcEstimating) << m_optimiser->lastError();
    showOptimiserFailures();
}

// Fetches the inventory and hands it to MaterialStock. Each failure of the request or the parsing
// returns before replace(), so a bad answer does not touch the stock held so far.
void CalcParts::downloadInventory()
{
    const QString path = QStringLiteral("/getInventory.php");
    PostHeader request(path);
    request.setRequest(QStringLiteral("GET"), path);
    request.addValue(QStringLiteral("Host"), sessionHost());
    request.addValue(QStringLiteral("Cookie"), sessionCookie());
    bool ok = false;
    HttpReply reply;
    QByteArray body;
    {
        // The inner scope ends the progress display before any message box opens.
        const WaitProgress progress(
            QStringLiteral("Loading the inventory from %1\u2026").arg(sessionHost()));
        body = sendHttpsRequest(request, &ok, &reply);
    }
    if (reply.notConnected)
        Messages::warning(nullptr, QString(), reply.failure);
    // An error page is not an empty inventory.
    if (!ok || reply.status != 200) {
        Messages::warning(nullptr, QStringLiteral("ERROR"),
                          NetworkFailure::withReason(QStringLiteral("Communication trouble"),
                                                     NetworkFailure::ofSent(ok, reply)));
        return;
    }
    const InventoryReply inventory = InventoryReply::parse(body);
    if (!inventory.isValid()) {
        Messages::warning(nullptr, QStringLiteral("ERROR"),
                          QStringLiteral("The inventory from the server was not used:\n") +
                              inventory.reason());
        return;
    }
    // Single faulty records do not stop the rest: with 48 good and 2 faulty ones the box says 2 of
    // the 50 were left out, and the 48 still go into the stock.
    if (!inventory.faults().isEmpty()) {
        const int records = int(inventory.pieces().size() + inventory.faults().size());
        Messages::warning(
            nullptr, QStringLiteral("ERROR"),
            QStringLiteral("Left out %1 of the %2 inventory records from the server:\n")
                    .arg(inventory.faults().size())
                    .arg(records) +
                inventory.faultSummary());
    }
    MaterialStock stock;
    switch (stock.replace(inventory.pieces())) {
    case MaterialStock::Result::Replaced:
        return;
    case MaterialStock::Result::CreateFailed:
        qCDebug(lcEstimating) << stock.error();
        Messages::warning(nullptr, QString(), QStringLiteral("cannot create Table"));
        return;
    case MaterialStock::Result::InsertFailed:
    case MaterialStock::Result::Failed:
        Messages::warning(nullptr, QStringLiteral("Failed"),
                          stock.statement() + QLatin1Char('\n') +
                              Messages::excerpt(stock.error()));
        return;
    }
}

void CalcParts::fillInventoryTable()
{
    // Also drops the user's check marks, so after each collect the inventory pieces have to be
    // chosen again.
    m_inventoryModel->removeRows(0, m_inventoryModel->rowCount());
    setInventoryTitles();
    const bool metric = m_metric->isChecked();

    struct Part
    {
        QString partnum;
        QString description;
        QString supplier;
    };
    // The parts are read into a list first, because the same query object is prepared again inside
    // the loop below and would lose its position.
    QList<Part> parts;
    QSqlQuery query(materialDatabase());
    if (!query.exec(QStringLiteral(
            "select distinct p.partnum, s.description, p.supplier, s.stocksize from parts p "
            "join products s on s.supplier = p.supplier and s.partnum = p.partnum "
            "where s.cutlist = 1 order by p.partnum desc, p.supplier desc"))) {
        qCDebug(lcEstimating) << query.lastError().text();
    }
    while (query.next())
        parts.append(
            {query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    query.finish();

    // Every row goes in at the top: the table ends up by part ascending, shortest piece first,
    // the order in which the run uses the pieces.
    for (const Part &part : std::as_const(parts)) {
        query.prepare(QStringLiteral("select supplier, partnum, color, count, length from stock "
                                     "where supplier = ? and partnum = ? order by length desc"));
        query.addBindValue(sqlText(part.supplier));
        query.addBindValue(sqlText(part.partnum));
        if (!query.exec()) {
            qCDebug(lcEstimating) << query.lastError().text();
            continue;
        }
        while (query.next()) {
            const int count = query.value(3).toInt();
            const double length = query.value(4).toDouble();
            // One row per piece, not per stock record, so that each can be checked and cut on its
            // own: a count of 3 gives three rows.
            for (int i = 0; i < count; ++i) {
                QStandardItem *supplier = textItem(query.value(0).toString());
                supplier->setCheckable(true);
                supplier->setCheckState(Qt::Unchecked);
                QStandardItem *lengthItem =
                    textItem(metric ? formatFixedShortest(length) : mmToImperialText(length));
                // Without the unit, a text written as mm would be read as inches once the user
                // changes the Metric box.
                lengthItem->setData(metric, metricTextRole);
                // Inserting at row 0 reverses the descending queries: part B, then A, each with
                // 3000 and 2000, ends as A 2000, A 3000, B 2000, B 3000.
                m_inventoryModel->insertRow(0, {supplier, textItem(query.value(1).toString()),
                                                textItem(query.value(2).toString()), lengthItem,
                                                textItem(), textItem(part.description)});
            }
        }
    }
}

double CalcParts::inventoryLength(int row) const
{
    const QStandardItem *item = m_inventoryModel->item(row, 3);
    if (!item)
        return 0;
    const QVariant unit = item->data(metricTextRole);
    // A row without a stored unit is read by the present state of the box.
    const bool metric = unit.isValid() ? unit.toBool() : m_metric->isChecked();
    bool ok = false;
    const double length =
        metric ? item->text().toDouble(&ok) : imperialTextToMm(item->text(), &ok);
    // Never 0, which the optimiser would take for the standard length.
    return ok && std::isfinite(length) && length > 0 ? length : 0;
}

void CalcParts::applyOptions()
{
    // The optimiser is given the state of the boxes at the time of the call, so callers repeat
    // this before they optimise and a box changed since takes effect.
    m_optimiser->setMethod(
        CutListOptimiser::methodFor(m_biggest->isChecked(), m_best->isChecked()));
    m_optimiser->setShowPrepCodes(m_showPrep->isChecked());
    m_optimiser->setMetric(m_metric->isChecked());
}

QString CalcParts::lengthText(double mm) const
{
    // For display only. Where a length must be read back, the code stores the unit beside it or a
    // plain mm value.
    return m_metric->isChecked() ? formatGeneral(mm) : mmToImperialText(mm);
}

bool CalcParts::showOptimiserFailures()
{
    // The box may outlive the wizard. On false the caller must return at once without touching a
    // member.
    const QPointer<CalcParts> self(this);
    m_optimiser->takeFailures().showWarnings(this);
    return self;
}

void CalcParts::cutOffYield(const QModelIndex &index)
{
    // Ignored during a run, because the other overload clears m_stockBars and renews the temporary
    // parts that the run is working on.
    if (!index.isValid() || m_running)
        return;
    const QStandardItem *part = m_inventoryModel->item(index.row(), 1);
    // Only the rows of the clicked part are worked out again; an empty part number stands for all
    // rows.
    cutOffYield(part ? part->text() : QString());
}

void CalcParts::cutOffYield(const QString &partnum)
{
    // Afterwards m_stockBars holds just the bars of this call. The temporary parts are left as the
    // checked pieces leave them, which is the state the custom size table and the trials optimise
    // from.
    m_stockBars.clear();
    WaitCursor cursor;
    applyOptions();
    // The part's pieces as the run will find them, then one bar per checked piece.
    if (!m_optimiser->reloadTempParts(partnum))
        qCDebug(lcEstimating) << m_optimiser->lastError();
    for (int row = 0; row < m_inventoryModel->rowCount(); ++row) {
        const QStandardItem *supplier = m_inventoryModel->item(row, 0);
        const QStandardItem *part = m_inventoryModel->item(row, 1);
        const QString rowPart = part ? part->text() : QString();
        // Rows of other parts keep the yields they show.
        if (!partnum.isEmpty() && rowPart != partnum)
            continue;
        QStandardItem *yieldCell = m_inventoryModel->item(row, 4);
        if (!yieldCell) {
            yieldCell = textItem();
            m_inventoryModel->setItem(row, 4, yieldCell);
        }
        const double length = inventoryLength(row);
        // An unchecked piece uses up no parts and shows no yield.
        if (!supplier || !supplier->isCheckable() || supplier->checkState() != Qt::Checked) {
            yieldCell->setText(QString());
            continue;
        }
        if (length <= 0)
            continue;
        // The bars are filled in row order, and each takes from what the earlier ones left, so the
        // yield of a piece depends on which pieces above it are checked.
        StockBar bar;
        bar.partnum = rowPart;
        bar.supplier = supplier->text();
        bar.stockLength = length;
        bar.fromInventory = true;
        if (m_optimiser->fillStockBar(bar)) {
            // StockBar::yield is a fraction, unlike RunFigures::yield: 0.875 is shown as 87.5.
            yieldCell->setText(formatGeneral(bar.yield * 100));
            m_stockBars.append(bar);
        }
    }
    showOptimiserFailures();
}

void CalcParts::setupCustomSizeTable()
{
    const RunFlag running(m_running);
    QPointer<CalcParts> self(this);
    // Clears the trial rows with the rest, and the column count of 8 drops the two extra columns
    // that trials add.
    m_customSizeModel->setRowCount(0);
    m_customSizeModel->setColumnCount(8);
    setCustomSizeTitles();
    // An Abort in an earlier optimisation would otherwise count against this one.
    m_optimiser->setAborted(false);

    struct Part
    {
        QString partnum;
        QString description;
        double stock = 0;
        double longest = 0;
    };
    QList<Part> parts;
    // Grouping gives one row per part number even when several suppliers have it; the largest
    // stock size and the longest needed piece then stand for the part.
    QSqlQuery query(materialDatabase());
    if (!query.exec(QStringLiteral(
            "select p.partnum, max(s.description), max(s.stocksize), max(p.length) from parts p "
            "join products s on s.supplier = p.supplier and s.partnum = p.partnum "
            "where s.cutlist = 1 group by p.partnum order by p.partnum desc"))) {
        qCDebug(lcEstimating) << query.lastError().text();
    }
    while (query.next())
        parts.append({query.value(0).toString(), query.value(1).toString(),
                      query.value(2).toDouble(), query.value(3).toDouble()});
    query.finish();

    const QBrush red(Qt::red);
    for (const Part &part : std::as_const(parts)) {
        if (m_aborted)
            break;
        qCDebug(lcEstimating) << "custom sizes:" << part.partnum << part.stock;
        QList<QStandardItem *> cells;
        for (int column = 0; column < 8; ++column)
            cells.append(textItem());
        // The model owns the cells from here on, and the pointers stay usable for filling them in.
        // Inserting at the top turns the descending query into an ascending table.
        m_customSizeModel->insertRow(0, cells);
        cells[0]->setText(part.partnum);
        cells[0]->setCheckable(true);
        cells[0]->setCheckState(Qt::Unchecked);
        // A needed piece of 7500 does not fit a stock length of 7315.2: the part is checked in
        // advance, so the trials take it up, and the length it needs at least is shown.
        const bool tooLong = part.longest > part.stock;
        if (tooLong) {
            cells[0]->setCheckState(Qt::Checked);
            cells[4]->setText(QStringLiteral("Min Rqd. %1").arg(lengthText(part.longest)));
        }
        cells[7]->setText(part.description);

        // What the checked inventory pieces leave, as for the trials and the run.
        cutOffYield(part.partnum);
        applyOptions();
        const QList<StockBar> bars = m_optimiser->optimizePart(part.partnum, part.stock);
        if (!self || !showOptimiserFailures())
            return;
        // The row in hand is still completed with the bars found so far; the loop stops before the
        // next part.
        if (m_optimiser->aborted())
            m_aborted = true;
        // The bars tell the length they were really cut from; the product's stock size serves only
        // when there are none.
        const double s = bars.isEmpty() ? part.stock : bars.first().stockLength;
        const RunFigures figures = figuresOf(bars, s);
        cells[1]->setText(lengthText(s) + QStringLiteral(" -- ") + QString::number(figures.bars));
        if (figures.bars > 0) {
            cells[2]->setText(formatGeneral(figures.yield));
            cells[3]->setText(lengthText(figures.lastLeftover));
        }
        // The check mark set for a part that is too long also decides the colour; no other row is
        // checked at this point.
        if (cells[0]->checkState() == Qt::Checked) {
            for (QStandardItem *cell : std::as_const(cells))
                cell->setBackground(red);
        }
    }
}

void CalcParts::on_trialOptimizeBtn_clicked()
{
    if (m_running)
        return;
    // The number of lengths asked for. It is tested before the run flag and the cursor are set, so
    // a refusal changes nothing.
    double count = 0;
    const QList<double> lengths =
        trialLengths(m_minStock->value(), m_incStock->value(), m_maxStock->value(), &count);
    if (count > maxTrials) {
        Messages::warning(this, QStringLiteral("Run Trial Optimization"),
                          QStringLiteral("%1 trial lengths are too many (at most %2).\nChoose "
                                         "a larger increment or a smaller range.")
                              .arg(QString::number(count, 'f', 0))
                              .arg(maxTrials));
        return;
    }

    const RunFlag running(m_running);
    QPointer<CalcParts> self(this);
    WaitCursor cursor;
    m_aborted = false;
    m_optimiser->setAborted(false);
    // Rows go in while the table is walked: its length is read again after every row.
    for (int row = 0; row < m_customSizeModel->rowCount(); ++row) {
        // Only part rows have a check box in column 0. Trial rows have theirs in column 4 and are
        // passed over here.
        const QStandardItem *part = m_customSizeModel->item(row, 0);
        if (!part || !part->isCheckable() || part->checkState() != Qt::Checked)
            continue;
        const QString partnum = part->text();
        for (double length : lengths) {
            // After an abort the outer loop still visits the other checked parts, but each stops
            // here before its first length.
            if (m_aborted)
                break;
            // Renews the part's pieces before every length, so that all trials start from the same
            // parts and their yields can be compared.
            cutOffYield(partnum);
            applyOptions();
            const QList<StockBar> bars = m_optimiser->optimizePart(partnum, length);
            if (!self || !showOptimiserFailures())
                return;
            if (m_optimiser->aborted()) {
                m_aborted = true;
                break;
            }
            const RunFigures figures = figuresOf(bars, length);
            // With a minimum order of 10, a length that needs 8 bars gets no row. The test for
            // more than 0 keeps out empty results when the minimum is 0.
            if (figures.bars > 0 && figures.bars >= m_minStockOrder->value()) {
                QList<QStandardItem *> cells;
                // Ten cells widen the model beyond its eight titled columns, to make room for the
                // length in column 9.
                for (int column = 0; column < 10; ++column)
                    cells.append(textItem());
                cells[0]->setText(partnum);
                cells[4]->setText(
                    QStringLiteral("%1 -- %2").arg(lengthText(length)).arg(figures.bars));
                cells[4]->setCheckable(true);
                cells[4]->setCheckState(Qt::Unchecked);
                cells[5]->setText(formatGeneral(figures.yield));
                cells[6]->setText(lengthText(figures.lastLeftover));
                cells[9]->setText(formatGeneral(length));
                // Each result goes below the one before, and row moves along: a part at row 2 with
                // three kept lengths fills rows 3 to 5, and the outer loop goes on at 6.
                ++row;
                m_customSizeModel->insertRow(row, cells);
                // The run reads the length from column 9; neither it nor 8 is for the eye.
                m_customSizeTable->setColumnHidden(8, true);
                m_customSizeTable->setColumnHidden(9, true);
                m_customSizeTable->scrollTo(m_customSizeModel->index(row, 0));
            }
            qCDebug(lcEstimating) << "trial:" << partnum << length << figures.bars << figures.waste
                                  << figures.lastLeftover;
        }
    }
}

QList<Window *> CalcParts::liveRunWindows() const
{
    QList<Window *> windows;
    for (const QPointer<Window> &window : m_runWindows) {
        if (window)
            windows.append(window);
    }
    return windows;
}

void CalcParts::produceCutList()
{
    const RunFlag running(m_running);
    WaitCursor cursor;
    QPointer<CalcParts> self(this);
    // Read once, so that the boxes for oversized parts and the reports use one unit even if the
    // Metric box is clicked while events are processed.
    const bool metric = m_metric->isChecked();
    applyOptions();
    m_optimiser->setAborted(false);
    // Yields and trials have used up temporary parts; the run must start from the full set again.
    if (!m_optimiser->resetTempParts())
        qCDebug(lcEstimating) << m_optimiser->lastError();
    m_stockBars.clear();
    // The inventory pieces come first, so that new bars are optimised only for what these pieces
    // do not cover.
    addInventoryBars();
    if (!optimizeRun())
        return;
    for (const QString &text : oversizedParts(metric)) {
        // Gives the user a normal cursor for the box. Later passes of the loop do nothing here.
        cursor.restore();
        Messages::critical(this, QStringLiteral("Cannot Continue"), text);
        if (!self)
            return;
    }
    showReports(metric);
}

void CalcParts::addInventoryBars()
{
    for (int row = 0; row < m_inventoryModel->rowCount(); ++row) {
        const QStandardItem *supplier = m_inventoryModel->item(row, 0);
        // Takes the checked pieces of all parts in table order, without renewing the temporary
        // parts between them; produceCutList() has just done that.
        if (!supplier || supplier->checkState() != Qt::Checked)
            continue;
        auto text = [this, row](int column) {
            const QStandardItem *item = m_inventoryModel->item(row, column);
            return item ? item->text() : QString();
        };
        StockBar bar;
        bar.partnum = text(1);
        bar.supplier = supplier->text();
        bar.description = QStringLiteral("EXISTING INVENTORY:") + text(5);
        bar.stockLength = inventoryLength(row);
        bar.fromInventory = true;
        // An unreadable length comes back as 0 and the piece is left out.
        if (bar.stockLength <= 0)
            continue;
        if (m_optimiser->fillStockBar(bar))
            m_stockBars.append(bar);
    }
    showOptimiserFailures();
}

bool CalcParts::optimizeRun()
{
    QPointer<CalcParts> self(this);
    for (int row = 0; row < m_customSizeModel->rowCount(); ++row) {
        const QStandardItem *trial = m_customSizeModel->item(row, 4);
        // Column 4 is checkable only in trial rows; the \"Min Rqd.\" text of a part row is not.
        // Several lengths checked for one part are cut in table order, each from what the former
        // left.
        if (!trial || !trial->isCheckable() || trial->checkState() != Qt::Checked)
            continue;
        const QStandardItem *part = m_customSizeModel->item(row, 0);
        const QStandardItem *length = m_customSizeModel->item(row, 9);
        m_optimiser->setAborted(false);
        m_stockBars += m_optimiser->optimizePart(part ? part->text() : QString(),
                                                 length ? length->text().toDouble() : 0);
        if (!self || !showOptimiserFailures())
            return false;
    }
    // Each optimisation has its own Abort; the standard lengths still run after one.
    if (!m_optimiser->databaseFailed())
        m_optimiser->setAborted(false);
    // No part number and length 0 mean all remaining parts at their standard lengths. It must come
    // last, or it would use up the parts meant for the chosen custom lengths.
    m_stockBars += m_optimiser->optimizePart(QString(), 0);
    return self && showOptimiserFailures();
}

QStringList CalcParts::oversizedParts(bool metric) const
{
    QStringList texts;
    // Must run after optimizeRun(): what TempParts still holds by then is what no bar took. Equal
    // pieces are grouped, so three of one part and length give one text with the count 3.
    QSqlQuery query(materialDatabase());
    if (!query.exec(QStringLiteral(
            "select partnum, length, count(*), description from TempParts where length > 1 "
            "and category = 'Aluminum' group by partnum, length"))) {
        qCDebug(lcEstimating) << "ERR:" << query.lastError().text();
    }
    while (query.next()) {
        const double length = query.value(1).toDouble();
        // Metric lengths are rounded to whole millimetres, 7500.4 becoming \"7500mm\", so two
        // groups that differ by less may show the same length.
        const QString lengthText =
            metric ? formatFixed(std::round(length), 0) + "mm" : mmToImperialText(length, 32);
        // All values go into a single arg() call, which replaces in one pass; a percent sign and
        // digit within a part number or description is then not taken for a placeholder.
        texts.append(QStringLiteral("You have %3 oversized part(s) Left Unoptimized %1\n "
                                    "Length: %2\n Description: %4")
                         .arg(Messages::excerpt(query.value(0).toString()), lengthText,
                              query.value(2).toString(),
                              Messages::excerpt(query.value(3).toString())));
    }
    return texts;
}

void CalcParts::showReports(bool metric)
{
    ReportBuilder builder;
    builder.jobName = currentJob() ? currentJob()->jobname : QString();
    builder.windowNames = m_windowNames;
    // All living windows are passed, not just the collected ones; the chosen names go along
    // separately in windowNames.
    for (const QPointer<Window> &window : std::as_const(m_windows)) {
        if (window)
            builder.windows.append(ReportBuilder::factsOf(*window));
    }
    builder.stockBars = m_stockBars;
    builder.metric = metric;

    auto *view = new ReportView(m_page4);
    m_page4->layout()->addWidget(view);
    // A guarded pointer to the newest view, which reportView() returns; it turns null when the
    // view is deleted.
    m_reportView = view;
    // The cut list is set before the view is shown, the other reports after it.
    view->setCutList(builder.cutListReport(m_stockBars));
    view->show();
    view->setGlass(builder.glassReport());
    view->setHardware(builder.hardwareReport());
    view->setMaterial(builder.materialListReport());
    view->setDoor(builder.doorVentReport());
    view->setSummary(builder.summaryReport(m_windowNames));
    Failures failures;
    view->setOverSize(builder.overSizeReport(failures));
    failures.showWarnings(this);
    // Asked for last, after the warning box, so that windows deleted while it was open are left
    // out.
    view->setWindowPtrList(liveRunWindows());
}
