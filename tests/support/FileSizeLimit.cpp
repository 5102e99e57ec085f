/*
 * Runs a function in a forked child under a file-size limit and brings its result back as an exit
 * code: 0 for true, 1 for false. The limit cannot touch the parent, since it is set only after the
 * fork.
 */
#include "tests/support/FileSizeLimit.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace FramorTest {

LimitedRun runWithFileSizeLimit(long long limitBytes, const std::function<bool()> &body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return LimitedRun::Crashed;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(limitBytes), rlim_t(limitBytes)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(3);
        // _exit: the parent's atexit handlers and test objects are not the child's to run.
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    // A signal can interrupt the wait, so it is tried again.
    while (::waitpid(child, &status, 0) < 0) {
    }
    // Code 3, from a limit that could not be set, counts as Crashed too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return LimitedRun::Crashed;
    return WEXITSTATUS(status) == 0 ? LimitedRun::Succeeded : LimitedRun::Failed;
}

} // namespace FramorTest
