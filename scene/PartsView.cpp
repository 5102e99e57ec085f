/*
 * Shows the rows of `parts` in five tables that share one layout and one loader. The tables come
 * from the generated form, so setupUi has to run before any getter is used. loadParts reads
 * whatever `parts` holds at that moment, so its caller must fill that table before each call.
 */
#include "scene/PartsView.h"

#include "core/NumberFormat.h"
#include "scene/LengthText.h"
#include "scene/Material.h"
#include "ui_PartsView.h"

#include <QSqlQuery>

namespace {

// Positions in the table. They match the first five values of the select in loadParts; the sixth,
// the width, goes into LengthColumn with the length.
enum Column { SupplierColumn, PartColumn, DescriptionColumn, CountColumn, LengthColumn };

} // namespace

PartsView::PartsView(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::PartsViewClass>())
{
    ui->setupUi(this);
    // Parentless, it must not keep the program running once the main window has gone.
    setAttribute(Qt::WA_QuitOnClose, false);
    for (QTableWidget *table : {mainParts(), leftParts(), rightParts(), upParts(), downParts()}) {
        QHeaderView *header = table->horizontalHeader();
        header->setStretchLastSection(true);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
    }
    ui->tabWidget->setCurrentIndex(0);
    connect(ui->pushButton, &QPushButton::clicked, this, &QWidget::close);
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares it.
PartsView::~PartsView() = default;

QTableWidget *PartsView::mainParts() const
{
    return ui->mainParts;
}

QTableWidget *PartsView::leftParts() const
{
    return ui->leftParts;
}

QTableWidget *PartsView::rightParts() const
{
    return ui->rightParts;
}

QTableWidget *PartsView::upParts() const
{
    return ui->upParts;
}

QTableWidget *PartsView::downParts() const
{
    return ui->downParts;
}

void PartsView::setMetric(bool metric)
{
    // Rows already loaded keep their text; the new unit shows at the next loadParts.
    m_metric = metric;
}

void PartsView::loadParts(QTableWidget *table)
{
    table->clearContents();
    // clearContents() keeps the row count, so the rows are removed as well, and before the query,
    // so that a failure leaves none behind.
    table->setRowCount(0);

    QSqlQuery query(materialDatabase());
    // A row whose partnum is NULL is left out too, since NOT IN gives NULL for it.
    if (!query.exec(QStringLiteral("select supplier, partnum, description, count, length, width  "
                                   "from parts where partnum not in ('joint','anchor')")))
        return;

    while (query.next()) {
        const int row = table->rowCount();
        table->insertRow(row);
        // The table takes ownership of the items set on it.
        table->setItem(row, SupplierColumn, new QTableWidgetItem(query.value(0).toString()));
        table->setItem(row, PartColumn, new QTableWidgetItem(query.value(1).toString()));
        table->setItem(row, DescriptionColumn, new QTableWidgetItem(query.value(2).toString()));
        table->setItem(row, CountColumn, new QTableWidgetItem(query.value(3).toString()));
        // The width is left unwritten for most parts: NULL and '' read as 0, no size.
        const double width = query.value(5).toDouble();
        const double length = query.value(4).toDouble();
        table->setItem(row, LengthColumn, new QTableWidgetItem(lengthText(length, width)));
    }
}

QString PartsView::lengthText(double length, double width) const
{
    const auto text = [this](double mm) {
        return m_metric ? formatGeneral(mm) : mmToImperialText(mm, 32);
    };
    if (width == 0.0)
        return text(length);
    // A part with a size (glass) shows its width first.
    return QStringLiteral("%1 x %2").arg(text(width), text(length));
}
