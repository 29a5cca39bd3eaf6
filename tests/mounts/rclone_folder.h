#pragma once

#include "tests/mounts/mounted_folder.h"

// A folder of this machine mounted with rclone's local backend, as a cloud
// folder is, with the write cache that rclone's manual asks for programs
// that write files. The cache writes a file back a while after its last
// close (5 s unless told), and what it writes then can undo a rename made
// meanwhile: the test waits past that while still mounted. The delay is
// cut to 1 s to keep the test short.
class RcloneFolder : public MountedFolder {
public:
    ~RcloneFolder() override;
    const char* kind() const override { return "rclone"; }
    std::string mount(const std::string& scratch, const Files& files) override;
    void settle() override;
    std::string unmount() override;
    Files contents(std::string* error) override;

private:
    std::string served_;
    HelperProcess rclone_;
};
