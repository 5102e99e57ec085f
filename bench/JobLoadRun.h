#pragma once

namespace Bench {

// What a job-load benchmark loads and prints.
struct JobLoad
{
    int small = 50;
    int large = 1000;
    double figure = 1.2;
    // Also the memory of one more load of the larger job: its peak and what it keeps, per window.
    bool memory = false;
};

// Loads the sample job, its windows repeated to `load.small` and to `load.large` windows, from
// the in-process job server into tabs, as start-up does: download, gzip, read, tabs, the
// palettes and the crash-recovery file. Prints the time per window of each and their ratio
// (larger over smaller, best of five runs in turns) beside the figure; `bench-NAME SMALL LARGE`
// loads other sizes, for profiling. The exit status of the benchmark.
int runJobLoad(int argc, char **argv, JobLoad load);

} // namespace Bench
