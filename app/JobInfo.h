#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class Job;
class QDate;

namespace Ui {
class JobInfoClass;
}

// Shows and edits the properties of a job. The catalogue list offers the catalogues named at
// start-up, in their order, and an empty entry.
class JobInfo : public QDialog
{
    Q_OBJECT

public:
    explicit JobInfo(const QStringList &catalogueNames, QWidget *parent = nullptr);
    ~JobInfo() override;

    Job *job() const { return m_job; }

    // "year-month-day" without leading zeros.
    static QString dateText(const QDate &date);

public Q_SLOTS:
    // Shows the job's properties and remembers the job; the caller runs the dialog.
    void setJob(Job *job);
    // Writes the fields back into the job (in memory only) and accepts.
    void updateJob();
    // Opens the job's cost sheet, a window of its own (connected by name).
    void on_costsbtn_clicked();

private:
    std::unique_ptr<Ui::JobInfoClass> ui;
    Job *m_job = nullptr;
};
