#pragma once

#include "tests/mounts/mounted_folder.h"

#include <vector>

// The /dev/loopN line of what `losetup --show` said, warnings aside.
std::string loopDeviceNamedIn(const std::string& said);

struct NeededTool {
    const char* name;
    const char* package;
};

// A file system made on a 64 MB image file, mounted by its FUSE driver,
// through a loop device where the driver wants a block device, as a card
// or a USB drive is. The files of a case are written through the mount.
// Its content is read from the image once the driver has ended: by a tool
// that reads the image itself, or by a fresh read-only mount; and the
// file system's own checker must find the image sound.
class ImageFolder : public MountedFolder {
public:
    ~ImageFolder() override;
    std::string mount(const std::string& scratch, const Files& files) override;
    std::string unmount() override;
    Files contents(std::string* error) override;

protected:
    // Looked up by mount(): tools()[i] is at tool(i).
    virtual std::vector<NeededTool> tools() const = 0;
    const std::string& tool(std::size_t i) const { return toolPaths_[i]; }
    virtual std::vector<std::string> makeCommand(const std::string& image) const = 0;
    virtual bool throughLoopDevice() const = 0;
    // In the foreground, so that its end can be waited for.
    virtual std::vector<std::string> mountCommand(const std::string& device,
                                                  const std::string& mountPoint) const = 0;
    virtual std::vector<std::string> checkCommand(const std::string& image) const = 0;
    virtual Files readImage(const std::string& image, std::string* error) = 0;

    const std::string& scratch() const { return scratch_; }

private:
    std::string attachLoopDevice();
    std::string detachLoopDevice();

    std::vector<std::string> toolPaths_;
    std::string scratch_;
    std::string image_;
    std::string loopDevice_;
    HelperProcess daemon_;
};
