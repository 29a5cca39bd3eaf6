#!/bin/sh
# Installs what building for another Debian architecture and running its
# tests here needs: the architecture added to dpkg, Debian's cross
# toolchain, the target's development packages beside the host's, and
# qemu's user-mode emulators.
#   tools/install_cross.sh ARCH
set -eu
[ $# -eq 1 ] || { echo "usage: $0 ARCH (arm64, armhf, i386, s390x...)" >&2; exit 2; }
arch=$1
here=$(dirname "$0")

if ! command -v dpkg >/dev/null 2>&1; then
    echo "A build for $arch needs Debian's multiarch packages and cross toolchain: no dpkg here." >&2
    exit 1
fi
[ "$arch" != "$(dpkg --print-architecture)" ] ||
    { echo "$arch is this machine's own architecture: build without ARCH" >&2; exit 1; }

if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    echo "Adding the architecture $arch to dpkg"
    if [ "$(id -u)" -ne 0 ]; then
        echo "Run as root (or with sudo) to add it: dpkg --add-architecture $arch" >&2
        exit 1
    fi
    # Its package lists come with the update that install_missing.sh makes
    # before it installs, which it then always does.
    dpkg --add-architecture "$arch"
fi

# The host's moc and uic generate the code; the target's Qt is linked.
exec "$here/install_missing.sh" "crossbuild-essential-$arch" qemu-user-static qt6-base-dev-tools \
    "qt6-base-dev:$arch" "qt6-base-private-dev:$arch" "qt6-wayland:$arch" \
    "libjpeg-dev:$arch" "libgtest-dev:$arch"
