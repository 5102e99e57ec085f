// Loading a job of 50 and of 1,000 windows (the sample job's windows over and over under new
// names) from the in-process job server into tabs, as start-up does. The time per window must
// not grow with the job (ratio = time per window at 1,000 windows over that at 50).
#include "bench/JobLoadRun.h"

int main(int argc, char **argv)
{
    return Bench::runJobLoad(argc, argv, Bench::JobLoad{50, 1000, 1.2, false});
}
