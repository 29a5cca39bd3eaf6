#!/bin/sh
# Installs those of the Debian packages named that are missing.
#   tools/install_missing.sh PACKAGE...
#   tools/install_missing.sh --check PACKAGE...
# A bare name is this machine's package, NAME:ARCH the one of the
# architecture ARCH. With --check it only answers whether all are installed
# (exit status 0) or not (1).
# As root it installs them itself; as an ordinary user through sudo, which
# asks for the password as it always does. Without sudo it names the
# command to run as root and stops, so that nothing in the checkout is ever
# built as root on a user's behalf.
# Services stay stopped while it runs, through Debian's own switch for
# installers (policy-rc.d answering 101), so that no daemon a package brings
# along is left running on a developer's machine.
#
# Without Debian's package tools (Fedora, Arch, openSUSE...) nothing can be
# checked or installed here: it names what the system must provide and goes
# on, and CMake names whatever is missing.
set -eu

only_check=false
if [ "${1-}" = --check ]; then
    only_check=true
    shift
fi

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "No dpkg-query here, so the Debian packages cannot be checked. This system must provide," \
         "under its own names (see README.md):$(printf ' %s' "$@")" >&2
    exit 0
fi

native=$(dpkg --print-architecture)
# On a machine with other architectures added, dpkg-query answers for every
# architecture's copy of a name, one line each: another machine's copy must
# not pass for this one's. A package of architecture all serves every one.
installed() {
    case $1 in
        *:*) name=${1%%:*} arch=${1#*:} ;;
        *) name=$1 arch=$native ;;
    esac
    dpkg-query -W -f='${db:Status-Status} ${Architecture}\n' "$name" 2>/dev/null |
        grep -qxE "installed ($arch|all)"
}

missing=""
for p in "$@"; do
    installed "$p" || missing="$missing $p"
done
[ -n "$missing" ] || exit 0
! $only_check || exit 1

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive
    export DEBIAN_FRONTEND
    as_root() { "$@"; }
elif command -v sudo >/dev/null 2>&1; then
    as_root() { sudo "$@"; }
else
    echo "sudo is not installed, so the missing packages cannot be installed from here." >&2
    echo "Run this as root, then run make again as yourself:" >&2
    echo "  apt-get install -y --no-install-recommends$missing" >&2
    exit 1
fi

guard=/usr/sbin/policy-rc.d
if [ ! -e "$guard" ]; then
    trap 'as_root rm -f "$guard"' EXIT
    printf '#!/bin/sh\nexit 101\n' | as_root tee "$guard" >/dev/null
    as_root chmod 755 "$guard"
fi
as_root apt-get update -qq
# $missing is a list of words on purpose.
# shellcheck disable=SC2086
as_root apt-get install -y -qq --no-install-recommends $missing
