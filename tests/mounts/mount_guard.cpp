#include "tests/mounts/mount_guard.h"

#include "tests/mounts/helper_process.h"
#include "tests/support/subreaper.h"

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
        if (!std::getline(backing, file) || !file.starts_with(root + "/"))
            continue;
        const std::string device = "/dev/" + entry.path().filename().string();
        std::fprintf(stderr, "left attached, now detached: %s over %s\n", device.c_str(), file.c_str());
        std::string said;
        if (runTool({findTool("losetup"), "-d", device}, &said) != 0)
            std::fprintf(stderr, "losetup -d %s: %s\n", device.c_str(), said.c_str());
    }
}

}  // namespace

MountGuard::MountGuard()
{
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
    std::fflush(nullptr);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t child = ::fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::setenv("TMPDIR", root_.c_str(), 1);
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
    root_.clear();
}
