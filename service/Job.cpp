/*
 * Owns the one current job, so replacing or clearing it deletes the old Job and leaves pointers
 * from earlier currentJob calls dangling.
 */
#include "service/Job.h"

#include "infills/Glass.h"

#include <memory>

namespace {

std::unique_ptr<Job> &current()
{
    static std::unique_ptr<Job> job;
    return job;
}

} // namespace

Job *currentJob()
{
    return current().get();
}

Job *replaceCurrentJob()
{
    // Panes label their details from the current job's glass types.
    static const bool told = [] {
        Glass::setGlassTypesSource([] {
            // Looked up at each call, since the job may have been replaced.
            const Job *job = currentJob();
            return job ? job->glassTypes : QStringList();
        });
        return true;
    }();
    Q_UNUSED(told);
    current() = std::make_unique<Job>();
    return current().get();
}

void clearCurrentJob()
{
    current().reset();
}
