#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The properties of the job being estimated; its windows are the main window's tabs.
class Job
{
public:
    Job() = default;
    virtual ~Job() = default;

    QString jobname;
    QString address1;
    QString address2;
    QString city;
    QString contact;
    QString phone;
    QString status;
    QString supplier; // the catalogue chosen for the job
    QDate closingDate;
    // "detail::label": a glass detail of the catalogue and the estimator's name for it.
    QStringList glassTypes;
    int jobId = 0;
};

// The job being worked on, owned by the process; null until a job is read or made.
extern Job *currentJob;
