/*
 * Forks, runs the body in the child under an optional address-space cap and an alarm, and turns
 * the wait status into a ChildOutcome. The child leaves through _exit, which runs none of the
 * parent's exit handlers. An exception ends the child with 253, and a cap that cannot be set with
 * 254.
 */
#include "tests/support/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::size_t addressSpaceInUse()
{
    unsigned long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    // The first field of statm is the whole address space, counted in pages.
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

[[noreturn]] void runBody(const std::function<int()>& body, const ChildLimits& limits)
{
    if (limits.addressSpaceBytes != 0) {
        // RLIMIT_AS counts what the fork inherited too: with 200 MB mapped and a limit of 64 MB,
        // the cap is 264 MB.
        const rlim_t cap = addressSpaceInUse() + limits.addressSpaceBytes;
        const rlimit limit{cap, cap};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(254);
    }
    ::alarm(limits.seconds);
    int status = 255;
    try {
        status = body();
    } catch (...) {
        status = 253;
    }
    ::_exit(status);
}

}  // namespace

std::string ChildOutcome::describe() const
{
    if (exited)
        return "exited with " + std::to_string(status);
    if (signal == SIGALRM)
        return "hung: killed at its time limit";
    return std::string("killed by signal ") + strsignal(signal);
}

ChildOutcome runInChild(const std::function<int()>& body, ChildLimits limits)
{
    // Output still buffered here would be copied into the child and could appear twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0)
        runBody(body, limits);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return {};
    ChildOutcome outcome;
    outcome.exited = WIFEXITED(status);
    outcome.status = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return outcome;
}
