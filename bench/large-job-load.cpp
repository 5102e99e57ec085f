// Loading a job of 100 and of 5,000 windows (the sample job's windows over and over under new
// names) from the in-process job server into tabs, as start-up does. The time per window must
// not grow with a large job (ratio = time per window at 5,000 windows over that at 100), and a
// window costs little memory: the peak of the load of 5,000 windows is printed per window.
#include "bench/JobLoadRun.h"

int main(int argc, char **argv)
{
    return Bench::runJobLoad(argc, argv, Bench::JobLoad{100, 5000, 1.2, true});
}
