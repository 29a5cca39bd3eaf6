#include "tests/mounts/fat_image.h"

#include <cstdlib>
#include <sstream>

std::vector<NeededTool> FatImage::tools() const
{
    return {{"mkfs.vfat", "dosfstools"}, {"fusefat", "fusefat"}, {"fsck.fat", "dosfstools"},
            {"mdir", "mtools"}, {"mtype", "mtools"}};
}

std::vector<std::string> FatImage::makeCommand(const std::string& image) const
{
    return {tool(0), image};
}

// rw+ is fusefat's read-write mode; without it, the mount is read-only.
std::vector<std::string> FatImage::mountCommand(const std::string& device,
                                                const std::string& mountPoint) const
{
    return {tool(1), "-f", "-o", "rw+", device, mountPoint};
}

std::vector<std::string> FatImage::checkCommand(const std::string& image) const
{
    return {tool(2), "-n", image};
}

// `mdir -/ -b` lists every path below the root, "::/" first and a folder
// with its '/'. fusefat leaves the second FAT entry with the volume's
// error bit set, which mtools refuses without MTOOLS_SKIP_CHECK; fsck.fat
// has found the image sound already.
Files FatImage::readImage(const std::string& image, std::string* error)
{
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    std::string listing;
    if (runTool({tool(3), "-i", image, "-/", "-b", "::"}, &listing, 60, false) != 0) {
        *error = "mdir cannot list " + image;
        return {};
    }
    Files files;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("::/"))
            continue;
        const std::string name = line.substr(3);
        std::string content;
        if (!name.ends_with('/') && runTool({tool(4), "-i", image, line}, &content, 60, false) != 0) {
            *error = "mtype cannot read " + line;
            return {};
        }
        files.emplace(name, content);
    }
    return files;
}
