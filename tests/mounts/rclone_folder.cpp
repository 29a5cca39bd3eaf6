/*
 * Mounts one scratch folder onto another through rclone, and reads the result from the served one.
 * Changed files reach that folder only after the write-back delay, so settle() comes before
 * unmount() and contents() after it.
 */
#include "tests/mounts/rclone_folder.h"

#include <chrono>
#include <filesystem>
#include <thread>

RcloneFolder::~RcloneFolder() { unmount(); }

std::string RcloneFolder::mount(const std::string& scratch, const Files& files)
{
    std::string rclone, fusermount;
    // Both tools are looked up before the loop starts; the first one missing is reported.
    for (const auto& missing : {needTool("rclone", "rclone", &rclone),
                                needTool("fusermount3", "fuse3", &fusermount)})
        if (!missing.empty())
            return missing;
    served_ = scratch + "/served/";
    std::filesystem::create_directory(served_);
    writeFiles(served_, files);
    if (auto error = makeMountPoint(scratch); !error.empty())
        return error;
    // Its configuration and cache in the scratch folder, none of the user's.
    if (!rclone_.start({rclone, "mount", ":local:" + served_.substr(0, served_.size() - 1),
                        mountPoint_.substr(0, mountPoint_.size() - 1), "--vfs-cache-mode", "writes", "--vfs-write-back", "1s",
                        "--config", scratch + "/rclone.conf", "--cache-dir", scratch + "/cache"},
                       scratch + "/rclone.log"))
        return "cannot start rclone";
    return waitForMount(rclone_);
}

// Must stay longer than the 1 s write-back set in mount(); 3 s leaves 2 s for the writing itself.
void RcloneFolder::settle() { std::this_thread::sleep_for(std::chrono::seconds(3)); }

std::string RcloneFolder::unmount() { return unmountAndEnd(rclone_); }

Files RcloneFolder::contents(std::string*) { return filesBelow(served_); }
