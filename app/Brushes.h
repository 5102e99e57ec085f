#pragma once

#include <QWidget>

#include <memory>

class QModelIndex;
class QSqlTableModel;

namespace Ui {
class BrushesClass;
}

// The catalogue's fill patterns by detail (table `brushes` of Material), with a list to change
// the pattern of the chosen row. Changes stay in memory until the catalogues load again.
class Brushes : public QWidget
{
    Q_OBJECT

public:
    // With a parent, a window of its own that closes and goes with the parent's window.
    explicit Brushes(QWidget *parent = nullptr);
    ~Brushes() override;

    QSqlTableModel *model() const { return m_model; }
    // The column that holds the pattern names.
    int styleColumn() const { return m_styleColumn; }

public Q_SLOTS:
    // Add/Change: the pattern chosen into the chosen row, then every pending change to the
    // database.
    void applyBrush();
    void selected(const QModelIndex &current, const QModelIndex &previous);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::BrushesClass> ui;
    QSqlTableModel *m_model = nullptr;
    int m_styleColumn = 0;
    int m_row = -1; // the row Add/Change writes; none chosen yet
};
