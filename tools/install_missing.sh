#!/bin/sh
# Installs those of the Debian packages named that are missing.
#   tools/install_missing.sh PACKAGE...
# Services stay stopped while it runs, through Debian's own switch for
# installers (policy-rc.d answering 101), so that no daemon a package brings
# along is left running on a developer's machine.
#
# Without Debian's package tools (Fedora, Arch, openSUSE...) nothing can be
# checked or installed here: it names what the system must provide and goes
# on, and CMake names whatever is missing.
set -eu

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "No dpkg-query here, so the Debian packages cannot be checked. This system must provide," \
         "under its own names (see README.md):$(printf ' %s' "$@")" >&2
    exit 0
fi

missing=""
for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -n "$missing" ] || exit 0

echo "Installing:$missing"
if [ "$(id -u)" -ne 0 ]; then
    echo "Run as root (or with sudo) to install:$missing" >&2
    exit 1
fi
guard=""
if [ ! -e /usr/sbin/policy-rc.d ]; then
    guard=/usr/sbin/policy-rc.d
    trap 'rm -f "$guard"' EXIT
    printf '#!/bin/sh\nexit 101\n' > "$guard"
    chmod 755 "$guard"
fi
apt-get update -qq
# $missing is a list of words on purpose.
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
