/*
 * Runs outside programs in two ways: HelperProcess keeps one in the background with its output in
 * a log, while runTool waits for one and collects its output through a pipe. Both fork, redirect
 * the child's streams and go through execOrReport, so a program that cannot be executed shows as
 * exit status 127 with a message in that log or output. A pid_ above zero means a child not yet
 * reaped; running() sets it to -1 once the child is gone.
 */
#include "tests/mounts/helper_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The pointers borrow from `args`, which must outlive the result; execv wants the null at the end.
std::vector<char*> argvOf(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// In the child: stdin from /dev/null, stdout and stderr into `fd`.
void redirectOutput(int fd)
{
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
}

[[noreturn]] void execOrReport(const std::vector<std::string>& args)
{
    auto argv = argvOf(args);
    ::execv(argv[0], argv.data());
    std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
    ::_exit(127);
}

}  // namespace

HelperProcess::~HelperProcess() { stop(0); }

bool HelperProcess::start(const std::vector<std::string>& argv, const std::string& log,
                          const std::function<void()>& inChild)
{
    log_ = log;
    // Appending keeps the output of an earlier run in the same log. The exec closes this
    // descriptor, but not the copies dup2 made as stdout and stderr.
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Text still buffered at the fork would be copied into the child as well.
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        redirectOutput(fd);
        if (inChild)
            inChild();
        execOrReport(argv);
    }
    ::close(fd);
    // True says only that the fork worked; a failed exec shows up later, as a process that has
    // ended.
    return pid_ > 0;
}

bool HelperProcess::running()
{
    if (pid_ <= 0)
        return false;
    // Zero means still running. Any other result either reaped the child or found none to wait
    // for, so the pid must not be used again.
    if (::waitpid(pid_, nullptr, WNOHANG) == 0)
        return true;
    pid_ = -1;
    return false;
}

bool HelperProcess::waitFor(int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void HelperProcess::stop(int graceMs)
{
    // With a grace of 0 this looks once and does not sleep, as in the destructor. When it returns
    // false the child is not yet reaped, so its pid cannot have passed to another process before
    // the signal.
    if (waitFor(graceMs))
        return;
    ::kill(pid_, SIGTERM);
    if (waitFor(5000))
        return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string HelperProcess::logTail() const
{
    std::ifstream in(log_, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

int runTool(const std::vector<std::string>& argv, std::string* output, unsigned seconds, bool errorsToo)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        redirectOutput(pipeFds[1]);
        if (!errorsToo)
            ::dup2(::open("/dev/null", O_WRONLY), 2);
        ::alarm(seconds);
        execOrReport(argv);
    }
    ::close(pipeFds[1]);
    // The pipe is read to its end before waitpid, since a tool that filled it would block and
    // never exit. After a failed fork no writer is left, so the loop ends at once and -1 follows.
    output->clear();
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(pipeFds[0], chunk, sizeof chunk);
        if (got > 0)
            output->append(chunk, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(pipeFds[0]);
    if (child < 0)
        return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // The alarm set in the child outlasts the exec; a tool it kills has not exited normally and so
    // gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string findTool(const std::string& name)
{
    // The first folder with an executable match wins; PATH plays no part.
    for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/", "/usr/lib/openssh/"}) {
        const std::string path = dir + name;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}
