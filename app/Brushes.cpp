#include "app/Brushes.h"

#include "core/Messages.h"
#include "scene/Material.h"

#include "ui_Brushes.h"

#include <QEvent>
#include <QHeaderView>
#include <QSqlError>
#include <QSqlTableModel>

Brushes::Brushes(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::BrushesClass>())
{
    ui->setupUi(this);
    // Any number of these may be open; none may keep the program running, nor outlive the
    // main window.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    if (parent) {
        setWindowFlag(Qt::Window);
        parent->window()->installEventFilter(this);
    }

    m_model = new QSqlTableModel(this, materialDatabase());
    m_model->setTable(QStringLiteral("brushes"));
    m_model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    m_model->select();
    // Members look their pattern up in "brushstyle"; a table without it holds the pattern first.
    m_styleColumn = std::max(0, m_model->fieldIndex(QStringLiteral("brushstyle")));

    ui->brushes->setModel(m_model);
    ui->brushes->horizontalHeader()->setStretchLastSection(true);
    connect(ui->brushes->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &Brushes::selected);
    connect(ui->addbtn, &QPushButton::clicked, this, &Brushes::applyBrush);
}

Brushes::~Brushes() = default;

void Brushes::selected(const QModelIndex &current, const QModelIndex &)
{
    m_row = current.isValid() ? current.row() : -1;
    const QString style = m_model->index(m_row, m_styleColumn).data().toString();
    ui->newbrush->setCurrentIndex(
        ui->newbrush->findText(style, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void Brushes::applyBrush()
{
    // With no row chosen there is no cell to write; cell edits made in the table still go.
    const int row = m_row;
    if (row >= 0)
        m_model->setData(m_model->index(row, m_styleColumn), ui->newbrush->currentText());
    if (!m_model->submitAll()) {
        const QString error = m_model->lastError().text();
        // The table shows what the database holds, never a change it refused.
        m_model->revertAll();
        Messages::warning(this, QStringLiteral("Database Error:"), Messages::excerpt(error));
    }
    // Writing reads the table again, which loses the view's current row; the list then shows
    // what the row holds now.
    if (row >= 0) {
        ui->brushes->setCurrentIndex(m_model->index(row, m_styleColumn));
        selected(ui->brushes->currentIndex(), QModelIndex());
    }
}

bool Brushes::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && !event->spontaneous() && parentWidget() &&
        watched == parentWidget()->window())
        close();
    return QWidget::eventFilter(watched, event);
}
