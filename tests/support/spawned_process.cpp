/*
 * Starts one program with fork and exec, collects what it writes and reaps it. The child reports a
 * failed exec through a close-on-exec pipe, so start() knows before it returns whether the program
 * was entered. Afterwards reap() is where pid_ goes back to -1 and the exit code is taken, and
 * running(), waitForEnd() and the killing methods go through it. Output is read without blocking
 * into unread_, from which readLine() cuts whole lines.
 */
#include "tests/support/spawned_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// The pointers lead into the strings themselves, so `strings` must stay alive and unchanged until
// exec. The null at the end is what execve takes as the end of the list.
std::vector<char*> pointersTo(const std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (const auto& s : strings)
        pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

void closeIfOpen(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    // Marks the descriptor as gone, so that a second call cannot close a number that was given out
    // again meanwhile.
    fd = -1;
}

// Between fork and exec only async-signal-safe calls: the caller has
// threads, and one of them may have held a lock at the fork. Returns only
// where the program could not be entered.
void enterProgram(char* const argv[], char* const envp[], const char* workingDirectory, const char* outputFile,
                  int outputPipe)
{
    // A program that reads its input then meets the end at once instead of taking the test's own.
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing >= 0)
        ::dup2(nothing, STDIN_FILENO);
    // The copies that dup2 makes lose the close-on-exec flag, so these outlive exec while the pipe
    // ends they came from do not.
    if (outputFile) {
        const int file = ::open(outputFile, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0 || ::dup2(file, STDERR_FILENO) < 0)
            return;
    } else if (outputPipe >= 0 && ::dup2(outputPipe, STDOUT_FILENO) < 0) {
        return;
    }
    if (workingDirectory && ::chdir(workingDirectory) != 0)
        return;
    ::execve(argv[0], argv, envp);
}

[[noreturn]] void becomeProgram(char* const argv[], char* const envp[], const char* workingDirectory,
                                const char* outputFile, int outputPipe, int statusPipe)
{
    enterProgram(argv, envp, workingDirectory, outputFile, outputPipe);
    // Kept before write(), which may change errno.
    const int reason = errno;
    [[maybe_unused]] const ssize_t written = ::write(statusPipe, &reason, sizeof reason);
    ::_exit(127);
}

}  // namespace

std::vector<std::string> currentEnvironment()
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable)
        variables.emplace_back(*variable);
    return variables;
}

SpawnedProcess::~SpawnedProcess()
{
    if (running()) {
        ::kill(pid_, SIGKILL);
        reap(true);
    }
    closeIfOpen(output_);
}

bool SpawnedProcess::start(const std::vector<std::string>& command, const Options& options, std::string* error)
{
    if (command.empty()) {
        *error = "no program to start";
        return false;
    }
    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    int output[2] = {-1, -1};
    // A named file wins over forwardOutput; with neither, output goes into the pipe.
    const bool piped = options.outputFile.empty() && !options.forwardOutput;
    if (piped && ::pipe2(output, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        ::close(status[0]);
        ::close(status[1]);
        return false;
    }
    // Both lists are built before the fork, since allocating memory is not allowed in the child.
    const auto argv = pointersTo(command);
    const auto envp = pointersTo(options.environment);
    const char* workingDirectory = options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();
    const char* outputFile = options.outputFile.empty() ? nullptr : options.outputFile.c_str();

    const pid_t child = ::fork();
    if (child == 0)
        becomeProgram(argv.data(), envp.data(), workingDirectory, outputFile, output[1], status[1]);
    // Saved because the close() calls may change errno. They must come before the read below:
    // while the parent held a write end itself, it would never see the pipe's end.
    const int forkError = errno;
    ::close(status[1]);
    closeIfOpen(output[1]);
    if (child < 0) {
        ::close(status[0]);
        closeIfOpen(output[0]);
        *error = std::string("fork: ") + std::strerror(forkError);
        return false;
    }
    pid_ = child;
    exitCode_ = -1;
    unread_.clear();

    // Closed by exec, unless exec failed and the child wrote why.
    int reason = 0;
    ssize_t got;
    while ((got = ::read(status[0], &reason, sizeof reason)) < 0 && errno == EINTR) {
    }
    ::close(status[0]);
    // The child has sent its errno and is exiting. Reaping it here leaves no zombie and resets
    // pid_; exitCode() then gives the child's 127.
    if (got > 0) {
        reap(true);
        closeIfOpen(output[0]);
        *error = "cannot start " + command.front() + ": " + std::strerror(reason);
        return false;
    }
    closeIfOpen(output_);
    output_ = output[0];
    // Lets readAvailable() stop at an empty pipe instead of waiting for the program to write more.
    if (output_ >= 0)
        ::fcntl(output_, F_SETFL, ::fcntl(output_, F_GETFL) | O_NONBLOCK);
    return true;
}

bool SpawnedProcess::reap(bool block)
{
    if (pid_ < 0)
        return true;
    int status = 0;
    pid_t ended;
    while ((ended = ::waitpid(pid_, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    // With WNOHANG, 0 means that the child still runs.
    if (ended == 0)
        return false;
    // exit(3) gives 3, while an end by SIGKILL gives -1. A waitpid that fails also counts as ended
    // with -1, so no caller waits for a child that cannot be had.
    exitCode_ = ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return true;
}

bool SpawnedProcess::running()
{
    return !reap(false);
}

void SpawnedProcess::readAvailable()
{
    if (output_ < 0)
        return;
    char buffer[4096];
    ssize_t got;
    // Ends at 0, when no writer is left, or at an error other than EINTR, which includes the empty
    // pipe.
    while ((got = ::read(output_, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            unread_.append(buffer, std::size_t(got));
}

bool SpawnedProcess::readLine(std::string* line)
{
    readAvailable();
    // From "ab\ncd" this hands out "ab" and keeps "cd" until its newline comes; a last line
    // without one stays unread.
    const auto end = unread_.find('\n');
    if (end == std::string::npos)
        return false;
    *line = unread_.substr(0, end);
    unread_.erase(0, end + 1);
    return true;
}

void SpawnedProcess::discardOutput()
{
    readAvailable();
    unread_.clear();
}

bool SpawnedProcess::waitForEnd(int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // A full pipe would stop a program that writes on.
        readAvailable();
        // Checked before the deadline, so that even with 0 ms a program that has already ended is
        // noticed.
        if (!running())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void SpawnedProcess::awaitOrKill(int graceMs)
{
    // After a false return the child is not reaped yet, so pid_ cannot have passed to another
    // process.
    if (waitForEnd(graceMs))
        return;
    ::kill(pid_, SIGKILL);
    reap(true);
}

void SpawnedProcess::terminateOrKill(int graceMs)
{
    if (!running())
        return;
    ::kill(pid_, SIGTERM);
    awaitOrKill(graceMs);
}
