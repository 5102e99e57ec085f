#pragma once

#include <QWidget>

#include <memory>

class QComboBox;
class QModelIndex;
class QSqlQueryModel;
class QTableView;

namespace Ui {
class InventoryAdminClass;
}

// The editor of the estimator's own stock pieces in the "Inventory" store: a table of the
// pieces, the catalogue's suppliers and aluminium parts to choose from, Add/Modify and Delete.
class InventoryAdmin : public QWidget
{
    Q_OBJECT

public:
    explicit InventoryAdmin(QWidget *parent = nullptr);
    ~InventoryAdmin() override;

    QTableView *inventoryView() const;
    QSqlQueryModel *model() const { return m_model; }

    // The colours offered, in order.
    static QStringList colours();

private Q_SLOTS:
    void on_addBtn_clicked();
    void on_delBtn_clicked();
    void on_inventoryView_clicked(const QModelIndex &index);
    // Connected to currentTextChanged by hand: Qt 6 has no currentIndexChanged(QString), and
    // an on_ name would make the by-name connection look for it.
    void supplierChanged(const QString &supplier);
    void partnumChanged(const QString &partnum);

private:
    // Runs one statement on the store; false after the warning.
    bool change(const QString &statement, const QVariantList &values);
    void reload();
    // The length to store: the clicked row's own while the entry still shows it, rounded to
    // six significant digits.
    double storedLength() const;

    std::unique_ptr<Ui::InventoryAdminClass> ui;
    QSqlQueryModel *m_model = nullptr;
    bool m_hasPicked = false;
    double m_pickedLength = 0.0;
};
