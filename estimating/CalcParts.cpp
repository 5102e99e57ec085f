#include "estimating/CalcParts.h"

#include "app/Job.h"
#include "app/Messages.h"
#include "estimating/CutListOptimiser.h"
#include "estimating/EstimatingLogging.h"
#include "estimating/ReportBuilder.h"
#include "estimating/ReportView.h"
#include "scene/LengthText.h"
#include "scene/Material.h"
#include "scene/MeasureWidget.h"
#include "scene/NumberFormat.h"
#include "scene/Window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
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
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const char *const minStockKey = "setting/minStock";
const char *const maxStockKey = "setting/maxStock";
const char *const incStockKey = "setting/incStock";

QLabel *stepLabel(const QString &name, const QString &step, const QString &text)
{
    auto *label = new QLabel(
        QStringLiteral("<span style=\"font-size:9pt; font-weight:700;\"><span style=\"color:"
                       "#ff4500;\">%1</span>%2</span>")
            .arg(step.toHtmlEscaped(), text.toHtmlEscaped()));
    label->setObjectName(name);
    return label;
}

// Restores the cursor once, whichever way the run ends.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    void restore()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = true;
};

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
{
    setObjectName(QStringLiteral("CalcPartsClass"));
    setWindowTitle(QStringLiteral("Optimization / Reports"));
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(948, 608);

    m_steps = new QStackedWidget;
    m_steps->setObjectName(QStringLiteral("steps"));

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    auto *grid = new QGridLayout(page);
    grid->addWidget(stepLabel(QStringLiteral("label"), QStringLiteral("Step 1:"),
                              QStringLiteral(" Select the windows to be included in the "
                                             "Optimization Run.")),
                    0, 0, 1, 2);
    m_windowList = new QTableWidget(0, 3);
    m_windowList->setObjectName(QStringLiteral("windowList"));
    m_windowList->setHorizontalHeaderLabels(
        {QStringLiteral("Window Name"), QStringLiteral("Count"), QStringLiteral("Series Name")});
    m_windowList->horizontalHeader()->setStretchLastSection(true);
    m_windowList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_windowList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->addWidget(m_windowList, 1, 0, 1, 2);
    m_metric = new QCheckBox(QStringLiteral("Metric"));
    m_metric->setObjectName(QStringLiteral("metricCbx"));
    grid->addWidget(m_metric, 2, 0);
    auto *method = new QGroupBox(QStringLiteral("Optimization Method:"));
    method->setObjectName(QStringLiteral("groupBox_2"));
    auto *methodLayout = new QVBoxLayout(method);
    m_biggest = new QRadioButton(QStringLiteral("Biggest First (easier cutting)"));
    m_biggest->setObjectName(QStringLiteral("biggest"));
    m_biggest->setChecked(true);
    m_best = new QRadioButton(QStringLiteral("Best Fit"));
    m_best->setObjectName(QStringLiteral("best"));
    methodLayout->addWidget(m_biggest);
    methodLayout->addWidget(m_best);
    grid->addWidget(method, 2, 1, 2, 1);
    m_showPrep = new QCheckBox(QStringLiteral("Show Mullion Prep Codes"));
    m_showPrep->setObjectName(QStringLiteral("showPrep"));
    m_showPrep->setChecked(true);
    grid->addWidget(m_showPrep, 3, 0);
    m_steps->addWidget(page);

    auto *page2 = new QWidget;
    page2->setObjectName(QStringLiteral("page_2"));
    auto *page2Layout = new QVBoxLayout(page2);
    page2Layout->addWidget(
        stepLabel(QStringLiteral("label_8"), QStringLiteral("Step 2: "),
                  QStringLiteral("Select existing Inventory to use in Optimization Run.")));
    m_invView = new QTableView;
    m_invView->setObjectName(QStringLiteral("invView"));
    m_invView->horizontalHeader()->setStretchLastSection(true);
    page2Layout->addWidget(m_invView);
    m_steps->addWidget(page2);

    auto *page3 = new QWidget;
    page3->setObjectName(QStringLiteral("page_3"));
    auto *page3Layout = new QVBoxLayout(page3);
    page3Layout->addWidget(stepLabel(
        QStringLiteral("label_2"), QStringLiteral("Step 3:  "),
        QStringLiteral("Select the part types that you want to run multiple Optimizations to "
                       "product optimal yield..")));
    m_customSizeTable = new QTableView;
    m_customSizeTable->setObjectName(QStringLiteral("customSizeTable"));
    m_customSizeTable->horizontalHeader()->setStretchLastSection(true);
    m_customSizeTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_customSizeTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    page3Layout->addWidget(m_customSizeTable);
    auto *trialRow = new QHBoxLayout;
    m_trial = new QPushButton(QStringLiteral("Run Trial Optimization"));
    m_trial->setObjectName(QStringLiteral("trialOptimizeBtn"));
    trialRow->addWidget(m_trial);
    auto *custom = new QGroupBox(QStringLiteral("Custom Stock Optimizing:"));
    custom->setObjectName(QStringLiteral("groupBox"));
    auto *customLayout = new QHBoxLayout(custom);
    auto addLabel = [customLayout](const QString &name, const QString &text) {
        auto *label = new QLabel(text);
        label->setObjectName(name);
        customLayout->addWidget(label);
    };
    addLabel(QStringLiteral("stockOrderLbl"), QStringLiteral("Min Stock Order:"));
    m_minStockOrder = new QSpinBox;
    m_minStockOrder->setObjectName(QStringLiteral("minStockOrder"));
    m_minStockOrder->setMinimum(1);
    m_minStockOrder->setValue(35);
    customLayout->addWidget(m_minStockOrder);
    auto addMeasure = [&](const QString &labelName, const QString &text, const QString &name) {
        addLabel(labelName, text);
        auto *measure = new MeasureWidget;
        measure->setObjectName(name);
        customLayout->addWidget(measure);
        return measure;
    };
    m_minStock = addMeasure(QStringLiteral("label_3"), QStringLiteral("Min Size:"),
                            QStringLiteral("minStock"));
    m_incStock = addMeasure(QStringLiteral("label_4"), QStringLiteral("Increment:"),
                            QStringLiteral("incStock"));
    m_maxStock = addMeasure(QStringLiteral("label_5"), QStringLiteral("Max Size:"),
                            QStringLiteral("maxStock"));
    trialRow->addWidget(custom);
    page3Layout->addLayout(trialRow);
    m_steps->addWidget(page3);

    m_page4 = new QWidget;
    m_page4->setObjectName(QStringLiteral("page_4"));
    auto *page4Layout = new QVBoxLayout(m_page4);
    page4Layout->addWidget(stepLabel(QStringLiteral("label_6"), QStringLiteral("Step 4: "),
                                     QStringLiteral(" Produce a set of reports.")),
                           0, Qt::AlignLeft | Qt::AlignTop);
    m_steps->addWidget(m_page4);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addStretch();
    m_back = new QPushButton(QStringLiteral("Back"));
    m_back->setObjectName(QStringLiteral("backBtn"));
    m_next = new QPushButton(QStringLiteral("Next"));
    m_next->setObjectName(QStringLiteral("nextBtn"));
    m_close = new QPushButton(QStringLiteral("Close"));
    m_close->setObjectName(QStringLiteral("closeBtn"));
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_steps);
    layout->addLayout(buttons);

    m_customSizeModel = new QStandardItemModel(0, 8);
    m_inventoryModel = new QStandardItemModel(0, 6);
    m_customSizeTable->setModel(m_customSizeModel);
    m_invView->setModel(m_inventoryModel);

    QSettings settings(QStringLiteral("framor"), QStringLiteral("user"));
    m_minStock->setValue(settings.value(minStockKey, QStringLiteral("7315.2")).toDouble());
    m_maxStock->setValue(settings.value(maxStockKey, QStringLiteral("9144")).toDouble());
    m_incStock->setValue(settings.value(incStockKey, QStringLiteral("76.2")).toDouble());
    setInventoryTitles();
    setCustomSizeTitles();
    m_steps->setCurrentIndex(0);

    m_optimiser = new CutListOptimiser(this, this);

    // Closing stores the settings (closeEvent), by the button or the title bar alike.
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    for (MeasureWidget *measure : {m_minStock, m_incStock, m_maxStock})
        connect(m_metric, &QCheckBox::clicked, measure, &MeasureWidget::setMetric);
    connect(m_back, &QPushButton::clicked, this, &CalcParts::on_backBtn_clicked);
    connect(m_next, &QPushButton::clicked, this, &CalcParts::on_nextBtn_clicked);
}

CalcParts::~CalcParts()
{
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
    setSettings();
    event->accept();
}

void CalcParts::on_nextBtn_clicked()
{
    if (m_running)
        return;
    m_next->setEnabled(false);
    m_back->setEnabled(true);
    const int current = m_steps->currentIndex();
    QPointer<CalcParts> self(this);
    if (current == 0)
        on_collectBtn_clicked();
    else if (current == 1)
        setupCustomSizeTable();
    if (!self || m_aborted)
        return;
    if (current == m_steps->count() - 1)
        return;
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
    m_steps->setCurrentIndex(0);
    if (current <= 1)
        m_back->setEnabled(false);
}

void CalcParts::on_collectBtn_clicked()
{
    const RunFlag running(m_running);
    auto *progress = new QProgressDialog(QStringLiteral("Collecting parts..."),
                                         QStringLiteral("Abort"), 0, int(m_windows.size()), this);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    m_collectProgress = progress;
    progress->show();
    QApplication::processEvents();

    QSqlQuery query(materialDatabase());
    if (!query.exec(QStringLiteral("delete from parts")))
        qCDebug(lcEstimating) << query.lastError().text();
    m_windowNames.clear();
    m_aborted = false;
    if (!query.exec(QStringLiteral("delete from oversize")))
        qCDebug(lcEstimating) << query.lastError().text();

    QList<int> rows;
    for (const QModelIndex &index : m_windowList->selectionModel()->selectedRows(0))
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    for (int row : std::as_const(rows))
        m_windowNames.append(m_windowList->item(row, 0)->text());

    m_runWindows.clear();
    bool cancelled = false;
    for (int i = 0; i < m_windows.size(); ++i) {
        if (progress)
            progress->setValue(i);
        QApplication::processEvents();
        if (!progress || progress->wasCanceled()) {
            cancelled = true;
            break;
        }
        Window *window = m_windows.at(i);
        if (!window || !m_windowNames.contains(window->windowID()))
            continue;
        window->pushUndo(true);
        window->partsList();
        m_runWindows.append(window);
    }
    delete progress;
    if (cancelled) {
        m_aborted = true;
        return;
    }
    // The inventory page and its download come with the inventory work.
    m_inventoryModel->removeRows(0, m_inventoryModel->rowCount());
    setInventoryTitles();
    if (!m_optimiser->resetTempParts())
        qCDebug(lcEstimating) << m_optimiser->lastError();
}

void CalcParts::setupCustomSizeTable()
{
    // The custom lengths and their trial come with the inventory work; the page starts empty.
    m_customSizeModel->removeRows(0, m_customSizeModel->rowCount());
    setCustomSizeTitles();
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
    const bool metric = m_metric->isChecked();
    m_optimiser->setMethod(
        CutListOptimiser::methodFor(m_biggest->isChecked(), m_best->isChecked()));
    m_optimiser->setShowPrepCodes(m_showPrep->isChecked());
    m_optimiser->setMetric(metric);
    m_optimiser->setAborted(false);
    if (!m_optimiser->resetTempParts())
        qCDebug(lcEstimating) << m_optimiser->lastError();
    m_stockBars.clear();

    for (int row = 0; row < m_inventoryModel->rowCount(); ++row) {
        const QStandardItem *supplier = m_inventoryModel->item(row, 0);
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
        bar.stockLength = metric ? text(3).toDouble() : imperialTextToMm(text(3));
        bar.fromInventory = true;
        if (m_optimiser->fillStockBar(bar))
            m_stockBars.append(bar);
    }
    for (int row = 0; row < m_customSizeModel->rowCount(); ++row) {
        const QStandardItem *trial = m_customSizeModel->item(row, 4);
        if (!trial || !trial->isCheckable() || trial->checkState() != Qt::Checked)
            continue;
        const QStandardItem *part = m_customSizeModel->item(row, 0);
        const QStandardItem *length = m_customSizeModel->item(row, 9);
        m_optimiser->setAborted(false);
        m_stockBars += m_optimiser->optimizePart(part ? part->text() : QString(),
                                                 length ? length->text().toDouble() : 0);
        if (!self)
            return;
    }
    // Each optimisation has its own Abort; the standard lengths still run after one.
    if (!m_optimiser->databaseFailed())
        m_optimiser->setAborted(false);
    m_stockBars += m_optimiser->optimizePart(QString(), 0);
    if (!self)
        return;

    QSqlQuery query(materialDatabase());
    if (!query.exec(QStringLiteral(
            "select partnum, length, count(*), description from TempParts where length > 1 "
            "and category = 'Aluminum' group by partnum, length"))) {
        qCDebug(lcEstimating) << "ERR:" << query.lastError().text();
    }
    while (query.next()) {
        cursor.restore();
        const double length = query.value(1).toDouble();
        const QString lengthText =
            metric ? formatFixed(std::round(length), 0) + "mm" : mmToImperialText(length, 32);
        Messages::critical(this, QStringLiteral("Cannot Continue"),
                           QStringLiteral("You have %3 oversized part(s) Left Unoptimized %1\n "
                                          "Length: %2\n Description: %4")
                               .arg(query.value(0).toString(), lengthText,
                                    query.value(2).toString(), query.value(3).toString()));
        if (!self)
            return;
    }

    ReportBuilder builder;
    builder.jobName = currentJob() ? currentJob()->jobname : QString();
    builder.windowNames = m_windowNames;
    for (const QPointer<Window> &window : std::as_const(m_windows)) {
        if (window)
            builder.windows.append(ReportBuilder::factsOf(*window));
    }
    builder.stockBars = m_stockBars;
    builder.metric = metric;
    builder.messageParent = this;

    auto *view = new ReportView(m_page4);
    m_page4->layout()->addWidget(view);
    m_reportView = view;
    view->setCutList(builder.cutListReport(m_stockBars));
    view->show();
    view->setGlass(builder.glassReport());
    view->setHardware(builder.hardwareReport());
    view->setMaterial(builder.materialListReport());
    view->setDoor(builder.doorVentReport());
    view->setSummary(builder.summaryReport(m_windowNames));
    view->setOverSize(builder.overSizeReport());
    view->setWindowPtrList(liveRunWindows());
}
