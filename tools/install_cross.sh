#!/bin/sh
# Installs what building for another Debian architecture and running its
# tests here needs: Debian's cross toolchain, qemu's user-mode emulators,
# the host's moc and uic, and the target's development packages, beside the
# host's (the architecture added to dpkg).
#   tools/install_cross.sh ARCH
#
# A machine's packages install beside the host's only where their libc6 is
# the very version of the host's. Where it cannot be (the security archive
# carries updates for fewer machines than the archive: s390x's libc6 stays
# behind the host's), they are unpacked instead into a folder of their own,
# /var/cache/quillmark/sysroot-ARCH, which tools/cross/toolchain.cmake
# then builds and runs against.
set -eu
[ $# -eq 1 ] || { echo "usage: $0 ARCH (arm64, armhf, i386, s390x...)" >&2; exit 2; }
arch=$1
here=$(dirname "$0")
sysroot=/var/cache/quillmark/sysroot-$arch
packages="qt6-base-dev qt6-base-private-dev qt6-wayland libjpeg-dev libgtest-dev"
# qemu looks up every file in the sysroot first, the fonts and fontconfig's
# settings among them: there the program needs its preferred face as its
# package brings it. Beside the host's, the host's own fonts serve.
sysroot_packages="libc6-dev fonts-dejavu-extra $packages"

if ! command -v dpkg >/dev/null 2>&1; then
    echo "A build for $arch needs Debian's multiarch packages and cross toolchain: no dpkg here." >&2
    exit 1
fi
[ "$arch" != "$(dpkg --print-architecture)" ] ||
    { echo "$arch is this machine's own architecture: build without ARCH" >&2; exit 1; }

"$here/install_missing.sh" "crossbuild-essential-$arch" qemu-user-static qt6-base-dev-tools

"$here/install_missing.sh" --check "qt6-base-dev:$arch" && exit 0
# A sysroot made from another list is made again.
[ "$(cat "$sysroot/.complete" 2>/dev/null)" = "$sysroot_packages" ] && exit 0

# As root itself, as an ordinary user through sudo (as install_missing.sh).
# $1 says what for, where neither can.
as_root() {
    why=$1
    shift
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "sudo is not installed: run this as root to $why:" >&2
        echo " $*" >&2
        exit 1
    fi
}

on_arch() {
    for p in $packages; do printf ' %s:%s' "$p" "$arch"; done
}

if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    echo "Adding the architecture $arch to dpkg"
    as_root "add the architecture" dpkg --add-architecture "$arch"
    as_root "read the archive's $arch packages" apt-get update -qq
fi
# $(on_arch) is a list of words on purpose.
# shellcheck disable=SC2046
if apt-get install -s -qq --no-install-recommends $(on_arch) >/dev/null 2>&1; then
    # shellcheck disable=SC2046
    exec "$here/install_missing.sh" $(on_arch)
fi

echo "The $arch packages cannot be installed beside this machine's; unpacking them into $sysroot"
# Nothing of the architecture is installed: dpkg is left as it was.
as_root "take the architecture out again" dpkg --remove-architecture "$arch"
as_root "read the archive without $arch" apt-get update -qq
"$here/install_missing.sh" mmdebstrap
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
# The C++ library of the cross compiler's own version.
gxx=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)-g++
libstdcxx=libstdc++-$("$gxx" -dumpversion | cut -d . -f 1)-dev
set --
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -s "$list" ] && set -- "$@" "$list"
done
as_root "clear $sysroot" rm -rf "$sysroot"
as_root "make its folder" mkdir -p "$(dirname "$sysroot")"
# Unpacked only: no maintainer script of another machine can run here.
as_root "unpack the $arch packages into $sysroot" mmdebstrap --variant=extract --architectures="$arch" \
    --include="$libstdcxx,$(echo "$sysroot_packages" | tr ' ' ,)" \
    "$suite" "$sysroot" "$@"
# fontconfig's caches of the machine's own byte order in the sysroot's own
# folder, not among the host's; and the font folders dated now, so that no
# cache of an earlier sysroot (tar keeps the packages' dates) passes as
# this one's.
as_root "make the sysroot's font cache folder" mkdir -p "$sysroot/var/cache/fontconfig"
as_root "date the sysroot's font folders" find "$sysroot/usr/share/fonts" -type d -exec touch {} +
echo "$sysroot_packages" | as_root "mark $sysroot complete" tee "$sysroot/.complete" >/dev/null
