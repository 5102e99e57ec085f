#pragma once

#include <QStringList>

// The job being edited. So far only what the elevation items read of it; the job file reader
// and the job dialog fill in the rest of its properties.
class Job
{
public:
    virtual ~Job() = default;

    // A glass detail and the label the estimator gave it, as one text: detail "::" label.
    QStringList glassTypes;
    // The server's id of the job.
    int jobId = 0;
};

// The job being edited; null until a job is read or made. The process owns it.
extern Job *currentJob;
