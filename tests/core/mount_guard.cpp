/*
 * Runs a test body in a forked child with its own temporary folder, then removes what the body
 * leaves behind: mounts, processes, loop devices and files. The parent is made a subreaper before
 * the fork, so descendants orphaned by the child are handed to it and can be found and killed. The
 * child gets the folder through TMPDIR, and clean-up later matches mounts and loop images by that
 * path. Clean-up runs after the child has ended, and again from the destructor, where an emptied
 * root_ turns it into a no-op.
 */
#include "tests/core/mount_guard.h"

#include "tests/core/helper_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Adopted orphans count as children too. A process that vanishes during the scan gives an empty
// line and is skipped.
std::vector<pid_t> ownChildren()
{
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...: comm may hold spaces and brackets.
        const auto close = line.rfind(')');
        char state = 0;
        int parent = 0;
        // For "41 (a) b) S 7", the last bracket leaves " S 7", so the parent is 7.
        if (close != std::string::npos &&
            std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == ::getpid())
            children.push_back(std::stoi(name));
    }
    return children;
}

// Mount points below `root`, deepest first; /proc writes a space as \040.
std::vector<std::string> mountsBelow(const std::string& root)
{
    std::vector<std::string> found;
    std::ifstream mounts("/proc/self/mounts");
    std::string device, point, rest;
    while (mounts >> device >> point && std::getline(mounts, rest)) {
        for (auto at = point.find("\\040"); at != std::string::npos; at = point.find("\\040", at))
            point.replace(at, 4, " ");
        // The added slash keeps out the root itself and siblings: "/tmp/q" does not match
        // "/tmp/q2/m".
        if (point.starts_with(root + "/"))
            found.push_back(point);
    }
    // Descending order puts "/r/a/b" before "/r/a", since a longer path sorts after its own
    // prefix.
    std::sort(found.rbegin(), found.rend());
    return found;
}

// A daemon that was killed leaves its mount dead; a lazy unmount takes
// down the live and the dead alike.
bool unmountBelow(const std::string& root)
{
    bool all = true;
    for (const auto& point : mountsBelow(root)) {
        std::fprintf(stderr, "left mounted, now unmounted: %s\n", point.c_str());
        if (::umount2(point.c_str(), MNT_DETACH) != 0) {
            std::perror(point.c_str());
            all = false;
        }
    }
    return all;
}

void detachLoopsOver(const std::string& root)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/sys/block", error)) {
        std::ifstream backing(entry.path() / "loop" / "backing_file");
        std::string file;
        // Block devices without a backing file fail the read and are passed over.
        if (!std::getline(backing, file) || !file.starts_with(root + "/"))
            continue;
        const std::string device = "/dev/" + entry.path().filename().string();
        std::fprintf(stderr, "left attached, now detached: %s over %s\n", device.c_str(), file.c_str());
        std::string said;
        if (runTool({findTool("losetup"), "-d", device}, &said) != 0)
            std::fprintf(stderr, "losetup -d %s: %s\n", device.c_str(), said.c_str());
    }
}

// Repeats because killing a process can hand its own children to this one. Reaping comes first, as
// a killed child stays listed in /proc until it is waited for. Gives up after ten seconds.
void endLeftovers()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        const auto children = ownChildren();
        if (children.empty())
            return;
        for (const pid_t pid : children)
            ::kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Waits for any child, so adopted orphans that end earlier are reaped and their status dropped. A
// failed wait or a death by signal counts as 1.
int waitForChild(pid_t child)
{
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended < 0 && errno == EINTR)
            continue;
        if (ended < 0)
            return 1;
        if (ended != child)
            continue;
        if (WIFEXITED(status))
            return WEXITSTATUS(status);
        std::fprintf(stderr, "the tests ended by signal %d\n", WTERMSIG(status));
        return 1;
    }
}

}  // namespace

MountGuard::MountGuard()
{
    // mkdtemp fills in the X's in place. On failure root_ stays empty, which run() reports.
    std::string pattern = fs::temp_directory_path() / "quillmark-mounts-XXXXXX";
    if (::mkdtemp(pattern.data()))
        root_ = pattern;
}

MountGuard::~MountGuard() { cleanUp(); }

int MountGuard::run(const std::function<int()>& body)
{
    if (root_.empty()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", fs::temp_directory_path().c_str());
        return 1;
    }
    // Output still buffered at the fork would be copied into the child and could appear twice.
    std::fflush(nullptr);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t child = ::fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::setenv("TMPDIR", root_.c_str(), 1);
        // _Exit skips atexit handlers and static destructors, which belong to the parent.
        std::_Exit(body());
    }
    const int status = waitForChild(child);
    cleanUp();
    return status;
}

// Unmounted first: a daemon whose mount is gone ends by itself, and the
// image under a loop device is free only once nothing is mounted from it.
void MountGuard::cleanUp()
{
    if (root_.empty())
        return;
    const bool unmounted = unmountBelow(root_);
    endLeftovers();
    detachLoopsOver(root_);
    // Removing files through a mount would reach into what it serves.
    if (unmounted && mountsBelow(root_).empty()) {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    // A later run() on the same guard therefore returns 1.
    root_.clear();
}
