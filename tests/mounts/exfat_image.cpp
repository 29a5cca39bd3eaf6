/*
 * Supplies the commands that make, mount and check an exFAT image, and reads its files back
 * through a second mount of its own. The numbers given to tool() follow the order of the list in
 * tools(), so reordering that list changes which program each command runs. Reading back takes a
 * loop device, then a mount on it, and gives them up in the reverse order.
 */
#include "tests/mounts/exfat_image.h"

#include <filesystem>

std::vector<NeededTool> ExfatImage::tools() const
{
    return {{"mkfs.exfat", "exfatprogs"}, {"mount.exfat-fuse", "exfat-fuse"}, {"fsck.exfat", "exfatprogs"}};
}

std::vector<std::string> ExfatImage::makeCommand(const std::string& image) const
{
    return {tool(0), image};
}

// The driver stays in the foreground only with its debug output on.
std::vector<std::string> ExfatImage::mountCommand(const std::string& device,
                                                  const std::string& mountPoint) const
{
    return {tool(1), "-d", device, mountPoint};
}

std::vector<std::string> ExfatImage::checkCommand(const std::string& image) const
{
    return {tool(2), "-n", image};
}

// The driver takes only a block device: a read-only loop device of its own.
Files ExfatImage::readImage(const std::string& image, std::string* error)
{
    const std::string losetup = findTool("losetup");
    std::string said;
    if (runTool({losetup, "--find", "--show", "--read-only", image}, &said) != 0) {
        *error = "losetup --read-only " + image + " failed: " + said;
        // Nothing is attached yet, so there is nothing to undo.
        return {};
    }
    const std::string device = loopDeviceNamedIn(said);
    const std::string point = scratch() + "/read-only/";
    std::filesystem::create_directory(point);
    Files files;
    {
        // The inner block destroys the reader, and so ends its driver, before the loop device it
        // was given is detached below.
        HelperProcess reader;
        if (!reader.start({tool(1), "-d", "-o", "ro", device, point.substr(0, point.size() - 1)},
                          scratch() + "/read-only.log"))
            *error = "cannot start a read-only mount.exfat-fuse";
        else if (*error = waitForMountAt(point, reader); error->empty())
            files = filesBelow(point);
        // Runs even when the start or the wait failed; its own error is kept only if no earlier
        // one is there to be hidden.
        if (const auto unmounted = unmountAndEndAt(point, reader); error->empty())
            *error = unmounted;
    }
    runTool({losetup, "-d", device}, &said);
    return files;
}
