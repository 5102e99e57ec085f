#pragma once

#include <QDialog>

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class CatagorymodClass;
}

// Edits the cost template: categories, their item labels and each item's tax exemptions, each
// change written at once. Cost sheets opened later follow it.
class Catagorymod : public QDialog
{
    Q_OBJECT

public:
    explicit Catagorymod(QWidget *parent = nullptr);
    ~Catagorymod() override;

    // The item entry of that category and label (found), else the category's entry, else null.
    virtual QTreeWidgetItem *findItem(const QString &category, const QString &label,
                                      bool *found) const;

    QTreeWidgetItem *currentEntry() const { return m_current; }

public Q_SLOTS:
    virtual void on_categories_currentItemChanged(QTreeWidgetItem *current,
                                                  QTreeWidgetItem *previous);
    virtual void on_pushButton29_clicked();
    virtual void on_del_btn_clicked();

private:
    std::unique_ptr<Ui::CatagorymodClass> ui;
    QTreeWidgetItem *m_current = nullptr;
};
