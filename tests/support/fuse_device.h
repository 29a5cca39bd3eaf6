#pragma once

class QString;

// Where /dev/fuse is open to root alone, as in a container without udev,
// gives this process a mount namespace of its own with a /dev/fuse that
// every user may open, as udev makes it on a desktop (MODE="0666"); the
// system's node stays as it is. Everything started from here on shares the
// namespace, and so the mounts made in it. Call it as root, before any
// thread starts, then drop to the user who is to mount.
bool openFuseDeviceToAllUsers(QString* error);

// Whether this process's user can make a FUSE mount, as `mounter` (which
// names it in `error`) will try it. Root mounts FUSE file systems itself.
// Anyone else needs both: libfuse opens /dev/fuse as the user first, and
// only when the kernel then refuses the mount does it ask the setuid
// fusermount3 to mount that open device. With /dev/fuse closed to the user
// it gives up without trying fusermount3, so a 0600 /dev/fuse shows as a
// mount without a local path.
bool canMountFuse(const QString& mounter, QString* error);
