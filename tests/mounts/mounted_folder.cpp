/*
 * Carries the steps that mounts share: finding tools, making the mount point, waiting for the
 * mount to appear and taking it down. A mount counts as present once /proc/self/mounts lists it,
 * and both the wait and the unmount go by that. Failures come back as text, with an empty string
 * for success.
 */
#include "tests/mounts/mounted_folder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/mount.h>
#include <thread>

std::string needTool(const std::string& name, const std::string& package, std::string* path)
{
    *path = findTool(name);
    return path->empty() ? name + " is needed (Debian package " + package + ")" : std::string();
}

std::string MountedFolder::makeMountPoint(const std::string& scratch)
{
    mountPoint_ = scratch + "/mnt/";
    std::error_code error;
    std::filesystem::create_directory(mountPoint_, error);
    return error ? "cannot make " + mountPoint_ + ": " + error.message() : std::string();
}

namespace {

// The table lists mount points without a trailing '/', so "/tmp/x/mnt/" is looked up as
// "/tmp/x/mnt". An empty folder means no mount point was ever made.
bool isMountPoint(const std::string& folder)
{
    if (folder.empty())
        return false;
    const std::string point = folder.substr(0, folder.size() - 1);
    std::ifstream mounts("/proc/self/mounts");
    std::string device, at, rest;
    while (mounts >> device >> at && std::getline(mounts, rest))
        if (at == point)
            return true;
    return false;
}

}  // namespace

std::string MountedFolder::waitForMountAt(const std::string& folder, HelperProcess& daemon)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!isMountPoint(folder)) {
        // Checked on each round, so a daemon that dies early is reported at once with its log, not
        // after 30 s.
        if (!daemon.running())
            return std::string(kind()) + " ended before it mounted: " + daemon.logTail();
        if (std::chrono::steady_clock::now() > deadline)
            return std::string(kind()) + " did not mount within 30 s: " + daemon.logTail();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

// An unmount can be refused for a moment after the last file was closed;
// a lazy one is the fallback, and the daemon then ends by itself.
std::string MountedFolder::unmountAndEndAt(const std::string& folder, HelperProcess& daemon)
{
    std::string error;
    // With nothing mounted this is skipped but the daemon is still stopped, so a repeated call
    // does no harm.
    if (isMountPoint(folder)) {
        const std::string point = folder.substr(0, folder.size() - 1);
        bool done = false;
        // 50 tries 100 ms apart: about 5 s before the lazy unmount, which is still reported as an
        // error.
        for (int attempt = 0; attempt < 50 && !done; ++attempt) {
            done = ::umount2(point.c_str(), 0) == 0;
            if (!done)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!done) {
            error = "cannot unmount " + point + "; taken down lazily";
            ::umount2(point.c_str(), MNT_DETACH);
        }
    }
    // The daemon writes out what it holds before it ends.
    daemon.stop(20000);
    return error;
}
