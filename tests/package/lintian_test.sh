#!/bin/sh
# lintian on the built package, with infos and pedantic tags too: it must
# say nothing at all (overrides in the package silence what it gets
# wrong). lintian warns when run as root, so as root it runs as nobody, on
# a copy in a folder of its own (the tree may lie where nobody cannot read).
#   tests/package/lintian_test.sh PACKAGE.deb
set -eu
[ $# -eq 1 ] || { echo "usage: $0 PACKAGE.deb" >&2; exit 2; }
[ -f "$1" ] || { echo "FAIL: no package $1 (make package builds it)" >&2; exit 1; }
command -v lintian >/dev/null || { echo "FAIL: lintian is not installed" >&2; exit 1; }

silent_lintian() {
    status=0
    report=$("$@" lintian -I --pedantic "$deb" 2>&1) || status=$?
    [ -z "$report" ] || { printf '%s\n' "$report"; echo "FAIL: lintian has something to say" >&2; exit 1; }
    [ "$status" -eq 0 ] || { echo "FAIL: lintian ended with status $status" >&2; exit 1; }
    echo "PASS: lintian -I --pedantic says nothing"
}

if [ "$(id -u)" -ne 0 ]; then
    deb=$1
    silent_lintian
    exit 0
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$1" "$scratch/"
chown -R nobody "$scratch"
cd "$scratch"
deb=$(basename "$1")
silent_lintian setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$scratch" TMPDIR="$scratch"
