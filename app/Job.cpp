/*
 * Holds the one process-wide job pointer, which starts out null.
 */
#include "app/Job.h"

Job *currentJob = nullptr;
