#pragma once

#include "estimating/StockBar.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class CutListOptimiser;
class MeasureWidget;
class QCheckBox;
class QModelIndex;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QTableWidget;
class ReportView;
class Window;

namespace Ui {
class CalcPartsClass;
}

// The "Optimization / Reports" wizard: page 1 chooses the windows and options and collects
// their parts, pages 2 and 3 offer inventory pieces and custom stock lengths, and arriving at
// page 4 cuts the aluminium, warns about what no bar holds and shows the seven reports.
class CalcParts : public QWidget
{
    Q_OBJECT
    Q_MOC_INCLUDE("scene/Window.h")
    Q_MOC_INCLUDE("estimating/ReportView.h")

public:
    explicit CalcParts(QWidget *parent = nullptr);
    ~CalcParts() override;

    // Collecting parts or building the reports; both process events, so the main window must
    // not delete the wizard meanwhile.
    bool isRunning() const { return m_running; }
    bool aborted() const { return m_aborted; }

    QStackedWidget *steps() const { return m_steps; }
    QTableWidget *windowTable() const { return m_windowList; }
    QCheckBox *metricBox() const { return m_metric; }
    QRadioButton *biggestButton() const { return m_biggest; }
    QRadioButton *bestButton() const { return m_best; }
    QCheckBox *showPrepBox() const { return m_showPrep; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *closeButton() const { return m_close; }
    MeasureWidget *minStock() const { return m_minStock; }
    MeasureWidget *maxStock() const { return m_maxStock; }
    MeasureWidget *incStock() const { return m_incStock; }
    QStandardItemModel *inventoryModel() const { return m_inventoryModel; }
    QStandardItemModel *customSizeModel() const { return m_customSizeModel; }
    QTableView *inventoryView() const { return m_invView; }
    QTableView *customSizeView() const { return m_customSizeTable; }
    QPushButton *trialButton() const { return m_trial; }
    QSpinBox *minStockOrderBox() const { return m_minStockOrder; }
    // The newest report view, or null.
    ReportView *reportView() const;
    // The running collect's or optimisation's progress dialog, else null.
    QProgressDialog *progressDialog() const;

    const QStringList &windowNames() const { return m_windowNames; }
    const QList<StockBar> &stockBars() const { return m_stockBars; }

public Q_SLOTS:
    void setWindows(const QList<Window *> &windows);
    void setSettings();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void on_nextBtn_clicked();
    void on_backBtn_clicked();
    void on_collectBtn_clicked();
    // Arriving at the last step: the run and its reports.
    void produceCutList();
    // The checked inventory pieces as bars.
    void addInventoryBars();
    // The chosen custom lengths, then the standard ones; false when the wizard went meanwhile.
    bool optimizeRun();
    // A box text for each oversized part the run left over.
    QStringList oversizedParts(bool metric) const;
    void showReports(bool metric);
    void setupCustomSizeTable();
    void on_trialOptimizeBtn_clicked();
    void downloadInventory();
    void fillInventoryTable();
    // Shows what the optimiser could not do; false when the wizard went meanwhile.
    bool showOptimiserFailures();
    void cutOffYield(const QModelIndex &index);
    void cutOffYield(const QString &partnum);
    void cutOffYield() { cutOffYield(QString()); }
    // The piece length of an inventory row, read back from its text; 0 when unreadable.
    double inventoryLength(int row) const;
    void applyOptions();
    QString lengthText(double mm) const;
    void setInventoryTitles();
    void setCustomSizeTitles();
    QList<Window *> liveRunWindows() const;

    std::unique_ptr<Ui::CalcPartsClass> ui;
    // The form's widgets the steps use.
    QStackedWidget *m_steps = nullptr;
    QTableWidget *m_windowList = nullptr;
    QCheckBox *m_metric = nullptr;
    QRadioButton *m_biggest = nullptr;
    QRadioButton *m_best = nullptr;
    QCheckBox *m_showPrep = nullptr;
    QTableView *m_invView = nullptr;
    QTableView *m_customSizeTable = nullptr;
    QPushButton *m_trial = nullptr;
    QSpinBox *m_minStockOrder = nullptr;
    MeasureWidget *m_minStock = nullptr;
    MeasureWidget *m_incStock = nullptr;
    MeasureWidget *m_maxStock = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_close = nullptr;
    QWidget *m_page4 = nullptr;

    QList<QPointer<Window>> m_windows;
    QStringList m_windowNames;
    QList<QPointer<Window>> m_runWindows;
    QList<StockBar> m_stockBars;
    QStandardItemModel *m_customSizeModel = nullptr;
    QStandardItemModel *m_inventoryModel = nullptr;
    CutListOptimiser *m_optimiser = nullptr;
    QPointer<QProgressDialog> m_collectProgress;
    QPointer<ReportView> m_reportView;
    bool m_aborted = false;
    bool m_running = false;
};
