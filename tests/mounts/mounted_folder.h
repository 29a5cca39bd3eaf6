#pragma once

#include "tests/support/folder_files.h"
#include "tests/mounts/helper_process.h"

#include <string>

// A folder of a file system mounted through FUSE, as photos are on a NAS,
// in a cloud folder or on a card. One class per kind of mount; each knows
// how to read what its file system holds without the mount.
class MountedFolder {
public:
    virtual ~MountedFolder() = default;

    virtual const char* kind() const = 0;
    // Makes the file system in `scratch`, an empty folder, with `files`,
    // and mounts it. Empty, or what failed or which tool is missing.
    virtual std::string mount(const std::string& scratch, const Files& files) = 0;
    // The mounted folder, with its '/'.
    const std::string& path() const { return mountPoint_; }
    // Waits for what the mount does in the background after a run, as
    // while a mount stays in use; before unmount().
    virtual void settle() {}
    // Takes the mount down and ends its helpers; empty, or what failed.
    // Also called by the destructors, whatever happened before.
    virtual std::string unmount() = 0;
    // After unmount(): what the file system holds, read from the served
    // folder or the image, not through the mount.
    virtual Files contents(std::string* error) = 0;
    // While mounted, writes files where the mount cannot see them being
    // written, as another device would; false where no such place exists.
    virtual bool writeBehind(const Files&) { return false; }

protected:
    // Makes `scratch`/mnt, the mount point.
    std::string makeMountPoint(const std::string& scratch);
    // Waits until the mount point is a mount of `daemon`; empty, or why not.
    std::string waitForMount(HelperProcess& daemon) { return waitForMountAt(mountPoint_, daemon); }
    // Unmounts, then waits for `daemon` to end; empty, or what failed.
    std::string unmountAndEnd(HelperProcess& daemon) { return unmountAndEndAt(mountPoint_, daemon); }
    // The same for another mount point, with its '/'.
    std::string waitForMountAt(const std::string& point, HelperProcess& daemon);
    static std::string unmountAndEndAt(const std::string& point, HelperProcess& daemon);

    std::string mountPoint_;
};

// "NAME is needed (Debian package PACKAGE)" when `name` is not installed.
std::string needTool(const std::string& name, const std::string& package, std::string* path);
