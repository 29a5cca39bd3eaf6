/*
 * Builds the command lines that make, mount and check an NTFS image, and reads the files back out
 * of the image without a mount. Reading walks the folders depth first, with one ntfsls for a
 * folder and one ntfscat for a file, all filling the same map.
 */
#include "tests/mounts/ntfs_image.h"

#include <sstream>

std::vector<NeededTool> NtfsImage::tools() const
{
    // The order is fixed: the commands below pick their program by its index here, as tool(3) for
    // ntfsls.
    return {{"mkfs.ntfs", "ntfs-3g"}, {"ntfs-3g", "ntfs-3g"}, {"ntfsfix", "ntfs-3g"},
            {"ntfsls", "ntfs-3g"},    {"ntfscat", "ntfs-3g"}};
}

// -Q: no zeroing of a 64 MB image that is all zeros already.
std::vector<std::string> NtfsImage::makeCommand(const std::string& image) const
{
    // -F lets mkfs.ntfs work on a plain file, which is not a block device.
    return {tool(0), "-F", "-Q", image};
}

std::vector<std::string> NtfsImage::mountCommand(const std::string& device,
                                                 const std::string& mountPoint) const
{
    // no_detach keeps ntfs-3g in the foreground, so the process started is the one that serves the
    // mount.
    return {tool(1), "-o", "no_detach", device, mountPoint};
}

// -n: tells what it would mend, and writes nothing.
std::vector<std::string> NtfsImage::checkCommand(const std::string& image) const
{
    return {tool(2), "-n", image};
}

Files NtfsImage::readImage(const std::string& image, std::string* error)
{
    Files files;
    // A failure part-way drops what was already read, so half a listing never passes for the
    // content.
    if (!readFolder(image, "", &files, error))
        return {};
    return files;
}

// `ntfsls -F` marks a folder with its '/'; the system's own files stay
// hidden without -s.
bool NtfsImage::readFolder(const std::string& image, const std::string& folder, Files* files,
                           std::string* error)
{
    std::string listing;
    if (runTool({tool(3), "-F", "-p", "/" + folder, image}, &listing, 60, false) != 0) {
        *error = "ntfsls cannot list /" + folder + " of " + image;
        return false;
    }
    std::istringstream lines(listing);
    for (std::string name; std::getline(lines, name);) {
        // Following "./" would list the same folder without end.
        if (name.empty() || name == "./" || name == "../")
            continue;
        // `folder` is empty or ends with '/', so "album/" and "p.jpg" give the key "album/p.jpg".
        const std::string path = folder + name;
        if (name.ends_with('/')) {
            files->emplace(path, "");
            if (!readFolder(image, path, files, error))
                return false;
            continue;
        }
        std::string content;
        if (runTool({tool(4), image, "/" + path}, &content, 60, false) != 0) {
            *error = "ntfscat cannot read /" + path + " of " + image;
            return false;
        }
        files->emplace(path, content);
    }
    return true;
}
