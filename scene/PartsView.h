#pragma once

#include <QWidget>

#include <memory>

class QTableWidget;

namespace Ui {
class PartsViewClass;
}

// Lists the parts of one item, one table for its own parts and one per connection side, as
// the item's "Show Parts" loads them from the `parts` table.
class PartsView : public QWidget
{
    Q_OBJECT

public:
    explicit PartsView(QWidget *parent = nullptr);
    ~PartsView() override;

    bool isMetric() const { return m_metric; }

    QTableWidget *mainParts() const;
    QTableWidget *leftParts() const;
    QTableWidget *rightParts() const;
    QTableWidget *upParts() const;
    QTableWidget *downParts() const;

    // Refills `table` with the rows now in `parts`, the joint and anchor counts left out. A
    // failing query leaves the table empty.
    void loadParts(QTableWidget *table);

public Q_SLOTS:
    void setMetric(bool metric);

private:
    QString lengthText(double length, double width) const;

    std::unique_ptr<Ui::PartsViewClass> ui;
    bool m_metric = false;
};
