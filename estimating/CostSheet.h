#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class Catagorymod;
class CostItem;
class QCheckBox;
class QGridLayout;
class QTextDocument;

namespace Ui {
class CostSheetClass;
}

// The pricing window of one job: a tab per cost category with an amount per item of the cost
// template, two taxes with per-item exemptions, and the totals. Amounts are stored per job in
// the "Estimate" connection. Deletes itself when closed.
class CostSheet : public QWidget
{
    Q_OBJECT

public:
    explicit CostSheet(QWidget *parent = nullptr);
    ~CostSheet() override;

    virtual void readSettings();
    // The checked state of the box named `name` on `page`; false when there is none.
    virtual bool isChecked(QWidget *page, const QString &name) const;

    // A new document (the caller owns it) of the job's stored costs, with their taxes.
    std::unique_ptr<QTextDocument> pricingDocument() const;

    QString jobId() const { return m_jobId; }
    QWidget *totalsTab() const { return m_totalsTab; }
    CostItem *grandTotalField() const { return m_grandTotal; }
    Catagorymod *categoriesDialog() const;

    // Closes every open cost sheet, storing what is being edited.
    static void closeAll();

public Q_SLOTS:
    virtual void setJobID(const QString &jobId);
    virtual void loadTabs();
    virtual void loadCosts();
    virtual void saveCosts();
    virtual void recalc();
    virtual void recalctrigger();
    virtual void on_printBtn_clicked();
    virtual void on_mod_cat_btn_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // A tab for the category and its line in the totals tab at `totalsRow`; the tab's grid.
    QGridLayout *addCategory(const QString &category, QGridLayout *totals, int totalsRow);
    struct Item
    {
        CostItem *amount = nullptr;
        QCheckBox *tax1 = nullptr;
        QCheckBox *tax2 = nullptr;
        QString label;
    };
    struct Category
    {
        QString name;
        QWidget *page = nullptr;
        CostItem *total = nullptr;
        QList<Item> items;
    };

    qint64 itemCents(const Item &item) const;
    qint64 itemTax(qint64 cents, bool exempt1, bool exempt2) const;
    void warnSaveFailed(const QString &text);

    std::unique_ptr<Ui::CostSheetClass> ui;
    QString m_jobId;
    QString m_tax1Name;
    QString m_tax2Name;
    qint64 m_tax1Rate = 0; // millionths of a percent point
    qint64 m_tax2Rate = 0;
    QWidget *m_totalsTab = nullptr;
    CostItem *m_grandTotal = nullptr;
    QPointer<Catagorymod> m_categoriesDialog;
    QList<Category> m_categories;
    // Cents of each amount field as last loaded or stored: only changes are written.
    QHash<CostItem *, qint64> m_stored;
    bool m_costsLoaded = false;
    bool m_saveWarned = false;
};
