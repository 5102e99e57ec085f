#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The job being edited: its properties and glass types. The windows live in the tabs.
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
    QString supplier;
    QDate closingDate;
    // "<glass detail>::<label>" each.
    QStringList glassTypes;
    int jobId = 0;
};

// The process-wide current job; null until the first job has been read.
Job *currentJob();
// Deletes the current job and makes a new empty one current; returns it.
Job *replaceCurrentJob();
void clearCurrentJob();
