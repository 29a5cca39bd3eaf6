#!/bin/sh
# lintian on the built package: no error and no warning. lintian warns when
# run as root, so as root it runs as nobody, on a copy in a folder of its own
# (the tree may lie where nobody cannot read).
#   tests/package/lintian_test.sh PACKAGE.deb
set -eu
[ $# -eq 1 ] || { echo "usage: $0 PACKAGE.deb" >&2; exit 2; }
[ -f "$1" ] || { echo "FAIL: no package $1 (make package builds it)" >&2; exit 1; }
check=$(cd "$(dirname "$0")" && pwd)/quiet_check.sh

if [ "$(id -u)" -ne 0 ]; then
    exec "$check" lintian --fail-on error,warning "$1"
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$1" "$scratch/"
chown -R nobody "$scratch"
cd "$scratch"
"$check" setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env HOME="$scratch" TMPDIR="$scratch" lintian --fail-on error,warning "$(basename "$1")"
