#include "app/JobInfo.h"

#include "service/Job.h"
#include "estimating/CostSheet.h"

#include "ui_JobInfo.h"

#include <QDate>
#include <QWindow>

namespace {

// The entry of that exact text; else, editable, the text typed in; else the current entry
// renamed, so that a catalogue no longer offered still reads back unchanged.
void showText(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        combo->setCurrentIndex(index);
    else if (combo->isEditable())
        combo->setEditText(text);
    else
        combo->setItemText(combo->currentIndex(), text);
}

} // namespace

JobInfo::JobInfo(const QStringList &catalogueNames, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::JobInfoClass>())
{
    ui->setupUi(this);
    ui->closingdate->setDate(QDate::currentDate());
    ui->sup->addItems(catalogueNames);
    ui->sup->addItem(QString());

    connect(ui->update_btn, &QPushButton::clicked, this, &JobInfo::updateJob);
    connect(ui->cancelbutton, &QPushButton::clicked, this, &QDialog::reject);
    // Costing opens the cost sheet of a job: it waits for setJob.
    ui->costsbtn->setEnabled(false);
}

JobInfo::~JobInfo() = default;

QString JobInfo::dateText(const QDate &date)
{
    return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day());
}

void JobInfo::setJob(Job *job)
{
    m_job = job;
    ui->costsbtn->setEnabled(job != nullptr);
    if (!job)
        return;
    ui->jobname->setText(job->jobname);
    ui->address1->setText(job->address1);
    ui->address2->setText(job->address2);
    ui->city->setText(job->city);
    ui->contact->setText(job->contact);
    ui->phone->setText(job->phone);
    if (job->closingDate.isValid())
        ui->closingdate->setDate(job->closingDate);
    showText(ui->status, job->status);
    showText(ui->sup, job->supplier);
}

void JobInfo::updateJob()
{
    if (m_job) {
        m_job->address1 = ui->address1->text();
        m_job->address2 = ui->address2->text();
        m_job->jobname = ui->jobname->text();
        m_job->city = ui->city->text();
        m_job->contact = ui->contact->text();
        m_job->phone = ui->phone->text();
        m_job->status = ui->status->currentText();
        m_job->closingDate = ui->closingdate->date();
        m_job->supplier = ui->sup->currentText();
    }
    accept();
}

void JobInfo::on_costsbtn_clicked()
{
    if (!m_job)
        return;
    auto *sheet = new CostSheet(nullptr);
    sheet->setJobID(QString::number(m_job->jobId));
    // A parentless window shown from a modal dialog is blocked until the dialog closes; as the
    // dialog's transient it takes input at once and still outlives the dialog.
    sheet->winId();
    window()->winId();
    if (sheet->windowHandle())
        sheet->windowHandle()->setTransientParent(window()->windowHandle());
    sheet->show();
}
