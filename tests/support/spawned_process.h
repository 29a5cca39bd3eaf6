#pragma once

// A program that a test starts and ends, with fork and exec. QProcess
// starts its children with clone(CLONE_PIDFD), which qemu's user-mode
// emulator refuses ("fork failure: Invalid argument"), and the tests of the
// builds for other machines run under it; a plain fork passes.

#include <string>
#include <sys/types.h>
#include <vector>

class SpawnedProcess {
public:
    struct Options {
        // NAME=value each: the whole environment of the program.
        std::vector<std::string> environment;
        // Empty: the caller's.
        std::string workingDirectory;
        // Where its output and its errors go. Empty: its output into a pipe
        // that readLine() reads, its errors to the caller's.
        std::string outputFile;
        // Its output to the caller's, unless outputFile names a file.
        bool forwardOutput = false;
    };

    SpawnedProcess() = default;
    // Kills and reaps a program still running.
    ~SpawnedProcess();
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    // `command` is the program's path, then its arguments. Fails with the
    // reason where the program could not be started.
    bool start(const std::vector<std::string>& command, const Options& options, std::string* error);

    bool running();
    pid_t pid() const { return pid_; }
    // Exited by itself with this status; -1 while it runs, or where a
    // signal ended it.
    int exitCode() const { return exitCode_; }

    // A whole line of its output, without its newline; false while none has
    // come whole.
    bool readLine(std::string* line);
    // Drops what it wrote and nobody read.
    void discardOutput();

    // Waits up to `ms` for the program to end by itself.
    bool waitForEnd(int ms);
    // Gives it `graceMs` to end by itself, then kills it.
    void awaitOrKill(int graceMs);
    // SIGTERM, then SIGKILL where it has not ended within `graceMs`.
    void terminateOrKill(int graceMs);

private:
    void readAvailable();
    bool reap(bool block);

    pid_t pid_ = -1;
    int exitCode_ = -1;
    int output_ = -1;
    std::string unread_;
};

// The environment of the calling process, as NAME=value each.
std::vector<std::string> currentEnvironment();
