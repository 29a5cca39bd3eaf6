#pragma once

#include "tests/mounts/image_folder.h"

// exFAT, as on a camera card, mounted by exfat-fuse through a loop device.
// No tool reads an exFAT image's files by itself, so they are read through
// a fresh read-only mount of the image, once the first driver has ended.
class ExfatImage : public ImageFolder {
public:
    const char* kind() const override { return "exfat-fuse"; }

protected:
    std::vector<NeededTool> tools() const override;
    std::vector<std::string> makeCommand(const std::string& image) const override;
    bool throughLoopDevice() const override { return true; }
    std::vector<std::string> mountCommand(const std::string& device,
                                          const std::string& mountPoint) const override;
    std::vector<std::string> checkCommand(const std::string& image) const override;
    Files readImage(const std::string& image, std::string* error) override;
};
