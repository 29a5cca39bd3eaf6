#pragma once

// A helper program that a test starts and must end whatever happens: a
// server, a FUSE daemon. Its output goes to a log file, never to a pipe
// that nobody reads.

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class HelperProcess {
public:
    HelperProcess() = default;
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Starts argv[0], a full path, with stdin from /dev/null and stdout and
    // stderr into `log`. `inChild` runs in the child just before the exec.
    bool start(const std::vector<std::string>& argv, const std::string& log,
               const std::function<void()>& inChild = {});
    bool running();
    // Gives the process `graceMs` to end by itself, then asks it to end
    // (SIGTERM), then kills it.
    void stop(int graceMs);
    std::string logTail() const;

private:
    bool waitFor(int ms);

    pid_t pid_ = -1;
    std::string log_;
};

// Runs a tool to its end, killed after `seconds`; its output into
// `output`, stdout and stderr together unless `errorsToo` is false. Its
// exit status, or -1 when it could not run or was killed.
int runTool(const std::vector<std::string>& argv, std::string* output, unsigned seconds = 60,
            bool errorsToo = true);

// The full path of `name` in /usr/sbin, /usr/bin, /sbin or /bin; empty
// when it is in none.
std::string findTool(const std::string& name);
