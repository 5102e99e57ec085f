#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The properties of the job being estimated; its windows are the main window's tabs.
class Job
{
public:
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
    // A glass detail and the label the estimator gave it, as one text: detail "::" label.
    QStringList glassTypes;
    // The server's id of the job.
    int jobId = 0;
};

// The job being edited; null until a job is read or made. The process owns it.
extern Job *currentJob;
