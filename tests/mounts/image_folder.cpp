/*
 * Takes a file system image through its life: mount() makes it, starts the driver and writes the
 * files, unmount() ends the driver and frees the loop device, and contents() checks the image and
 * reads it back. Subclasses supply the commands and the reading. Steps report failure as text, an
 * empty string meaning success. The driver has to end before its loop device is detached, an order
 * both unmount() and the destructor keep.
 */
#include "tests/mounts/image_folder.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

std::string loopDeviceNamedIn(const std::string& said)
{
    const auto start = said.find("/dev/loop");
    // "/dev/loop7\n" gives "/dev/loop7". Without a newline the length is larger than what remains,
    // and substr stops at the end of the text.
    return start == std::string::npos ? std::string() : said.substr(start, said.find('\n', start) - start);
}

ImageFolder::~ImageFolder()
{
    // Not unmount(): the subclass is gone by now, and nothing here needs it.
    unmountAndEnd(daemon_);
    detachLoopDevice();
}

// Returns at the first failure and leaves what was already started or attached to unmount() or the
// destructor.
std::string ImageFolder::mount(const std::string& scratch, const Files& files)
{
    toolPaths_.clear();
    for (const auto& needed : tools()) {
        std::string path;
        if (auto missing = needTool(needed.name, needed.package, &path); !missing.empty())
            return missing;
        toolPaths_.push_back(path);
    }
    scratch_ = scratch;
    image_ = scratch + "/fs.img";
    // O_EXCL makes an image left in the same scratch folder an error instead of reusing it.
    const int fd = ::open(image_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // 64 << 20 is 67,108,864 bytes (64 MiB), set as a length without writing any data.
    const bool sized = fd >= 0 && ::ftruncate(fd, 64 << 20) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!sized)
        return "cannot make the image " + image_ + ": " + std::strerror(errno);
    std::string said;
    const auto make = makeCommand(image_);
    if (runTool(make, &said) != 0)
        return make[0] + " failed: " + said;
    if (auto error = makeMountPoint(scratch); !error.empty())
        return error;
    std::string device = image_;
    if (throughLoopDevice()) {
        if (auto error = attachLoopDevice(); !error.empty())
            return error;
        device = loopDevice_;
    }
    // The last character of mountPoint_ is cut off, so it has to end with a slash.
    if (!daemon_.start(mountCommand(device, mountPoint_.substr(0, mountPoint_.size() - 1)),
                       scratch + "/" + kind() + ".log"))
        return std::string("cannot start ") + kind();
    if (auto error = waitForMount(daemon_); !error.empty())
        return error;
    writeFiles(mountPoint_, files);
    ::sync();
    return {};
}

// The loop device is the one losetup finds free and takes in one step:
// other programs on the machine may be taking loop devices meanwhile.
std::string ImageFolder::attachLoopDevice()
{
    std::string said;
    const std::string losetup = findTool("losetup");
    if (losetup.empty())
        return "losetup is needed (Debian package mount)";
    if (::access("/dev/loop-control", R_OK | W_OK) != 0)
        return "loop devices are needed: /dev/loop-control must be open to this user (root)";
    if (runTool({losetup, "--find", "--show", image_}, &said) != 0)
        return "losetup --find --show " + image_ + " failed: " + said;
    loopDevice_ = loopDeviceNamedIn(said);
    return {};
}

// The driver may hold the device a moment after its end has been seen.
std::string ImageFolder::detachLoopDevice()
{
    if (loopDevice_.empty())
        return {};
    std::string said;
    bool detached = false;
    // Up to 20 attempts with 100 ms after each failed one: about two seconds of pauses before
    // giving up.
    for (int attempt = 0; attempt < 20 && !detached; ++attempt) {
        detached = runTool({findTool("losetup"), "-d", loopDevice_}, &said) == 0;
        if (!detached)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string error = detached ? std::string() : "losetup -d " + loopDevice_ + ": " + said;
    // Forgotten even after a failure, so the destructor does not try again after unmount().
    loopDevice_.clear();
    return error;
}

std::string ImageFolder::unmount()
{
    std::string error = unmountAndEnd(daemon_);
    // The detach runs whether or not the unmount failed, but the unmount's error comes first.
    if (auto detachError = detachLoopDevice(); error.empty())
        error = detachError;
    return error;
}

Files ImageFolder::contents(std::string* error)
{
    std::string said;
    const auto check = checkCommand(image_);
    // An image that fails its check is not read at all, so the caller gets the checker's words and
    // no files.
    if (runTool(check, &said) != 0) {
        *error = check[0] + " finds the image unsound: " + said;
        return {};
    }
    return readImage(image_, error);
}
