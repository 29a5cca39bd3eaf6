#!/bin/sh
# Unpacks Debian packages into a folder of their own, without installing
# them: their files serve a test and change nothing else on the machine (a
# font package installed would change every program's default font).
#   tools/unpack_debs.sh FOLDER PACKAGE...
# A package unpacked before is left as it is.
set -eu

[ $# -ge 2 ] || { echo "usage: $0 FOLDER PACKAGE..." >&2; exit 2; }
dest=$1
shift
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# apt-get download writes into the current folder; as root, apt's own user
# must be able to write there.
chmod 755 "$scratch"

download() {
    (cd "$scratch" && apt-get download -qq "$1" >/dev/null 2>&1)
}

for p in "$@"; do
    [ ! -e "$dest/.$p.unpacked" ] || continue
    if ! download "$p"; then
        # A fresh machine may not have read its package lists yet.
        if [ "$(id -u)" -eq 0 ]; then
            apt-get update -qq
        fi
        download "$p" || { echo "FAIL: apt-get download $p failed" >&2; exit 1; }
    fi
    dpkg-deb -x "$scratch/${p}_"*.deb "$dest"
    rm -f "$scratch/${p}_"*.deb
    touch "$dest/.$p.unpacked"
done
