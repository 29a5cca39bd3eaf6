#pragma once

#include "tests/mounts/image_folder.h"

// FAT, as on a USB drive formatted on Windows, mounted by fusefat through a
// loop device; read back from the image itself with mtools.
class FatImage : public ImageFolder {
public:
    const char* kind() const override { return "fusefat"; }

protected:
    std::vector<NeededTool> tools() const override;
    std::vector<std::string> makeCommand(const std::string& image) const override;
    bool throughLoopDevice() const override { return true; }
    std::vector<std::string> mountCommand(const std::string& device,
                                          const std::string& mountPoint) const override;
    std::vector<std::string> checkCommand(const std::string& image) const override;
    Files readImage(const std::string& image, std::string* error) override;
};
