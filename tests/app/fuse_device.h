#pragma once

class QString;

// Where /dev/fuse is open to root alone, as in a container without udev,
// gives this process a mount namespace of its own with a /dev/fuse that
// every user may open, as udev makes it on a desktop (MODE="0666"); the
// system's node stays as it is. Everything started from here on shares the
// namespace, and so the mounts made in it. Call it as root, before any
// thread starts, then drop to the user who is to mount.
bool openFuseDeviceToAllUsers(QString* error);
