/*
 * Prepares and checks what a FUSE mount by an ordinary user needs. As root,
 * openFuseDeviceToAllUsers makes a private mount namespace and binds a node of mode 0666 over
 * /dev/fuse there; canMountFuse then checks, as the mounting user, the device and the setuid
 * helper. On failure both return false and put the reason in error.
 */
#include "tests/support/fuse_device.h"

#include <QString>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail(QString* error, const char* step)
{
    *error = QStringLiteral("cannot open /dev/fuse to all users: %1: %2")
                 .arg(QString::fromLatin1(step), QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// The new node is made in a folder that only root can enter, and is gone
// from there once it is bound over /dev/fuse: no other process sees it.
bool bindOpenNodeOverFuseDevice(dev_t device, QString* error)
{
    char dir[] = "/tmp/fuse-device-XXXXXX";
    if (!::mkdtemp(dir))
        return fail(error, "mkdtemp");
    const std::string node = std::string(dir) + "/fuse";
    // mknod's mode is cut by the umask (with 022, 0666 would become 0644), so chmod sets it
    // exactly.
    bool bound = ::mknod(node.c_str(), S_IFCHR | 0600, device) == 0 &&
                 ::chmod(node.c_str(), 0666) == 0 &&
                 ::mount(node.c_str(), "/dev/fuse", nullptr, MS_BIND, nullptr) == 0;
    // The cleanup calls may overwrite errno, which fail() reads for its message. Removing the node
    // does not undo the bind, since the mount keeps the inode alive.
    const int err = errno;
    ::unlink(node.c_str());
    ::rmdir(dir);
    errno = err;
    return bound || fail(error, "binding a node of mode 0666");
}

}  // namespace

bool openFuseDeviceToAllUsers(QString* error)
{
    struct stat fuse {};
    if (::stat("/dev/fuse", &fuse) != 0 || !S_ISCHR(fuse.st_mode)) {
        *error = QStringLiteral("/dev/fuse is missing (the kernel's fuse module)");
        return false;
    }
    // Read and write must both be open to owner, group and others: 0660 does not pass.
    if ((fuse.st_mode & 0666) == 0666)
        return true;
    if (::geteuid() != 0) {
        *error = QStringLiteral("/dev/fuse is open to root alone, and this is not root");
        return false;
    }
    if (::unshare(CLONE_NEWNS) != 0)
        return fail(error, "unshare");
    // Or the bind would show in the namespace it came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return fail(error, "making the mounts private");
    // st_rdev is the device number that the node stands for, so the new node reaches the same
    // driver.
    return bindOpenNodeOverFuseDevice(fuse.st_rdev, error);
}

bool canMountFuse(const QString& mounter, QString* error)
{
    if (::geteuid() == 0)
        return true;
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        *error = QStringLiteral("/dev/fuse must be readable and writable by uid %1 for %2 "
                                "(see openFuseDeviceToAllUsers)")
                     .arg(::geteuid())
                     .arg(mounter);
        return false;
    }
    struct stat helper {};
    // Without root as owner and the setuid bit, the helper would run with the caller's own rights.
    if (::stat("/usr/bin/fusermount3", &helper) != 0 || helper.st_uid != 0 ||
        !(helper.st_mode & S_ISUID)) {
        *error = QStringLiteral("fusermount3, setuid root, is needed (Debian package fuse3)");
        return false;
    }
    return true;
}
