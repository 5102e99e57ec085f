/*
 * Owns the single current job; replacing or clearing it deletes the old one and ends pointers from
 * currentJob().
 */
#include "app/service/Job.h"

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
    current() = std::make_unique<Job>();
    return current().get();
}

void clearCurrentJob()
{
    current().reset();
}
