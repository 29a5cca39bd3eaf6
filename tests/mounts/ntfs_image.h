#pragma once

#include "tests/mounts/image_folder.h"

// NTFS, as on a Windows drive, mounted by ntfs-3g straight from the image
// file; read back from the image itself with ntfsls and ntfscat.
class NtfsImage : public ImageFolder {
public:
    const char* kind() const override { return "ntfs-3g"; }

protected:
    std::vector<NeededTool> tools() const override;
    std::vector<std::string> makeCommand(const std::string& image) const override;
    bool throughLoopDevice() const override { return false; }
    std::vector<std::string> mountCommand(const std::string& device,
                                          const std::string& mountPoint) const override;
    std::vector<std::string> checkCommand(const std::string& image) const override;
    Files readImage(const std::string& image, std::string* error) override;

private:
    bool readFolder(const std::string& image, const std::string& folder, Files* files, std::string* error);
};
