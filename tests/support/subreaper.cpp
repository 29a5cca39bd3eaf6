/*
 * Finds, reaps and kills the children of the calling process, including orphans handed to it as
 * subreaper, and lists mounts below a folder. waitForChild() comes first, while the main child
 * lives; endLeftovers() then uses ownChildren() to clear what remains.
 */
#include "tests/support/subreaper.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

std::vector<pid_t> ownChildren()
{
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...: comm may hold spaces and brackets.
        const auto close = line.rfind(')');
        // A process that ended since the listing leaves the line empty, and is skipped here.
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        // In "7 (a) b) S 42" the scan starts after the last bracket and finds state S and parent
        // 42.
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == ::getpid())
            children.push_back(std::stoi(name));
    }
    return children;
}

int waitForChild(pid_t child)
{
    for (;;) {
        int status = 0;
        // Waits for whichever child ends, so that adopted orphans do not stay as zombies.
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended < 0 && errno == EINTR)
            continue;
        if (ended < 0)
            return 1;
        if (ended != child)
            continue;
        if (WIFEXITED(status))
            return WEXITSTATUS(status);
        std::fprintf(stderr, "the test ended by signal %d\n", WTERMSIG(status));
        return 1;
    }
}

void endLeftovers()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // Zombies still stand in /proc with us as parent; unless reaped first, they would keep the
        // list below from getting empty.
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        const auto children = ownChildren();
        if (children.empty())
            return;
        for (const pid_t pid : children)
            ::kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // lets orphans of the killed come to us
    }
}

std::vector<std::string> mountsBelow(const std::string& root)
{
    std::vector<std::string> found;
    std::ifstream mounts("/proc/self/mounts");
    std::string device, point, rest;
    while (mounts >> device >> point && std::getline(mounts, rest)) {
        for (auto at = point.find("\\040"); at != std::string::npos; at = point.find("\\040", at))
            point.replace(at, 4, " ");
        // The slash keeps /tmp/ab from counting as below /tmp/a, and leaves out the root itself.
        if (point.starts_with(root + "/"))
            found.push_back(point);
    }
    // Sorting backwards puts /a/b before /a, so that inner mounts can go first.
    std::sort(found.rbegin(), found.rend());
    return found;
}
